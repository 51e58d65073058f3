#include "WidgetsTestSupport.h"
#include "core/LogMng.h"
#include "widgets/MivoTweenContainer.h"

#include <QCoreApplication>

namespace {

using namespace WidgetsTest;

class MivoTweenContainerTest : public TimedTest {
 protected:
  void SetUp() override {
    LogMng::DiscardPending();
    LogMng::LogMng_ShouldShowLog = true;
  }
  void TearDown() override {
    LogMng::LogMng_ShouldShowLog = false;
    LogMng::DiscardPending();
  }

  // The container's log rows since the last call, as "sender message".
  static QStringList TakeLog() {
    QStringList rows;
    for (const LogMng::LogEntry& row : LogMng::TakePending()) rows << row.Sender + " " + row.Msg;
    return rows;
  }

  MivoTweenContainer container_{25};
  std::shared_ptr<Slide> slide_ = std::make_shared<Slide>();
  std::shared_ptr<Counter> updates_ = std::make_shared<Counter>();
};

TEST_F(MivoTweenContainerTest, StartKeepsARunningTimerAndStopAlwaysLogs) {
  EXPECT_EQ(container_.Mode(), TimerMode::Off);
  EXPECT_EQ(container_.Period(), 25);
  container_.Start(50);
  EXPECT_EQ(container_.Mode(), TimerMode::Multiple);
  EXPECT_EQ(container_.Period(), 50);
  container_.Start(10);
  EXPECT_EQ(container_.Period(), 50);
  EXPECT_EQ(TakeLog(), QStringList({"MivoTWC Start"}));

  container_.Stop();
  container_.Stop();
  EXPECT_EQ(container_.Mode(), TimerMode::Off);
  EXPECT_EQ(TakeLog(), QStringList({"MivoTWC Stop", "MivoTWC Stop"}));
  container_.Start(10);
  EXPECT_EQ(container_.Period(), 10);
  EXPECT_EQ(TakeLog(), QStringList({"MivoTWC Start"}));
}

TEST_F(MivoTweenContainerTest, EmptyContainerStopsAtItsFirstTickAndStillReports) {
  container_.OnUpdate = FiredCallback(updates_);
  container_.Start(50);
  container_.Action();
  EXPECT_EQ(container_.Mode(), TimerMode::Off);
  EXPECT_EQ(updates_->fired, 1);
  EXPECT_FALSE(container_.Update());

  // Without StopAfterFinishAll an idle container keeps ticking.
  container_.StopAfterFinishAll = false;
  container_.Start(50);
  container_.Action();
  EXPECT_EQ(container_.Mode(), TimerMode::Multiple);
  EXPECT_EQ(updates_->fired, 2);
}

TEST_F(MivoTweenContainerTest, TimerRunsOnlyWhileATweenRuns) {
  container_.DefaultDuration = 100;
  std::vector<int64_t> seen;  // the value the owner sees after each tick
  updates_->onFired = [&] { seen.push_back(slide_->physicalLeft); };
  container_.OnUpdate = FiredCallback(updates_);
  container_.TweenFor(slide_, "PhysicalLeft")->StartTween(0, 100, 0);
  container_.Start(50);
  for (int tick = 0; tick < 2; ++tick) {
    clock_->Advance(50 * kMs);
    container_.Action();
  }
  EXPECT_EQ(seen, (std::vector<int64_t>{50, 100}));  // the last tick reports too
  EXPECT_EQ(container_.Mode(), TimerMode::Off);  // stopped on the tick that ended the tween
  EXPECT_EQ(TakeLog(), QStringList({"MivoTWC Start", "MivoTWC Stop"}));
}

TEST_F(MivoTweenContainerTest, FinishedTweensStayUnlessRemovedFinished) {
  container_.DefaultDuration = 100;
  container_.DefaultTweenType = MivoTween::EaseOut;
  auto tween = container_.TweenFor(slide_, "PhysicalLeft");
  EXPECT_EQ(tween->DurationMiliSec, 100);
  EXPECT_EQ(tween->TweenType, MivoTween::EaseOut);
  EXPECT_FALSE(tween->IsRunning());
  EXPECT_EQ(container_.TweenFor(slide_, "PHYSICALLEFT"), tween);
  tween->StartTween(10);
  clock_->Advance(100 * kMs);
  EXPECT_FALSE(container_.Update());
  EXPECT_EQ(container_.Count(), 1);
  EXPECT_EQ(container_.TweenFor(slide_, "physicalLeft"), tween);

  // Another property or another object gets a tween of its own.
  auto other = std::make_shared<Slide>();
  EXPECT_NE(container_.TweenFor(slide_, "Time"), tween);
  EXPECT_NE(container_.TweenFor(other, "PhysicalLeft"), tween);
  EXPECT_EQ(container_.Count(), 3);

  // Under RemovedFinished every tween not running after its update goes, started or not.
  container_.RemovedFinished = true;
  auto running = container_.TweenFor(slide_, "Time");
  running->StartTween(5);
  EXPECT_TRUE(container_.Update());
  EXPECT_EQ(container_.Count(), 1);
  EXPECT_EQ(container_.TweenFor(slide_, "time"), running);
}

TEST_F(MivoTweenContainerTest, AddRemoveAndGoneTargets) {
  auto tween = container_.TweenFor(slide_, "Time");
  container_.Add(tween);
  EXPECT_EQ(container_.Count(), 1);
  container_.Remove(std::make_shared<MivoTween>(slide_, "Time"));  // not held
  EXPECT_EQ(container_.Count(), 1);

  // Construction errors reach the caller and add nothing.
  EXPECT_THROW(container_.TweenFor(slide_, "Nope"), KeyNotFoundException);
  EXPECT_THROW(container_.TweenFor(nullptr, "Time"), NilObjectException);
  EXPECT_EQ(container_.Count(), 1);

  // A tween whose target has gone matches nothing any more, and stays held.
  slide_.reset();
  auto fresh = std::make_shared<Slide>();
  EXPECT_NE(container_.TweenFor(fresh, "Time"), tween);
  EXPECT_EQ(container_.Count(), 2);
  container_.Remove(tween);
  EXPECT_EQ(container_.Count(), 1);
}

TEST_F(MivoTweenContainerTest, SetAllChangesHeldTweensOnly) {
  auto first = container_.TweenFor(slide_, "Time");
  auto second = container_.TweenFor(slide_, "PhysicalLeft");
  container_.SetAllDuration(40);
  container_.SetAllTweenType(MivoTween::EaseIn);
  EXPECT_EQ(first->DurationMiliSec, 40);
  EXPECT_EQ(second->TweenType, MivoTween::EaseIn);
  EXPECT_EQ(container_.DefaultDuration, 500);
  EXPECT_EQ(container_.DefaultTweenType, MivoTween::Linear);
  auto later = container_.TweenFor(std::make_shared<Slide>(), "Time");
  EXPECT_EQ(later->DurationMiliSec, 500);
  EXPECT_EQ(later->TweenType, MivoTween::Linear);
}

TEST_F(MivoTweenContainerTest, OnEndMayRemoveTweensDuringUpdate) {
  container_.DefaultDuration = 100;
  container_.RemovedFinished = true;
  auto first = container_.TweenFor(slide_, "Time");
  auto second = container_.TweenFor(slide_, "PhysicalLeft");
  std::weak_ptr<MivoTween> watchFirst = first, watchSecond = second;
  // The first tween's end removes both; the second is still advanced in this walk.
  auto ends = std::make_shared<Counter>();
  ends->onFired = [&] {
    container_.Remove(watchFirst.lock());
    container_.Remove(watchSecond.lock());
  };
  first->OnEnd = FiredCallback(ends);
  first->StartTween(0, 1, 50);
  second->StartTween(0, 100, 0);
  first.reset();
  second.reset();
  clock_->Advance(50 * kMs);
  EXPECT_TRUE(container_.Update());
  EXPECT_EQ(ends->fired, 1);
  EXPECT_EQ(slide_->time, 1);
  EXPECT_EQ(slide_->physicalLeft, 50);
  EXPECT_EQ(container_.Count(), 0);
  EXPECT_TRUE(watchFirst.expired());
  EXPECT_TRUE(watchSecond.expired());
}

TEST_F(MivoTweenContainerTest, ItsOwnTimerTicksUntilNothingRuns) {
  LogMng::LogMng_ShouldShowLog = false;  // the event loop would open the log window for the rows
  container_.DefaultDuration = 100;
  // Time moves on only when the owner hears of a tick.
  updates_->onFired = [this] { clock_->Advance(40 * kMs); };
  container_.OnUpdate = FiredCallback(updates_);
  container_.TweenFor(slide_, "Time")->StartTween(0, 1, 0);
  container_.Start(0);  // due at every pass of the event loop: no waiting involved
  for (int pass = 0; pass < 100 && container_.Mode() != TimerMode::Off; ++pass)
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  EXPECT_EQ(container_.Mode(), TimerMode::Off);
  EXPECT_EQ(updates_->fired, 4);  // at 0, 40, 80 and 120 ms
  EXPECT_EQ(slide_->time, 1);
}

}  // namespace
