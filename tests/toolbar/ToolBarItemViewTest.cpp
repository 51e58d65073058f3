// Toolbar items and the drawing of the row into views.
#include "ToolBarTestSupport.h"

#include "files/OrvelFile.h"
#include "themes/OrvelStyleGraphics.h"
#include "toolbar/ToolBarDB.h"
#include "toolbar/ToolBarItemView.h"
#include "toolbar/ToolBarView.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

using namespace ToolBarTest;

namespace {

// Compares red, green and blue one by one and ignores alpha. With the default tolerance of 2, a
// red of 224 matches 222 to 226.
bool Near(QRgb pixel, const QColor& color, int tolerance = 2) {
  return std::abs(qRed(pixel) - color.red()) <= tolerance && std::abs(qGreen(pixel) - color.green()) <= tolerance &&
         std::abs(qBlue(pixel) - color.blue()) <= tolerance;
}

// Whether any pixel of the rectangle differs from the colour.
bool AnyOtherThan(const QImage& picture, const QRect& area, const QColor& color) {
  // QRect's right() and bottom() are the last column and row inside the rectangle, so both bounds
  // are inclusive. The area must lie within the picture, because pixel() has no valid result
  // outside it.
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (!Near(picture.pixel(x, y), color)) return true;
  return false;
}

QImage Blank(int width, int height, const QColor& color) {
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised memory; without the fill the pixel checks would read chance
  // values.
  picture.fill(color);
  return picture;
}

class ToolBarItemViewTest : public ToolBarFixture {
 protected:
  std::shared_ptr<ToolBarItemView> Item(const std::string& name) {
    return std::make_shared<ToolBarItemView>(MakeFile<OrvelFile>(MakeFolder(name)), fs::path());
  }
  // The base fixture's constructor has already applied the theme when this member is built.
  OrvelStyleGraphics style_{QStringLiteral("app.folderView.tool")};
};

// The width is the caption's advance held between 48 and 96: two letters come out at 48, sixty W
// at 96.
TEST_F(ToolBarItemViewTest, WidthFollowsTheCaptionWithinLimits) {
  EXPECT_EQ(Item("ab")->Width, 48);
  const std::string sixty(60, 'W');
  auto wide = Item(sixty);
  EXPECT_EQ(wide->Width, 96);
  const QString mid = QStringLiteral("MMMMMMMM");
  const double w = QFontMetricsF(QApplication::font()).horizontalAdvance(mid);
  // The advance depends on the font in use, so the middle case is checked only where it falls
  // between the limits. The fraction is cut, not rounded: 70.6 would give 70.
  if (w > 48 && w < 96) {
    EXPECT_EQ(Item(mid.toStdString())->Width, static_cast<int64_t>(w));
  }
  EXPECT_EQ(wide->Height, 52);
}

TEST_F(ToolBarItemViewTest, LongCaptionsAreElidedInTheRowAndCutInThePicture) {
  auto item = Item(std::string(60, 'W'));
  // The row's caption ends in an ellipsis inside the cell; the picture's runs to the edge.
  QImage row = Blank(200, 52, Qt::white);
  {
    // The inner block ends the painter before the image is read.
    QPainter g(&row);
    item->DrawImg(&style_, g, 0, 0);
  }
  QImage picture = item->GetImg(&style_);
  ASSERT_EQ(picture.size(), QSize(96, 52));
  const QRect captionBand(0, 40, 96, 12);
  const QRect rightEdge(90, 40, 6, 12);
  EXPECT_TRUE(AnyOtherThan(picture, captionBand, Qt::white));
  EXPECT_TRUE(AnyOtherThan(picture, rightEdge, Qt::white));
  EXPECT_FALSE(AnyOtherThan(row, QRect(96, 0, 104, 52), Qt::white));  // nothing past the cell

  // The elided text is what Qt elides the caption to at the cell width: compare with a rendering.
  QImage expected = Blank(200, 52, Qt::white);
  {
    QPainter g(&expected);
    style_.SetTextStyle(g);
    const QString caption = QString(60, QLatin1Char('W'));
    // Measured with the painter's font after SetTextStyle, since another font could elide at a
    // different letter.
    const QString line = QFontMetricsF(g.font()).elidedText(caption, Qt::ElideRight, 96);
    EXPECT_TRUE(line.endsWith(QChar(0x2026)));
    // drawText takes the baseline: the text starts at row 3 + 4 + 32 = 39, and the ascent, cut to
    // a whole number, is added to that.
    g.drawText(QPointF(0, int(QFontMetricsF(g.font()).ascent()) + 3 + 4 + 32), line);
  }
  // An exact comparison of rows 38 to 51, so font, colour, position and elided text must all
  // agree.
  EXPECT_EQ(row.copy(0, 38, 96, 14), expected.copy(0, 38, 96, 14));
}

TEST_F(ToolBarItemViewTest, SelectionMarkAndHiddenItems) {
  auto item = Item("a");
  item->IsSelected = true;
  QImage row = Blank(100, 60, Qt::white);
  {
    QPainter g(&row);
    item->DrawImg(&style_, g, 10, 0);
  }
  // The mark: 36 x 36 at (x_i - 2, 2) with 4 x 4 corner arcs, the icon over its middle.
  const int xi = 10 + 8;
  // With x_i = 18 the mark covers columns 16 to 51 and rows 2 to 37. The probes sit at (18, 3),
  // clear of the rounded corner, on the last column and on the last row; columns 15 and 52 must
  // stay white.
  EXPECT_TRUE(Near(row.pixel(xi - 2 + 2, 2 + 1), kSelect));
  EXPECT_TRUE(Near(row.pixel(xi - 2 + 35, 2 + 18), kSelect));
  EXPECT_TRUE(Near(row.pixel(xi - 2 + 18, 2 + 35), kSelect));
  EXPECT_TRUE(Near(row.pixel(xi + 16, 4 + 16), kIcon));
  EXPECT_TRUE(Near(row.pixel(xi - 3, 20), Qt::white));
  EXPECT_TRUE(Near(row.pixel(xi - 2 + 36, 20), Qt::white));

  // IsSelected is still set, so the blank result shows that hiding suppresses the mark as well as
  // the icon and caption.
  item->Visible = false;
  QImage hidden = Blank(100, 60, Qt::white);
  {
    QPainter g(&hidden);
    item->DrawImg(&style_, g, 10, 0);
  }
  EXPECT_FALSE(AnyOtherThan(hidden, hidden.rect(), Qt::white));
  QImage dragged = Blank(100, 60, Qt::white);
  {
    QPainter g(&dragged);
    // Unlike DrawImg, this draws while Visible is false, so a place can be absent from the row and
    // still be pictured for the drag.
    item->PlotImgDraging(g, 0, 0);
  }
  EXPECT_TRUE(Near(dragged.pixel(8 + 16, 4 + 16), kIcon));
  EXPECT_TRUE(Near(dragged.pixel(8 - 1, 4 + 16), Qt::white));  // no selection mark
}

TEST_F(ToolBarItemViewTest, DraggingPictureIsDimmed) {
  auto item = Item("a");
  const QImage picture = item->GetImgDraging();
  ASSERT_EQ(picture.size(), QSize(48, 52));
  // Dimming scales each channel by 128/255: white becomes 128, and the icon's (224, 16, 16)
  // becomes about (112, 8, 8).
  EXPECT_TRUE(Near(picture.pixel(2, 2), QColor(128, 128, 128)));
  EXPECT_TRUE(Near(picture.pixel(8 + 16, 4 + 16), QColor(kIcon.red() * 128 / 255, kIcon.green() * 128 / 255,
                                                           kIcon.blue() * 128 / 255)));
}

TEST_F(ToolBarItemViewTest, AnItemWithoutTargetLogsOnEveryCall) {
  TestSupport::LoggedRows rows;
  ToolBarItemView item(nullptr, fs::path());
  // Even with a null target GetOFItem() gives an object that can be asked for its path, which is
  // empty.
  EXPECT_TRUE(item.GetOFItem()->TrueFolderItem().empty());
  EXPECT_TRUE(item.GetOFItem()->TrueFolderItem().empty());
  const QString row = QStringLiteral("!ToolBarItemView|ツールバー項目が見つかりません");
  // Two calls, two rows: the failed lookup is not remembered, and the constructor adds no row of
  // its own.
  EXPECT_EQ(RowsOf(rows, QStringLiteral("ToolBarItemView")), (QStringList{row, row}));
  EXPECT_FALSE(AnyOtherThan(item.GetImg(&style_), QRect(0, 0, 48, 52), Qt::white));
}

class ToolBarDrawTest : public ToolBarFixture {
 protected:
  // Five items of width 48, at 0, 52, 104, 156, 208.
  std::shared_ptr<ToolBarDB> FiveItems() {
    auto store = NewStore();
    for (const char* name : {"a", "b", "c", "d", "e"}) store->CreateItem(MakeFolder(name));
    // The positions used by the tests below rest on this width: 48 plus a gap of 4 gives the step
    // of 52.
    for (const auto& item : store->Items) EXPECT_EQ(item->Width, 48);
    return store;
  }
};

TEST_F(ToolBarDrawTest, PreparedPictureLeavesOutItemsThatDoNotFit) {
  auto store = FiveItems();
  ToolBarView view;
  view.resize(230, 56);
  // With PlotDirect off, Update leaves its result in BackImg(), where the test can read it.
  view.PlotDirect = false;
  view.MarginLeft = 10;
  view.MarginRight = 20;
  store->Update(&view);
  EXPECT_TRUE(view.BackImg().isNull());  // no view registered yet
  view.SetTargetDB(store);
  store->Update(&view);
  const QImage picture = view.BackImg();
  ASSERT_EQ(picture.size(), QSize(230, 56));
  EXPECT_TRUE(Near(picture.pixel(0, 0), kFill));
  EXPECT_TRUE(Near(picture.pixel(229, 55), kFill));
  // Item c ends at 10 + 104 + 48 = 162 < 210: drawn with its icon at top 4; item d would end at
  // 214, past the margin: not drawn at all, even its part that would fit.
  EXPECT_TRUE(Near(picture.pixel(10 + 104 + 8, 4), kIcon));
  EXPECT_TRUE(Near(picture.pixel(10 + 104 + 8, 3), kFill));
  // Item d's cell covers columns 166 to 213, while the right margin begins at 230 - 20 = 210.
  EXPECT_FALSE(AnyOtherThan(picture, QRect(10 + 156, 0, 48, 56), kFill));
}

TEST_F(ToolBarDrawTest, DirectDrawingPaintsTwoPixelsLower) {
  auto store = FiveItems();
  ToolBarView view;
  view.resize(230, 56);
  view.SetTargetDB(store);
  // A leftover picture is put in first, so that the null BackImg() below proves that Update
  // cleared it. Its pixels are never read.
  view.SetImg(QImage(4, 4, QImage::Format_ARGB32_Premultiplied));
  store->Update(&view);
  EXPECT_TRUE(view.BackImg().isNull());
  const QImage shown = view.grab().toImage();
  // Item a starts at 0 and its icon at column 8. The icon's top is at 4 + 2 = 6, where the
  // prepared picture has it at 4.
  EXPECT_TRUE(Near(shown.pixel(8, 6), kIcon));
  EXPECT_TRUE(Near(shown.pixel(8, 5), kFill));
  // Item e would run from 208 to 256, past the width of 230, so its visible part is left out too.
  EXPECT_FALSE(AnyOtherThan(shown, QRect(208, 0, 22, 56), kFill));
}

}  // namespace
