/*
 * Checks how a line of text is shortened and placed in a cell, and how shapes, text and pictures
 * cast shadows. The layout tests replace font metrics with a fixed width per character, so their
 * results can be computed by hand and do not depend on installed fonts. The drawing tests paint on
 * white images and then compare pixels, looking at regions or brightness rather than exact glyphs.
 */
#include "core/Graphics.h"
#include "core/GraphicsUtil.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Every character (a letter with its combining marks, a surrogate pair) is `each` wide.
GraphicsUtil::Measurer Fixed(double each) {
  // The width is captured by value because the lambda outlives this function's parameter.
  return [each](const QString& s) {
    int count = 0;
    for (QChar c : s) count += (c.isMark() || c.isLowSurrogate()) ? 0 : 1;
    return each * count;
  };
}

const QString kAtoP = QStringLiteral("abcdefghijklmnop");

TEST(DrawStringLine, ShortensInTheMiddle) {
  // Sixteen letters need 160 of 100 pixels. The dots take 30, leaving 35 a side, which holds three
  // letters. The result is 90 wide, so x = 7 + (100 - 90) / 2 = 12, centred even though alignment
  // 0 means left.
  const auto line = GraphicsUtil::LayoutStringLine(kAtoP, 7, 100, 0, Fixed(10));
  EXPECT_TRUE(line.draw);
  EXPECT_EQ(line.text, "abc...nop");
  EXPECT_EQ(line.x, 12);  // centred on 90 of 100 pixels
}

TEST(DrawStringLine, ExactFitKeepsAlignmentOnePixelLessCentres) {
  // "abcdef" measures 62.4, truncated to 62.
  const QString text = QStringLiteral("abcdef");
  // At width 100 there are 38 pixels to spare: alignment 2 adds all of them (10 + 38 = 48), 1 adds
  // half (29), and an unknown value such as 7 acts like 1. At 61 the text is shortened to five
  // characters, 52 pixels after truncation, and centred at 10 + 4.5 whatever the alignment.
  const struct {
    int64_t width;
    int64_t alignment;
    const char* text;
    double x;
  } cases[] = {
      {100, 0, "abcdef", 10},   {100, 2, "abcdef", 48},   {100, 1, "abcdef", 29},  {100, 7, "abcdef", 29},
      {62, 0, "abcdef", 10},    {62, 2, "abcdef", 10},    {62, 1, "abcdef", 10},
      {61, 0, "a...f", 14.5},   {61, 2, "a...f", 14.5},   {61, 1, "a...f", 14.5},
  };
  for (const auto& c : cases) {
    const auto line = GraphicsUtil::LayoutStringLine(text, 10, c.width, c.alignment, Fixed(10.4));
    EXPECT_TRUE(line.draw);
    EXPECT_EQ(line.text, c.text) << c.width << "/" << c.alignment;
    EXPECT_DOUBLE_EQ(line.x, c.x) << c.width << "/" << c.alignment;
  }
}

TEST(DrawStringLine, NeverSplitsACharacter) {
  const QString eAcute = QStringLiteral("e") + QChar(0x0301);
  // The decomposed letter sits where the left part ends, then where the right part begins.
  const QString leftEdge = QStringLiteral("ab") + eAcute + QStringLiteral("defghijklmnop");
  // The letter and its accent count as one character of 10 pixels, so both stay and "abc" worth of
  // width is used on the left.
  EXPECT_EQ(GraphicsUtil::LayoutStringLine(leftEdge, 0, 100, 0, Fixed(10)).text,
            QStringLiteral("ab") + eAcute + QStringLiteral("...nop"));
  const QString rightEdge = QStringLiteral("abcdefghijklm") + eAcute + QStringLiteral("op");
  EXPECT_EQ(GraphicsUtil::LayoutStringLine(rightEdge, 0, 100, 0, Fixed(10)).text,
            QStringLiteral("abc...") + eAcute + QStringLiteral("op"));

  QString faces;
  for (int i = 0; i < 16; ++i) faces += QString::fromUcs4(U"\U0001F600");
  // The faces need 160 pixels, so every width tried here forces shortening. A cut between the two
  // halves of a surrogate pair would leave invalid UTF-16.
  for (int64_t width = 30; width < 160; ++width) {
    const auto line = GraphicsUtil::LayoutStringLine(faces, 0, width, 1, Fixed(10));
    EXPECT_TRUE(line.text.isValidUtf16()) << width;
  }
}

TEST(DrawStringLine, NothingBelowTheWidthOfTheEllipsis) {
  EXPECT_FALSE(GraphicsUtil::LayoutStringLine(kAtoP, 0, 29, 0, Fixed(10)).draw);
  EXPECT_FALSE(GraphicsUtil::LayoutStringLine(kAtoP, 0, -5, 0, Fixed(10)).draw);
  // Empty text does not bypass the width check.
  EXPECT_FALSE(GraphicsUtil::LayoutStringLine(QString(), 0, -5, 0, Fixed(10)).draw);
  const auto justDots = GraphicsUtil::LayoutStringLine(kAtoP, 0, 30, 0, Fixed(10));
  EXPECT_TRUE(justDots.draw);
  EXPECT_EQ(justDots.text, "...");
}

// Counts dark pixels, not columns, at x outside the half-open interval from..to.
int DarkColumnsOutside(const QImage& image, int from, int to) {
  int dark = 0;
  for (int x = 0; x < image.width(); ++x) {
    if (x >= from && x < to) continue;
    for (int y = 0; y < image.height(); ++y) dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
  }
  return dark;
}

TEST(DrawStringLine, RealFontStaysInItsCell) {
  QImage image(300, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    // The inner block ends the painter before the image is examined.
    QPainter p(&image);
    QFont font = p.font();
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(Qt::black);
    GraphicsUtil::DrawStringLine(p, QStringLiteral("A rather long file name for one cell.jpg"), 20, 25, 120, 0);
  }
  // The cell covers x from 20 to 140; two pixels on either side are left for glyph edges.
  EXPECT_EQ(DarkColumnsOutside(image, 18, 142), 0);
  // An empty interval excludes nothing, so this counts over the whole image.
  EXPECT_GT(DarkColumnsOutside(image, 0, 0), 0);  // something was drawn
}

QImage White(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}

// Neither black shape nor white background, which leaves the shadow in these images.
bool IsGrey(QRgb c) { return qGray(c) > 100 && qGray(c) < 230; }

TEST(Graphics, ShadowCastsDownForNegativeVerticalOffset) {
  QImage image = White(80, 60);
  {
    Graphics g(&image);
    g.SetForeColor(Qt::black);
    // The vertical offset points up when positive, so -4 moves the shadow of rows 10 to 29 down to
    // rows 14 to 33. Rows 30 to 33 show below the square.
    GraphicsUtil::SetShadow(g, 0, -4, 0);
    g.FillRect(QRectF(10, 10, 20, 20));
    GraphicsUtil::DisableShadow(g);
    EXPECT_FALSE(g.HasShadow());
    g.FillRect(QRectF(45, 10, 20, 20));
  }
  for (int x = 10; x < 30; ++x) {
    for (int y = 30; y < 34; ++y) EXPECT_TRUE(IsGrey(image.pixel(x, y))) << x << "," << y;
    EXPECT_EQ(image.pixel(x, 34), qRgb(255, 255, 255)) << x;
    EXPECT_EQ(image.pixel(x, 9), qRgb(255, 255, 255)) << x;
  }
  // Without a horizontal offset nothing may appear beside the square.
  for (int y = 10; y < 34; ++y) EXPECT_EQ(image.pixel(30, y), qRgb(255, 255, 255)) << y;
  for (int x = 45; x < 65; ++x) {
    for (int y = 30; y < 35; ++y) EXPECT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
  }
}

TEST(Graphics, BlurSoftensTheShadowEdges) {
  QImage sharp = White(60, 60);
  QImage soft = White(60, 60);
  for (QImage* image : {&sharp, &soft}) {
    Graphics g(image);
    g.SetForeColor(Qt::black);
    g.SetShadow(0, -4, image == &soft ? 6 : 0);
    g.FillRect(QRectF(10, 10, 20, 20));
  }
  // Two pixels to the right of the square, where a shadow can arrive through blur alone.
  EXPECT_EQ(sharp.pixel(32, 25), qRgb(255, 255, 255));
  EXPECT_LT(qGray(soft.pixel(32, 25)), 255);               // beside the square
  EXPECT_GT(qGray(soft.pixel(20, 32)), qGray(sharp.pixel(20, 32)));  // the core is lighter
  EXPECT_EQ(soft.pixel(20, 20), qRgb(0, 0, 0));             // the shape itself stays on top
}

TEST(Graphics, TextAndPicturesCastShadowsToo) {
  QImage plain = White(120, 60);
  QImage shadowed = White(120, 60);
  QImage stamp(10, 10, QImage::Format_ARGB32_Premultiplied);
  stamp.fill(Qt::blue);
  for (QImage* image : {&plain, &shadowed}) {
    Graphics g(image);
    QFont font = g.Painter().font();
    font.setPixelSize(30);
    g.Painter().setFont(font);
    if (image == &shadowed) g.SetShadow(3, -3, 0);
    GraphicsUtil::DrawStringLine(g, QStringLiteral("HH"), 5, 35, 80, 0);
    g.DrawPicture(stamp, QPointF(100, 5));
  }
  int greyOnlyInShadowed = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 120; ++x) {
      // Requiring white in the plain image leaves out the soft edges of the glyphs, which can be
      // grey in both.
      greyOnlyInShadowed += (IsGrey(shadowed.pixel(x, y)) && plain.pixel(x, y) == qRgb(255, 255, 255)) ? 1 : 0;
    }
  }
  EXPECT_GT(greyOnlyInShadowed, 20);
  // The stamp covers x 100 to 109 and y 5 to 14; its shadow, moved by 3 each way, reaches x 112
  // and y 17, so this pixel lies in the shadow alone.
  EXPECT_TRUE(IsGrey(shadowed.pixel(111, 16)));  // below and right of the stamp
  EXPECT_EQ(plain.pixel(111, 16), qRgb(255, 255, 255));
}

}  // namespace
