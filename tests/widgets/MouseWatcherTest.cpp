/*
 * Checks a watcher that polls the mouse until a named condition holds, then runs a callback once,
 * or runs another one when a deadline passes first. Tests script the buttons and the pointer,
 * advance the fake clock and call Action as the timer would. Firing, timing out and cancelling
 * turn the timer mode to Off, after which further calls do nothing. The watcher keeps itself alive
 * until then, so several tests hold it only by weak pointer.
 */
#include "WidgetsTestSupport.h"
#include "widgets/MouseWatcher.h"

#include <QCoreApplication>

namespace {

using namespace WidgetsTest;

class MouseWatcherTest : public TimedTest {
 protected:
  std::shared_ptr<MouseWatcher> Watch(const QString& type, int64_t timeoutMs = -1, int periodMs = 50) {
    return MouseWatcher::Create(type, Count(fired_), timeoutMs, Count(timedOut_), periodMs);
  }
  static MouseWatcher::Call Count(std::shared_ptr<Counter> counter) {
    // The callback shares ownership of the counter, since a watcher that holds itself could
    // outlast the fixture. The count rises before onFired runs, so it is right even if that hook
    // does more work.
    return [counter = std::move(counter)] {
      ++counter->fired;
      if (counter->onFired) counter->onFired();
    };
  }
  // One period passes, then the timer ticks.
  void Tick(MouseWatcher& watcher) {
    clock_->Advance(50 * kMs);
    watcher.Action();
  }

  std::shared_ptr<Counter> fired_ = std::make_shared<Counter>();
  std::shared_ptr<Counter> timedOut_ = std::make_shared<Counter>();
};

TEST_F(MouseWatcherTest, ButtonWaitsFireOnTheFirstTickTheButtonFits) {
  const struct {
    const char* type;
    bool down;
  } cases[] = {{"mouseup", false}, {"MouseUp", false}, {"MOUSEDOWN", true}, {"mousedown", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    fired_->fired = 0;
    // Begins with the opposite of the awaited state, so the first tick must not fire.
    input_->buttons = c.down ? Qt::NoButton : Qt::LeftButton;
    auto watcher = Watch(c.type);
    EXPECT_EQ(watcher->Mode(), TimerMode::Multiple);
    EXPECT_EQ(watcher->Period(), 50);
    Tick(*watcher);
    EXPECT_EQ(fired_->fired, 0);
    // Only the primary button counts.
    input_->buttons = c.down ? Qt::RightButton : Qt::LeftButton | Qt::RightButton;
    Tick(*watcher);
    EXPECT_EQ(fired_->fired, 0);
    // For the mouseup rows the right button stays down here: the left one being up is enough.
    input_->buttons = c.down ? Qt::LeftButton : Qt::RightButton;
    Tick(*watcher);
    EXPECT_EQ(fired_->fired, 1);
    EXPECT_EQ(watcher->Mode(), TimerMode::Off);
    Tick(*watcher);
    EXPECT_EQ(fired_->fired, 1);
  }
  EXPECT_EQ(timedOut_->fired, 0);
}

TEST_F(MouseWatcherTest, MouseStopFiresAfterAPeriodWithoutMovement) {
  // The position at creation is the first one compared against, so a pointer that stays put fires
  // on the very first tick.
  input_->MoveTo(10, 10);
  auto still = Watch("mousestop");
  Tick(*still);
  EXPECT_EQ(fired_->fired, 1);

  auto moving = Watch("MouseStop");
  input_->MoveTo(11, 10);
  Tick(*moving);
  input_->MoveTo(11, 12);
  Tick(*moving);
  EXPECT_EQ(fired_->fired, 1);
  Tick(*moving);  // no movement since the last tick
  EXPECT_EQ(fired_->fired, 2);
}

TEST_F(MouseWatcherTest, MousePressNeedsTheButtonHeldPastTheMinimum) {
  auto watcher = Watch("mousepress");
  input_->Press();
  // The count starts at the first tick that sees the button down, not at the press itself, and the
  // minimum has to be exceeded.
  Tick(*watcher);  // starts the count
  clock_->Advance(750 * kMs);
  watcher->Action();  // exactly 750 ms: not yet
  EXPECT_EQ(fired_->fired, 0);

  input_->Release();
  Tick(*watcher);  // a release restarts the count
  input_->Press();
  Tick(*watcher);
  // Only 700 ms since the count restarted; without the restart it would be 1550 ms and would fire.
  clock_->Advance(700 * kMs);
  watcher->Action();
  EXPECT_EQ(fired_->fired, 0);
  clock_->Advance(50 * kMs + 1);
  watcher->Action();
  EXPECT_EQ(fired_->fired, 1);

  auto quick = Watch("mousepress");
  quick->MinPressMilisec = 100;
  // The button is still held from above. The first tick starts the count, the next two reach 50
  // and 100 ms, and the fourth, at 150 ms, fires.
  Tick(*quick);
  Tick(*quick);
  Tick(*quick);  // exactly 100 ms
  EXPECT_EQ(fired_->fired, 1);
  Tick(*quick);
  EXPECT_EQ(fired_->fired, 2);
}

TEST_F(MouseWatcherTest, TimeOutRunsOnTheFirstTickAfterTheDeadline) {
  input_->Press();
  auto watcher = Watch("mouseup", 100);
  clock_->Advance(100 * kMs);
  watcher->Action();  // at the deadline: not past it
  EXPECT_EQ(timedOut_->fired, 0);
  clock_->Advance(1);
  watcher->Action();
  EXPECT_EQ(timedOut_->fired, 1);
  EXPECT_EQ(watcher->Mode(), TimerMode::Off);
  input_->Release();
  Tick(*watcher);
  EXPECT_EQ(fired_->fired, 0);
  EXPECT_EQ(timedOut_->fired, 1);

  // Condition and deadline on one tick: only the callback.
  auto both = Watch("mouseup", 100);
  clock_->Advance(200 * kMs);
  both->Action();
  EXPECT_EQ(fired_->fired, 1);
  EXPECT_EQ(timedOut_->fired, 1);

  // A watcher without callbacks just stops.
  auto silent = MouseWatcher::Create("mousedown", nullptr, 10, nullptr, 50);
  Tick(*silent);
  EXPECT_EQ(silent->Mode(), TimerMode::Off);
}

TEST_F(MouseWatcherTest, NoTimeOutAndUnknownTypesRunUntilCancelled) {
  input_->Press();
  auto zero = Watch("mouseup", 0);
  auto none = Watch("mouseup", -1);
  auto unknown = Watch("mousewheel", -1);
  // A whole day passes, showing that a timeout of 0 means no deadline, just as -1 does.
  clock_->Advance(int64_t(24) * 3600 * 1000 * kMs);
  for (auto* watcher : {zero.get(), none.get(), unknown.get()}) watcher->Action();
  input_->Release();
  unknown->Action();
  EXPECT_EQ(fired_->fired, 0);
  EXPECT_EQ(timedOut_->fired, 0);
  EXPECT_EQ(unknown->Mode(), TimerMode::Multiple);

  std::weak_ptr<MouseWatcher> watch = unknown;
  unknown->Cancel();
  EXPECT_EQ(unknown->Mode(), TimerMode::Off);
  unknown.reset();
  EXPECT_TRUE(watch.expired());

  // Cancelled before its condition holds: nothing ever runs.
  zero->Cancel();
  zero->Action();
  EXPECT_EQ(fired_->fired, 0);
  none->Cancel();  // it holds itself until cancelled
}

TEST_F(MouseWatcherTest, DroppedWatcherStillFiresAndIsThenReleased) {
  input_->Press();
  std::weak_ptr<MouseWatcher> watch = Watch("mouseup", 1000);
  ASSERT_FALSE(watch.expired());  // it holds itself
  // The locked pointer lives only for this statement, so the check after it sees whether the
  // watcher still holds itself.
  if (auto watcher = watch.lock()) Tick(*watcher);
  EXPECT_FALSE(watch.expired());
  input_->Release();
  if (auto watcher = watch.lock()) Tick(*watcher);
  EXPECT_EQ(fired_->fired, 1);
  EXPECT_TRUE(watch.expired());

  // A callback that cancels the watcher or creates another one is harmless.
  std::weak_ptr<MouseWatcher> inner;
  // Runs inside the watcher's own Action, so cancelling must not destroy it before that call is
  // done. The new watcher waits for a press that does not come.
  fired_->onFired = [&] {
    if (auto self = watch.lock()) self->Cancel();
    if (!inner.lock()) inner = Watch("mousedown");
  };
  watch = Watch("mouseup");
  if (auto watcher = watch.lock()) Tick(*watcher);
  EXPECT_EQ(fired_->fired, 2);
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(inner.expired());
  if (auto watcher = inner.lock()) watcher->Cancel();
  EXPECT_TRUE(inner.expired());
}

TEST_F(MouseWatcherTest, ItsOwnTimerDrivesItToTheEnd) {
  // Nobody calls Action here, so the one firing must come from the timer. The loop stops as soon
  // as the watcher frees itself, and its limit of 100 passes lets a failure end instead of
  // hanging.
  std::weak_ptr<MouseWatcher> watch = Watch("mouseup", -1, 0);
  // A zero-period timer is due at every pass of the event loop: no waiting involved.
  for (int pass = 0; pass < 100 && !watch.expired(); ++pass)
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  EXPECT_EQ(fired_->fired, 1);
  EXPECT_TRUE(watch.expired());
}

}  // namespace
