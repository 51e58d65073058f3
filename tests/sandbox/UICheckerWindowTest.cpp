// The stall checker: its button starts and stops the recorder, and the canvas charts the
// recorded gaps against its right edge. Time comes from a fake clock; ticks are driven by hand.
#include "sandbox/WinDebugSandBox_CheckUIBlocking.h"

#include "core/Clock.h"
#include "core/UIBlockingRecorder.h"
#include "sandbox/SandboxCanvas.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

const QColor kChartUnpainted(1, 2, 3);
const QColor kChartOnTime(204, 204, 204);
const QColor kChartMark(128, 128, 128);

class UICheckerWindowTest : public ::testing::Test {
 protected:
  UICheckerWindowTest() {
    window_->show();
    QApplication::processEvents();
  }
  ~UICheckerWindowTest() override { delete window_.data(); }

  QPushButton* Button() const { return window_->Control<QPushButton>("PushButton1"); }
  SandboxCanvas* Canvas1() const { return window_->Control<SandboxCanvas>("Canvas1"); }
  // The chart as the canvas's paint draws it, over a colour it never uses.
  QImage Drawn() const {
    QImage image(Canvas1()->size(), QImage::Format_RGB32);
    image.fill(kChartUnpainted);
    Canvas1()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  }
  // A tick of the recorder that comes ms after the previous one.
  void TickAfter(int ms) {
    clock_->Advance(int64_t{ms} * 1000);
    window_->UIRec()->Tick();
  }

  std::shared_ptr<Clock::FakeClock> clock_ = std::make_shared<Clock::FakeClock>(1'000'000);
  Clock::ScopedClock scopedClock_{clock_};
  QPointer<WinDebugSandBox_CheckUIBlocking> window_ = WinDebugSandBox_CheckUIBlocking::Instance();
};

TEST_F(UICheckerWindowTest, TheButtonNamesTheNextActionAndTheChartIsBlankUntilTheFirstStart) {
  EXPECT_EQ(Button()->text(), "Start");
  EXPECT_FALSE(window_->UIRec()->IsRunning());
  const QImage blank = Drawn();
  for (int y = 0; y < blank.height(); ++y)
    for (int x = 0; x < blank.width(); ++x) ASSERT_EQ(blank.pixelColor(x, y), kChartUnpainted) << x << "," << y;

  Button()->click();
  EXPECT_EQ(Button()->text(), "Stop");
  EXPECT_TRUE(window_->UIRec()->IsRunning());
  EXPECT_EQ(window_->UIRec()->Rec().size(), 1001u);
  Button()->click();
  EXPECT_EQ(Button()->text(), "Start");
  EXPECT_FALSE(window_->UIRec()->IsRunning());
}

TEST_F(UICheckerWindowTest, TheNewestGapStandsOnTheRightEdge) {
  struct Row {
    int gapMs;
    QColor newest;
    int lostColumns;  // grey columns for the periods a stall took
  };
  const Row rows[] = {
      {100, kChartOnTime, 0},
      {250, QColor(229, 102, 102), 1},
      {1000, QColor(255, 0, 0), 8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.gapMs);
    Button()->click();  // Start: the gaps are measured from here
    TickAfter(100);
    TickAfter(row.gapMs);
    Button()->click();  // Stop, so that no real tick comes in between
    const QImage chart = Drawn();
    const int right = chart.width() - 1;
    EXPECT_EQ(chart.pixelColor(right, 50), row.newest);
    EXPECT_EQ(chart.pixelColor(right, 20), row.newest);
    EXPECT_EQ(chart.pixelColor(right, chart.height() - 1), row.newest);
    for (int i = 1; i <= row.lostColumns + 1; ++i) EXPECT_EQ(chart.pixelColor(right - i, 50), kChartOnTime) << i;
    EXPECT_EQ(window_->UIRec()->RecIndex(), 2 + row.lostColumns);
  }
}

TEST_F(UICheckerWindowTest, EveryFiftiethColumnCarriesAMarkAboveTheBar) {
  Button()->click();
  Button()->click();
  const QImage chart = Drawn();
  // The ring's 1001 columns end at the right edge; after a start column 49 carries the first mark.
  int marks = 0;
  for (int x = 0; x < chart.width(); ++x) {
    const int column = x - chart.width() + 1001;
    const bool marked = (column + 1) % 50 == 0;
    marks += marked;
    ASSERT_EQ(chart.pixelColor(x, 0), marked ? kChartMark : kChartUnpainted) << x;
    ASSERT_EQ(chart.pixelColor(x, 19), marked ? kChartMark : kChartUnpainted) << x;
    ASSERT_EQ(chart.pixelColor(x, 20), kChartOnTime) << x;
  }
  EXPECT_EQ(marks, 7);
}

TEST_F(UICheckerWindowTest, AWiderWindowRedrawsTheKeptChartAgainstTheNewEdgeAndTheHeightStays) {
  Button()->click();
  TickAfter(1000);
  Button()->click();
  const int narrow = Drawn().width();
  window_->resize(window_->width() + 120, window_->height() + 80);
  QApplication::processEvents();
  EXPECT_EQ(window_->Content()->height(), 164);
  EXPECT_EQ(Button()->geometry(), QRect(270 + 120, 124, 80, 20));  // it keeps to the right edge
  const QImage chart = Drawn();
  ASSERT_EQ(chart.size(), QSize(narrow + 120, 100));
  EXPECT_EQ(chart.pixelColor(chart.width() - 1, 50), QColor(255, 0, 0));
  EXPECT_EQ(chart.pixelColor(narrow - 1, 50), kChartOnTime);
}

}  // namespace
