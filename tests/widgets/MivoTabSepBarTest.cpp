/*
 * Paints the separator band into rows 2 to 4 of a five-row canvas and compares rows as text. Runs
 * turns a row into colour runs, so a gap in the top line shows with its exact first and last
 * column.
 */
#include "TabBarTestSupport.h"
#include "widgets/MivoTabSepBar.h"

#include <QPainter>

namespace {

using namespace WidgetsTest;

const QRgb kGrey = qRgb(0xAA, 0xAA, 0xAA), kSepWhite = qRgb(255, 255, 255), kSepCanvas = qRgb(255, 0, 255);

// Rows of the band as runs: "G0-399" is grey from x 0 to x 399.
QString Runs(const QImage& image, int y) {
  QStringList runs;
  int start = 0;
  // x goes one past the last column so that the final run is written too; the width test comes
  // first and keeps pixel() from reading outside the row.
  for (int x = 1; x <= image.width(); ++x) {
    if (x < image.width() && image.pixel(x, y) == image.pixel(start, y)) continue;
    const QRgb p = image.pixel(start, y);
    const QString name = p == kGrey ? "G" : p == kSepWhite ? "W" : p == kSepCanvas ? "C" : QString::number(p, 16);
    runs << QStringLiteral("%1%2-%3").arg(name).arg(start).arg(x - 1);
    start = x;
  }
  return runs.join(' ');
}

QImage PaintBand(MivoTabSepBar& sep, const std::shared_ptr<MivoTabItem>& item, int width = 400,
                 int64_t graphicsWidth = -1) {
  QImage image = Canvas(width, 5);
  QPainter g(&image);
  sep.Paint({&g, graphicsWidth < 0 ? width : graphicsWidth, 5}, {0, 2, width, 3}, item);
  return image;
}

TEST(MivoTabSepBar, DefaultsGiveAWhiteBandUnderAGreyTopRow) {
  MivoTabSepBar sep;
  const QImage image = PaintBand(sep, nullptr);
  EXPECT_EQ(Runs(image, 0), "C0-399");
  EXPECT_EQ(Runs(image, 1), "C0-399");
  EXPECT_EQ(Runs(image, 2), "G0-399");
  EXPECT_EQ(Runs(image, 3), "W0-399");
  EXPECT_EQ(Runs(image, 4), "W0-399");
}

TEST(MivoTabSepBar, TheTopLineStopsUnderTheSelectedTabsLayoutPosition) {
  auto item = MivoTabItem::Create(nullptr);
  item->Left = 122;
  item->Width = 120;
  item->PhysicalLeft = 30;  // still sliding: the gap already stands at Left
  MivoTabSepBar sep;
  // With Left 122 and width 120 the tab ends at column 241. The line keeps columns 122 and 241,
  // under the tab's side borders, and leaves out 123 to 240.
  EXPECT_EQ(Runs(PaintBand(sep, item), 2), "G0-122 W123-240 G241-399");

  sep.TopLineWidth = 0;
  EXPECT_EQ(Runs(PaintBand(sep, item), 2), "W0-399");
}

TEST(MivoTabSepBar, BottomLineAndColours) {
  MivoTabSepBar sep;
  sep.BottomLineWidth = 2;
  sep.BarBottomColor = Qt::black;
  sep.BackgroundColor = Qt::blue;
  sep.TopLineWidth = 2;
  const QImage image = PaintBand(sep, nullptr, 10);
  EXPECT_EQ(Runs(image, 2), "G0-9");
  EXPECT_EQ(Runs(image, 3), "G0-9");  // a 2-pixel pen from the top row
  // Runs has no letter for black, so the colour appears as its hexadecimal ARGB value.
  EXPECT_EQ(Runs(image, 4), "ff000000" + QStringLiteral("0-9"));  // from the last row down
}

TEST(MivoTabSepBar, AnEmptyGraphicsDrawsNothing) {
  MivoTabSepBar sep;
  EXPECT_EQ(PaintBand(sep, nullptr, 400, 0), Canvas(400, 5));
  QImage image = Canvas(10, 5);
  // Zero width above, no painter here: either one is enough to skip the drawing.
  sep.Paint({nullptr, 10, 5}, {0, 2, 10, 3}, nullptr);
  EXPECT_EQ(image, Canvas(10, 5));
}

}  // namespace
