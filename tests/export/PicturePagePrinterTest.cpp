#include "export/PicturePagePrinter.h"

#include "RecordingPageGraphics.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"

#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using TestSupport::RecordingPageGraphics;

// A w x h picture of one colour at dpi dots per inch.
QImage Picture(int w, int h, int dpi = 72, QColor color = Qt::red) {
  QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
  picture.fill(color);
  const int perMeter = static_cast<int>(std::lround(dpi / 0.0254));
  picture.setDotsPerMeterX(perMeter);
  picture.setDotsPerMeterY(perMeter);
  return picture;
}

TEST(PicturePagePrinter, CellsFillRowByRowAndAFifthPictureStartsPageTwo) {
  auto g = std::make_shared<RecordingPageGraphics>(595, 842);
  PicturePagePrinter printer(g, 2, 2);
  EXPECT_EQ(printer.ImgPerPage(), 4);
  printer.MinResolution = 1;  // not held back: each picture fills its cell's width
  for (int i = 0; i < 5; ++i) printer.DrawPicture(Picture(10, 10));
  ASSERT_EQ(g->drawings.size(), 5u);
  // 595 / 2 rounds up to 298, 842 / 2 is 421; the square lands (421 - 298) / 2 below the top.
  const QPointF corners[] = {{0, 0}, {298, 0}, {0, 421}, {298, 421}, {0, 0}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g->drawings[i].target, QRectF(corners[i] + QPointF(0, 61), QSizeF(298, 298)));
    EXPECT_EQ(g->drawings[i].page, i < 4 ? 1 : 2);
  }
  EXPECT_EQ(g->page, 2);  // no page break after the last picture
  EXPECT_EQ(printer.PrintedImgCount(), 5);

  printer.DrawPicture(QImage());  // nothing to place: no cell used
  EXPECT_EQ(printer.PrintedImgCount(), 5);
}

TEST(PicturePagePrinter, CountsBelowOneGiveOneCell) {
  auto g = std::make_shared<RecordingPageGraphics>(100, 100);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{-1, -1}, std::pair{0, 3}}) {
    PicturePagePrinter printer(g, x, y);
    EXPECT_EQ(printer.ImgXCount(), 1);
    EXPECT_EQ(printer.ImgYCount(), std::max(1, y));
  }
}

TEST(PicturePagePrinter, TurnsAPictureOnlyWhenItsOrientationDiffersFromItsCell) {
  struct Case {
    int pw, ph;      // picture
    double cw, ch;   // cell (one per page)
    bool turned;
  };
  const Case cases[] = {
      {200, 100, 100, 100, true},   // landscape in a square cell
      {200, 100, 100, 200, true},   // landscape in an upright cell
      {200, 100, 200, 100, false},  // landscape in a landscape cell
      {100, 100, 200, 100, true},   // square in a landscape cell
      {100, 100, 100, 200, false},  // square in an upright cell
      {100, 200, 100, 100, false},  // upright in a square cell
      {100, 200, 200, 100, true},   // upright in a landscape cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " in " << c.cw << "x" << c.ch);
    auto g = std::make_shared<RecordingPageGraphics>(c.cw, c.ch);
    PicturePagePrinter printer(g);
    printer.ShouldTurnImg = true;
    printer.DrawPicture(Picture(c.pw, c.ph));
    ASSERT_EQ(g->drawings.size(), 1u);
    const QSize drawn = g->drawings[0].picture.size();
    EXPECT_EQ(drawn, c.turned ? QSize(c.ph, c.pw) : QSize(c.pw, c.ph));
  }
}

TEST(PicturePagePrinter, ATurnedPictureIsTheQuarterTurnOfTheOriginal) {
  QImage source(40, 20, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) source.setPixel(x, y, qRgb(x * 6, y * 12, (x + y) % 2 ? 255 : 0));
  auto g = std::make_shared<RecordingPageGraphics>(100, 100);
  PicturePagePrinter printer(g);
  printer.ShouldTurnImg = true;
  printer.DrawPicture(source);
  ASSERT_EQ(g->drawings.size(), 1u);
  const QImage turned = g->drawings[0].picture.convertToFormat(QImage::Format_RGB32);
  const QImage expected = source.transformed(QTransform().rotate(90)).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(turned.size(), expected.size());
  int worst = 0;
  for (int y = 0; y < expected.height(); ++y)
    for (int x = 0; x < expected.width(); ++x) {
      const QRgb a = turned.pixel(x, y);
      const QRgb b = expected.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b))});
    }
  EXPECT_LE(worst, 1);
}

TEST(PicturePagePrinter, FitsOrFillsTheCellFromThePicturesMiddle) {
  for (const bool fill : {false, true}) {
    SCOPED_TRACE(fill);
    auto g = std::make_shared<RecordingPageGraphics>(200, 200);
    PicturePagePrinter printer(g);
    printer.ShouldRemoveMargin = fill;
    printer.DrawPicture(Picture(1000, 500));
    ASSERT_EQ(g->drawings.size(), 1u);
    EXPECT_EQ(g->drawings[0].source, fill ? QRectF(250, 0, 500, 500) : QRectF(0, 0, 1000, 500));
    EXPECT_EQ(g->drawings[0].target, fill ? QRectF(0, 0, 200, 200) : QRectF(0, 50, 200, 100));
  }
}

TEST(PicturePagePrinter, APictureFittedIntoItsCellKeepsEveryPixel) {
  // Photo widths at the resolutions cameras write, in cells of every width a page setup gives
  // (A4 and Letter with or without margins, halves and quarters of them), fitted or held back
  // by the minimum resolution: the whole picture is the source, never a column or row less.
  for (const int width : {1920, 3840, 1001})
    for (const int dpi : {72, 96, 300}) {
      const QImage picture = Picture(width, width * 2 / 3, dpi);
      for (double cellWidth = 120.0; cellWidth < 620.0; cellWidth += 0.5) {
        auto g = std::make_shared<RecordingPageGraphics>(cellWidth, cellWidth * 1.5);
        PicturePagePrinter printer(g);
        printer.MinResolution = 150;
        printer.DrawPicture(picture);
        ASSERT_EQ(g->drawings.size(), 1u);
        ASSERT_EQ(g->drawings[0].source, QRectF(picture.rect()))
            << width << " px at " << dpi << " dpi in a cell " << cellWidth << " wide";
      }
    }
}

TEST(PicturePagePrinter, NeverPrintsBelowTheMinimumResolution) {
  struct Case {
    int dpiX, dpiY;
    int minResolution;
    int size;         // of the square picture in a 200 x 200 cell
    double drawnSide; // of the target
  };
  const Case cases[] = {
      {72, 72, 72, 100, 100},     // fit scale 2 would print at 36 dpi: scale 1
      {300, 300, 72, 400, 200},   // fit scale 0.5 prints at 600 dpi: kept
      {300, 300, 600, 400, 200},  // exactly at the bound: kept
      {1, 72, 72, 100, 200},      // no usable resolution counts as 72: kept
      {72, 1, 144, 100, 100},     // ... and is halved at 144
      {72, 72, 144, 100, 50},     // fit scale 2 at 144: scale 0.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpiX << "/" << c.dpiY << " min " << c.minResolution);
    QImage picture = Picture(c.size, c.size);
    picture.setDotsPerMeterX(static_cast<int>(std::lround(c.dpiX / 0.0254)));
    picture.setDotsPerMeterY(static_cast<int>(std::lround(c.dpiY / 0.0254)));
    auto g = std::make_shared<RecordingPageGraphics>(200, 200);
    PicturePagePrinter printer(g);
    printer.MinResolution = c.minResolution;
    printer.DrawPicture(picture);
    ASSERT_EQ(g->drawings.size(), 1u);
    EXPECT_EQ(g->drawings[0].target.width(), c.drawnSide);
  }
}

TEST(PicturePagePrinter, RepeatFillsEachPageWithCopiesOfOnePicture) {
  auto g = std::make_shared<RecordingPageGraphics>(400, 400);
  PicturePagePrinter printer(g, 2, 2);
  printer.ShouldRepeat = true;
  printer.ShouldTurnImg = true;
  const QColor colors[] = {Qt::red, Qt::green, Qt::blue};
  for (const QColor& color : colors) printer.DrawPicture(Picture(100, 50, 72, color));
  ASSERT_EQ(g->drawings.size(), 12u);
  for (size_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g->drawings[i].page, static_cast<int>(i / 4) + 1);
    EXPECT_EQ(g->drawings[i].picture.pixelColor(0, 0), colors[i / 4]);
    // Turned to the square cell, and at the first copy's scale.
    EXPECT_EQ(g->drawings[i].picture.size(), QSize(50, 100));
    EXPECT_EQ(g->drawings[i].target.size(), QSizeF(50, 100));
  }
  EXPECT_EQ(g->page, 3);
}

TEST(PicturePagePrinter, ACancelledPrintDialogDrawsNothingAndThePrinterLogsItsEnd) {
  TestSupport::ScopedDialogs dialogs;
  TestSupport::LogCapture log;
  {
    PicturePagePrinter printer;
    EXPECT_EQ(dialogs->printAsks, 1);
    EXPECT_FALSE(printer.G());
    printer.DrawPicture(Picture(10, 10));
    printer.Print();
    EXPECT_EQ(printer.PrintedImgCount(), 0);
  }
  EXPECT_TRUE(log.Take().contains(QStringLiteral("PPP|Cloed")));

  auto g = std::make_shared<RecordingPageGraphics>(100, 100);
  PicturePagePrinter printer(g);
  printer.Print();
  printer.DrawPicture(Picture(10, 10));
  EXPECT_TRUE(g->drawings.empty());
  EXPECT_EQ(g.use_count(), 1);  // let go by Print
}

}  // namespace
