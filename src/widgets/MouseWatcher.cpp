/*
 * Create builds a watcher whose constructor already starts the timer, then lets it own itself.
 * Each tick runs Action, which asks ConditionHolds about the pointer and compares the time with
 * the deadline. Finish is the common way out for a fired condition, a time-out and Cancel: it
 * stops the timer and breaks the self-ownership.
 */
#include "widgets/MouseWatcher.h"

#include "core/Clock.h"
#include "core/ErrMng.h"
#include "core/InputState.h"

namespace {

double WatchNow() { return static_cast<double>(Clock::Microseconds()); }

Coordinates::sPoint WatchedPointer() {
  const QPoint p = InputState::Current()->PointerPos();
  return {p.x(), p.y()};
}

bool IsType(const QString& waitType, const char* name) {
  return waitType.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

}  // namespace

std::shared_ptr<MouseWatcher> MouseWatcher::Create(const QString& waitType, Call callback, int64_t timeoutMs,
                                                   Call timeoutCallback, int periodMs) {
  auto watcher = std::make_shared<MouseWatcher>(Token{}, waitType, std::move(callback), timeoutMs,
                                                std::move(timeoutCallback), periodMs);
  // This has to wait until make_shared has returned, as no shared owner exists inside the
  // constructor. The cycle lasts until Finish resets it.
  watcher->SelfLocker = watcher;
  return watcher;
}

MouseWatcher::MouseWatcher(Token, const QString& waitType, Call callback, int64_t timeoutMs, Call timeoutCallback,
                           int periodMs)
    : Callback(std::move(callback)), WaitType(waitType), TimeoutCallback(std::move(timeoutCallback)) {
  // A time-out of 2000 ms puts the deadline 2,000,000 microseconds from now; a value below 1
  // leaves the 0 that means none.
  if (timeoutMs >= 1) TimeoutMS = WatchNow() + static_cast<double>(timeoutMs) * 1000;
  // Gives the first "mousestop" tick a position to compare with, so a pointer that is already at
  // rest fires on that tick.
  LastPoint = WatchedPointer();
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { ErrMng::Guarded([this] { Action(); }); });
  timer_.setInterval(periodMs);
  timer_.start();
  running_ = true;
}

void MouseWatcher::Action() {
  if (!running_) return;
  // Alive to the end of the tick, even when this tick releases the last reference.
  const std::shared_ptr<MouseWatcher> keepAlive = shared_from_this();
  const double now = WatchNow();
  const bool timedOut = TimeoutMS > 0 && now > TimeoutMS;
  const bool holds = ConditionHolds(now);
  if (!holds && !timedOut) return;
  // Stopped before the callback runs, so that nothing it does (a nested event loop included)
  // can make the watcher fire twice.
  const Call toRun = holds ? Callback : TimeoutCallback;
  Finish();
  if (toRun) toRun();
}

bool MouseWatcher::ConditionHolds(double now) {
  // This tests the button's state at the tick, not a change: a button already held fires on the
  // first tick, and a click that falls between two ticks goes unseen.
  if (IsType(WaitType, "mousedown")) return InputState::Current()->MouseDown();
  if (IsType(WaitType, "mouseup")) return !InputState::Current()->MouseDown();
  if (IsType(WaitType, "mousepress")) {
    if (!InputState::Current()->MouseDown()) {
      PressStartMS = 0;
      return false;
    }
    // Time counts from the tick that first saw the button down. With 750 ms, a press first seen at
    // 1,000,000 fires on the first tick later than 1,750,000.
    if (PressStartMS > 0) return now - PressStartMS > static_cast<double>(MinPressMilisec) * 1000;
    PressStartMS = now;
    return false;
  }
  if (IsType(WaitType, "mousestop")) {
    const Coordinates::sPoint current = WatchedPointer();
    const bool still = current == LastPoint;
    LastPoint = current;
    return still;
  }
  return false;
}

void MouseWatcher::Cancel() { Finish(); }

void MouseWatcher::Finish() {
  // A second call changes nothing, so Cancel may follow a watcher that has already fired.
  PressStartMS = 0;
  TimeoutMS = 0;
  timer_.stop();
  running_ = false;
  SelfLocker.reset();  // last: it may destroy the watcher
}

TimerMode MouseWatcher::Mode() const {
  return timer_.isActive() ? TimerMode::Multiple : TimerMode::Off;
}
