/*
 * Paints through OrvelStyleGraphics into small in-memory images and reads pixels back to see which
 * theme values were used and which pixels a shape covers. A test applies a theme, creates the
 * graphics object for a package path and calls it with a painter on the canvas, whose pen, brush
 * and font can be checked afterwards. Style values are cached by package path until the theme name
 * changes, and the name "t" comes back in test after test, so the themed objects use paths of
 * their own.
 */
#include "ThemeFixture.h"

#include "themes/OrvelStyle.h"
#include "themes/OrvelStyleGraphics.h"

#include <QGuiApplication>
#include <QPainter>

#include <gtest/gtest.h>

using namespace ThemeTest;

namespace {


// Whether any pixel of the rectangle differs from white.
bool Inked(const QImage& picture, const QRect& area) {
  // QRect::bottom() and right() are the last row and column inside, hence <=: QRect(0, 0, 40, 10)
  // covers rows 0 to 9.
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (PixelAt(picture, x, y) != qRgb(255, 255, 255)) return true;
  return false;
}

TEST(OrvelStyleGraphicsTest, PatternFillsKeepOnePicturePerSizeAndTheme) {
  Themes themes;
  themes.PatternFolder("t", "patt", {"ColorBackground=[&c00FF00]"});
  themes.PatternFolder("u", "patt", {"ColorBackground=[&cFF0000]"});
  ASSERT_TRUE(themes.Apply("t", {"app.gfxPatt.*fillPatt=[patt]"}));
  OrvelStyleGraphics gfx("app.gfxPatt");
  QImage canvas = Flat(200, 50, Qt::white);
  QPainter g(&canvas);
  g.setPen(Qt::magenta);

  gfx.FillRect(g, 5, 5, 100, 20);
  const QImage first = gfx.LastPattImg();
  ASSERT_EQ(first.size(), QSize(100, 20));
  // 100 by 20 from (5, 5) covers columns 5 to 104 and rows 5 to 24, so (104, 24) is the last
  // filled pixel and column 105 is outside.
  EXPECT_EQ(PixelAt(canvas, 5, 5), qRgb(0, 255, 0));
  EXPECT_EQ(PixelAt(canvas, 104, 24), qRgb(0, 255, 0));
  EXPECT_EQ(PixelAt(canvas, 105, 5), qRgb(255, 255, 255));
  EXPECT_EQ(g.pen().color(), QColor(Qt::magenta));  // a patterned fill leaves the colour alone

  gfx.FillRect(g, 0, 0, 100, 20);
  // Copies of a QImage share a cacheKey, while a newly rendered picture has another, so equal keys
  // mean that the picture was reused. The position plays no part in that, only the size.
  EXPECT_EQ(gfx.LastPattImg().cacheKey(), first.cacheKey());
  gfx.FillRect(g, 0, 0, 100, 21);
  EXPECT_EQ(gfx.LastPattImg().size(), QSize(100, 21));
  // One picture is held: the 100 by 21 fill replaced the first one, so the old size has to be
  // rendered again.
  gfx.FillRect(g, 0, 0, 100, 20);
  EXPECT_NE(gfx.LastPattImg().cacheKey(), first.cacheKey());

  const qint64 before = gfx.LastPattImg().cacheKey();
  ASSERT_TRUE(themes.Apply("u", {"app.gfxPatt.*fillPatt=[patt]"}));
  gfx.FillRect(g, 0, 30, 100, 20);
  EXPECT_NE(gfx.LastPattImg().cacheKey(), before);
  EXPECT_EQ(PixelAt(canvas, 50, 40), qRgb(255, 0, 0));
}

TEST(OrvelStyleGraphicsTest, APatternThatRendersNothingFallsBackToTheFillColour) {
  Themes themes;
  ASSERT_TRUE(themes.Apply("t", {"app.gfxNoPatt.*fillPatt=[missing]"}));
  OrvelStyleGraphics gfx("app.gfxNoPatt");
  QImage canvas = Flat(10, 10, Qt::white);
  QPainter g(&canvas);
  gfx.FillRect(g, 0, 0, 10, 10);
  // The theme sets no fillColor either, so the built-in 0xEEEEEE shows.
  EXPECT_EQ(PixelAt(canvas, 9, 9), qRgb(0xEE, 0xEE, 0xEE));
  EXPECT_TRUE(gfx.LastPattImg().isNull());
}

TEST(OrvelStyleGraphicsTest, LineWidthZeroStopsOutlinesAndRoundFillsButNotFills) {
  Themes themes;
  ASSERT_TRUE(themes.Apply("t", {"app.gfxZero.*lineWidth=[0]", "app.gfxZero.*lineColor=[&c112233]",
                                 "app.gfxZero.*fillColor=[&c445566]"}));
  OrvelStyleGraphics gfx("app.gfxZero");
  QImage canvas = Flat(40, 20, Qt::white);
  QPainter g(&canvas);
  // Qt would draw a pen of width 0 as a one-pixel line, so a theme width of 0 has to skip the
  // drawing itself. The pen still takes the line colour.
  gfx.DrawLine(g, 0, 0, 39, 0);
  gfx.DrawRect(g, 0, 0, 40, 20);
  EXPECT_FALSE(Inked(canvas, canvas.rect()));
  EXPECT_EQ(g.pen().color(), QColor(0x11, 0x22, 0x33));
  gfx.FillRoundRect(g, 0, 0, 40, 20, 4, 4);
  EXPECT_FALSE(Inked(canvas, canvas.rect()));
  EXPECT_EQ(g.brush().color(), QColor(0x44, 0x55, 0x66));
  gfx.FillRect(g, 0, 10, 40, 10);
  EXPECT_EQ(PixelAt(canvas, 0, 10), qRgb(0x44, 0x55, 0x66));
  EXPECT_EQ(PixelAt(canvas, 39, 19), qRgb(0x44, 0x55, 0x66));
  EXPECT_FALSE(Inked(canvas, QRect(0, 0, 40, 10)));
}

TEST(OrvelStyleGraphicsTest, OutlinesLieInsideTheirShapeAtTheThemesWidth) {
  Themes themes;
  ASSERT_TRUE(themes.Apply("t", {"app.gfxWide.*lineWidth=[2]", "app.gfxWide.*lineColor=[&c0000FF]",
                                 "app.gfxWide.*fillColor=[&cFF0000]"}));
  OrvelStyleGraphics wide("app.gfxWide");
  OrvelStyleGraphics plain("app.gfxPlain");  // no theme values: line width 1, grey
  QImage canvas = Flat(60, 30, Qt::white);
  QPainter g(&canvas);
  plain.DrawLine(g, 0, 0, 9, 0);
  EXPECT_EQ(PixelAt(canvas, 9, 0), qRgb(0x80, 0x80, 0x80));
  EXPECT_EQ(PixelAt(canvas, 10, 0), qRgb(255, 255, 255));
  EXPECT_EQ(PixelAt(canvas, 0, 1), qRgb(255, 255, 255));

  // The box spans columns 0 to 9 and rows 5 to 14. A width of 2 paints columns 0, 1, 8 and 9 and
  // rows 5, 6, 13 and 14, so (2, 7) is the first pixel inside.
  wide.DrawRect(g, 0, 5, 10, 10);
  EXPECT_EQ(PixelAt(canvas, 1, 6), qRgb(0, 0, 255));
  EXPECT_EQ(PixelAt(canvas, 9, 14), qRgb(0, 0, 255));
  EXPECT_EQ(PixelAt(canvas, 2, 7), qRgb(255, 255, 255));
  EXPECT_EQ(PixelAt(canvas, 10, 5), qRgb(255, 255, 255));

  wide.FillRoundRect(g, 20, 5, 20, 10, 8, 8);
  EXPECT_EQ(PixelAt(canvas, 20, 5), qRgb(255, 255, 255));  // rounded corner
  EXPECT_EQ(PixelAt(canvas, 30, 5), qRgb(255, 0, 0));
  EXPECT_EQ(PixelAt(canvas, 20, 10), qRgb(255, 0, 0));
  EXPECT_EQ(PixelAt(canvas, 40, 10), qRgb(255, 255, 255));
  // On column 30 the outline takes rows 5 and 6 of the filled shape, and row 7 keeps the fill.
  wide.DrawRoundRect(g, 20, 5, 20, 10, 8, 8);
  EXPECT_EQ(PixelAt(canvas, 30, 6), qRgb(0, 0, 255));
  EXPECT_EQ(PixelAt(canvas, 30, 7), qRgb(255, 0, 0));  // the fill shows inside the outline
  EXPECT_EQ(PixelAt(canvas, 20, 5), qRgb(255, 255, 255));
}

TEST(OrvelStyleGraphicsTest, AnEmptyPackageDrawsWithThePaintersSettings) {
  Themes themes;
  ASSERT_TRUE(themes.Apply("t", {"app.*lineColor=[&c00FF00]", "app.*fillColor=[&c00FF00]"}));
  // The theme sets both colours for "app", yet an empty package has no style object, so red and
  // blue from the painter must show.
  OrvelStyleGraphics gfx("");
  EXPECT_EQ(gfx.Style(), nullptr);
  QImage canvas = Flat(30, 30, Qt::white);
  QPainter g(&canvas);
  g.setPen(QPen(Qt::red, 2));
  g.setBrush(Qt::blue);
  QFont font = g.font();
  font.setPixelSize(23);
  g.setFont(font);
  gfx.DrawLine(g, 0, 0, 9, 0);
  EXPECT_EQ(PixelAt(canvas, 9, 1), qRgb(255, 0, 0));
  gfx.FillRect(g, 0, 10, 5, 5);
  EXPECT_EQ(PixelAt(canvas, 4, 14), qRgb(0, 0, 255));
  gfx.FillRoundRect(g, 10, 10, 5, 5, 0, 0);
  EXPECT_EQ(PixelAt(canvas, 14, 14), qRgb(0, 0, 255));
  gfx.DrawStringLine(g, "x", 0, 28, 30, 0);
  EXPECT_EQ(g.font().pixelSize(), 23);
  EXPECT_EQ(g.pen().color(), QColor(Qt::red));
  EXPECT_FALSE(gfx.DrawPicture(g, "closeboxImg", 0, 0, 5, 5, 0, 0, 5, 5));
}

TEST(OrvelStyleGraphicsTest, DrawPictureScalesTheThemesPicture) {
  Themes themes;
  QImage picture = Flat(4, 4, Qt::red);
  picture.setPixelColor(3, 3, Qt::blue);
  WritePng(themes.Folder("t") / "close.png", picture);
  ASSERT_TRUE(themes.Apply("t", {"app.gfxPic.*closeboxImg=[close.png]"}));
  OrvelStyleGraphics gfx("app.gfxPic");
  QImage canvas = Flat(20, 20, Qt::white);
  QPainter g(&canvas);
  // The source is the 3 by 3 pixels from (0, 0), which leaves out the blue one at (3, 3). Scaled
  // to 6 by 6 from (2, 2) it fills columns and rows 2 to 7.
  EXPECT_TRUE(gfx.DrawPicture(g, "closeboxImg", 2, 2, 6, 6, 0, 0, 3, 3));  // red part only
  EXPECT_EQ(PixelAt(canvas, 2, 2), qRgb(255, 0, 0));
  EXPECT_EQ(PixelAt(canvas, 7, 7), qRgb(255, 0, 0));
  EXPECT_EQ(PixelAt(canvas, 8, 8), qRgb(255, 255, 255));
  EXPECT_FALSE(gfx.DrawPicture(g, "addImg", 0, 0, 5, 5, 0, 0, 5, 5));
}

TEST(OrvelStyleGraphicsTest, TextTakesTheThemesFontSizeAndColour) {
  Themes themes;
  ASSERT_TRUE(themes.Apply("t", {"app.gfxText.*textSize=[17]", "app.gfxText.*textColor=[&c0000FF]"}));
  OrvelStyleGraphics gfx("app.gfxText");
  QImage canvas = Flat(200, 120, Qt::white);
  QPainter g(&canvas);
  gfx.DrawStringLine(g, "Hello", 0, 20, 200, 0);
  EXPECT_EQ(g.font().pixelSize(), 17);
  EXPECT_EQ(g.font().family(), QGuiApplication::font().family());
  EXPECT_EQ(g.pen().color(), QColor(0, 0, 255));
  EXPECT_TRUE(Inked(canvas, QRect(0, 0, 60, 22)));

  // Wrapped: later words go to lines below the first baseline. Condensed: one line within the width.
  canvas.fill(Qt::white);
  // The last argument picks the way to fit the width of 60: false breaks the text into lines, true
  // squeezes it onto one.
  gfx.DrawString(g, "word word word word", 0, 20, 60, false);
  EXPECT_TRUE(Inked(canvas, QRect(0, 30, 60, 60)));
  EXPECT_FALSE(Inked(canvas, QRect(61, 0, 139, 120)));
  canvas.fill(Qt::white);
  gfx.DrawString(g, "word word word word", 0, 20, 60, true);
  EXPECT_TRUE(Inked(canvas, QRect(0, 0, 60, 22)));
  EXPECT_FALSE(Inked(canvas, QRect(0, 30, 200, 90)));
  EXPECT_FALSE(Inked(canvas, QRect(61, 0, 139, 120)));

  // No size in the theme: the application font's size.
  ASSERT_TRUE(themes.Apply("u", {}));
  // The switch from "t" to "u" drops the cached size 17 and the blue; a repeat of "t" would keep
  // them.
  gfx.DrawStringLine(g, "x", 0, 20, 100, 1);
  const QFont app = QGuiApplication::font();
  // QFont::pixelSize() is -1 for a font set in points. The rounded point size then serves as the
  // pixel size, so 9 points give 9 pixels.
  EXPECT_EQ(g.font().pixelSize(), app.pixelSize() > 0 ? app.pixelSize() : qRound(app.pointSizeF()));
  EXPECT_EQ(g.pen().color(), QColor(0, 0, 0));

  // A painter left without a pen (after a fill, say) still draws the text.
  canvas.fill(Qt::white);
  // Qt draws text with the pen, so with NoPen nothing would appear unless the call sets a pen
  // first.
  g.setPen(Qt::NoPen);
  gfx.DrawStringLine(g, "Hello", 0, 20, 200, 0);
  EXPECT_TRUE(Inked(canvas, QRect(0, 0, 60, 22)));
}

}  // namespace
