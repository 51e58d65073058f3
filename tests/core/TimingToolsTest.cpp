/*
 * Checks the named stopwatch and the recorder of blocked intervals, mostly on a fake clock that
 * moves only when a test advances it, which makes the expected times exact. The stopwatch keeps
 * its measurements in static state, so its fixture empties them around each test. Recorder tests
 * build their own recorder, stop its timer where ticks or values are fed in by hand, and then read
 * its slots or the pixels it paints. The last test goes without the fake clock and waits for a
 * real tick.
 */
#include "CoreTestSupport.h"
#include "core/Clock.h"
#include "core/DebugStopwatch.h"
#include "core/UIBlockingRecorder.h"
#include "messages/MC.h"
#include "support/ScriptedDialogs.h"

#include <QImage>
#include <QPainter>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

class DebugStopwatchTest : public ::testing::Test {
 protected:
  // Taking the report also clears it, so results left by earlier tests cannot enter this one.
  void SetUp() override { DebugStopwatch::TakeReport(); }
  void TearDown() override { DebugStopwatch::TakeReport(); }

  std::shared_ptr<Clock::FakeClock> clock_ = std::make_shared<Clock::FakeClock>(1000000);
  // Has to stay below clock_: members are initialised in the order of declaration, and this one is
  // built from it.
  Clock::ScopedClock scoped_{clock_};
};

TEST_F(DebugStopwatchTest, ReportsMeanAndCountPerNameInOrder) {
  // The clock counts microseconds, so the mean is 3,000 / 4 = 750.00. The second name is timed
  // between these rounds, which shows that the names do not disturb each other.
  const int64_t durations[] = {500, 1000, 700, 800};  // 3,000 in all
  for (int64_t d : durations) {
    DebugStopwatch::CheckEnter("DispName");
    clock_->Advance(d);
    DebugStopwatch::CheckExit("DispName");
    DebugStopwatch::CheckEnter("Other");
    clock_->Advance(1234567);
    DebugStopwatch::CheckExit("Other");
  }
  EXPECT_EQ(DebugStopwatch::TakeReport(),
            "DispName : 750.00microsec (4times)\rOther : 1,234,567.00microsec (4times)");
  EXPECT_EQ(DebugStopwatch::TakeReport(), "");
}

TEST_F(DebugStopwatchTest, ExitWithoutEnterAndDoubleEnter) {
  DebugStopwatch::CheckExit("never");
  EXPECT_EQ(DebugStopwatch::TakeReport(), "");

  DebugStopwatch::CheckEnter("twice");
  clock_->Advance(100);
  // Entering again does not restart the measurement: 100 + 50 = 150 microseconds are counted once.
  // The first exit closes it, and the second finds nothing open and adds nothing.
  DebugStopwatch::CheckEnter("twice");
  clock_->Advance(50);
  DebugStopwatch::CheckExit("twice");
  DebugStopwatch::CheckExit("twice");
  EXPECT_EQ(DebugStopwatch::TakeReport(), "twice : 150.00microsec (1times)");
}

TEST_F(DebugStopwatchTest, StartAndReportShowOneButtonMessages) {
  TestSupport::ScopedDialogs dialogs;
  DebugStopwatch::Start();
  DebugStopwatch::CheckEnter("DispName");
  clock_->Advance(3000);
  DebugStopwatch::CheckExit("DispName");
  DebugStopwatch::StopAndReport();
  // Nothing is left to report, but an alert is still shown, with an empty message. That makes
  // three alerts, counting the one from Start.
  DebugStopwatch::StopAndReport();
  ASSERT_EQ(dialogs->alerts.size(), 3u);
  EXPECT_EQ(dialogs->alerts[0].message, "DebugStopwatch : Start Profiling");
  EXPECT_EQ(dialogs->alerts[1].message, "DispName : 3,000.00microsec (1times)");
  EXPECT_EQ(dialogs->alerts[2].message, "");  // a report right after a report
  for (const AlertRequest& r : dialogs->alerts) {
    EXPECT_EQ(r.actionCaption, MC::OK());
    EXPECT_TRUE(r.cancelCaption.isEmpty());
    EXPECT_TRUE(r.alternateCaption.isEmpty());
  }
}

TEST_F(DebugStopwatchTest, StartDropsOpenMeasurementsOnly) {
  TestSupport::ScopedDialogs dialogs;
  DebugStopwatch::CheckEnter("done");
  clock_->Advance(10);
  DebugStopwatch::CheckExit("done");
  DebugStopwatch::CheckEnter("open");
  // Start discards the measurement still open, so the exit after it has no match. The finished one
  // stays and appears in the report.
  DebugStopwatch::Start();
  clock_->Advance(10);
  DebugStopwatch::CheckExit("open");
  EXPECT_EQ(DebugStopwatch::TakeReport(), "done : 10.00microsec (1times)");
}

class UIBlockingRecorderTest : public ::testing::Test {
 protected:
  std::shared_ptr<Clock::FakeClock> clock_ = std::make_shared<Clock::FakeClock>(5000000);
  Clock::ScopedClock scoped_{clock_};
};

// The white ground lets the tests tell untouched pixels from the greys and reds the recorder
// paints.
QImage Plotted(const UIBlockingRecorder& recorder, int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  recorder.Plot(p);
  return image;
}

TEST_F(UIBlockingRecorderTest, NothingPlottedBeforeStart) {
  UIBlockingRecorder recorder;
  const QImage image = Plotted(recorder, 50, 30);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 50; ++x) ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255));
  }
}

TEST_F(UIBlockingRecorderTest, StartGivesAGreyStripRightAligned) {
  UIBlockingRecorder recorder;
  recorder.Start(100, 1000);
  EXPECT_TRUE(recorder.IsRunning());
  // There is one slot more than asked for. At a pixel per slot, 1,001 bars fill x = 99 to 1099 of
  // the 1,100 wide picture, and x = 98 stays white.
  ASSERT_EQ(recorder.Rec().size(), 1001u);
  const QImage image = Plotted(recorder, 1100, 30);
  EXPECT_EQ(image.pixel(98, 25), qRgb(255, 255, 255));
  for (int x = 99; x < 1100; ++x) ASSERT_EQ(image.pixel(x, 25), qRgb(204, 204, 204)) << x;
  // Marks on every fiftieth slot: start is 1, so slot 50 sits at bar 49.
  EXPECT_EQ(image.pixel(99 + 49, 5), qRgb(128, 128, 128));
  EXPECT_EQ(image.pixel(99 + 48, 5), qRgb(255, 255, 255));
  recorder.Stop();
  EXPECT_FALSE(recorder.IsRunning());
}

TEST_F(UIBlockingRecorderTest, LateTickRecordsLostIntervals) {
  UIBlockingRecorder recorder;
  int actions = 0;
  QObject::connect(&recorder, &UIBlockingRecorder::Action, [&] { ++actions; });
  recorder.Start(100, 1000);
  recorder.Stop();  // ticks are driven by hand below
  clock_->Advance(100000);
  recorder.Tick();
  // 950 milliseconds at an interval of 100 give eight lost intervals, stored as -1, and a
  // remainder of 150: 8 x 100 + 150 = 950. With the first tick's 100 in slot 0, ten slots are
  // used.
  clock_->Advance(950000);
  recorder.Tick();
  EXPECT_EQ(actions, 2);
  ASSERT_EQ(recorder.RecIndex(), 10);
  EXPECT_EQ(recorder.Rec()[0], 100);
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(recorder.Rec()[i], -1) << i;
  EXPECT_EQ(recorder.Rec()[9], 150);

  // The newest value stands on the right edge, the lost intervals before it.
  const QImage image = Plotted(recorder, 1001, 30);
  EXPECT_EQ(image.pixel(1000, 25), qRgb(229, 102, 102));
  EXPECT_EQ(image.pixel(999, 25), qRgb(204, 204, 204));  // a -1 draws grey
}

TEST_F(UIBlockingRecorderTest, RingWrapsAndRestartKeepsSlots) {
  UIBlockingRecorder recorder;
  recorder.Start(10, 2);
  recorder.Stop();
  // Asking for 2 gives three slots, so the fourth value wraps round and overwrites the first.
  for (double v : {1.0, 2.0, 3.0, 4.0}) recorder.RecValue(v);
  EXPECT_EQ(recorder.Rec(), (std::vector<double>{4, 2, 3}));
  recorder.Start(10, 4);
  recorder.Stop();
  // Growing to five slots keeps the old values and fills the rest with zeros, while writing begins
  // again at slot 0.
  EXPECT_EQ(recorder.Rec(), (std::vector<double>{4, 2, 3, 0, 0}));
  EXPECT_EQ(recorder.RecIndex(), 0);
}

TEST_F(UIBlockingRecorderTest, RealTimerTicks) {
  // Removes the fake clock, which would stand still while the real timer runs, so that no positive
  // time could be recorded.
  Clock::Install(nullptr);
  UIBlockingRecorder recorder;
  QEventLoop loop;
  QObject::connect(&recorder, &UIBlockingRecorder::Action, &loop, &QEventLoop::quit);
  // Ends the loop if no tick arrives, so the checks below fail instead of the test hanging.
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);  // a safety net, never expected
  recorder.Start(5, 10);
  loop.exec();
  recorder.Stop();
  EXPECT_GE(recorder.RecIndex(), 1);
  // A late first tick on a loaded machine records lost intervals (-1) first; the tick itself
  // always records the positive time since the previous one.
  const auto& rec = recorder.Rec();
  EXPECT_TRUE(std::any_of(rec.begin(), rec.end(), [](double v) { return v > 0; }));
}

}  // namespace
