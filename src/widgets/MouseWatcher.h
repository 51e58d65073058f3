#pragma once
// A fire-and-forget poller of the global pointer. A control that wants to know when something
// happens to the mouse outside its own events creates one with a wait type and a callback and
// may let it go: the watcher keeps itself alive (SelfLocker), checks the pointer on every tick
// of its timer, runs Callback once when the condition holds, or TimeoutCallback once when the
// deadline passes first, and then stops for good and releases itself.
//
// Wait types, in any letter case: "mousedown", "mouseup", "mousepress" (the button held on
// consecutive ticks for more than MinPressMilisec), "mousestop" (the pointer did not move during
// one period). Any other text never holds: such a watcher without time-out runs until Cancel.
//
// The pointer comes from InputState and the time from Clock. Main thread only.
#include "core/Coordinates.h"
#include "widgets/TimerMode.h"

#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class MouseWatcher : public std::enable_shared_from_this<MouseWatcher> {
 public:
  // A callback to run once; empty runs nothing. It guards its own target's lifetime.
  using Call = std::function<void()>;

  // Starts watching at once, polling every periodMs. A time-out of 0 or less means none.
  // Either callback may be empty. Callers that may cancel keep the pointer; others may drop it.
  static std::shared_ptr<MouseWatcher> Create(const QString& waitType, Call callback, int64_t timeoutMs,
                                              Call timeoutCallback, int periodMs);
  MouseWatcher(const MouseWatcher&) = delete;
  MouseWatcher& operator=(const MouseWatcher&) = delete;

  // Stops without running either callback.
  void Cancel();

  // The timer's tick; the timer calls it, tests call it directly. Does nothing once stopped.
  void Action();

  TimerMode Mode() const;
  int Period() const { return timer_.interval(); }

  int64_t MinPressMilisec = 750;

 private:
  struct Token {};

 public:
  // For Create only (std::make_shared needs a public constructor).
  MouseWatcher(Token, const QString& waitType, Call callback, int64_t timeoutMs, Call timeoutCallback,
               int periodMs);

 private:
  bool ConditionHolds(double now);
  // Stops the timer and drops the self reference; may destroy the watcher.
  void Finish();

  // Clock microseconds at which the current press was first seen; 0 = no press under way.
  double PressStartMS = 0;
  Call Callback;
  QString WaitType;
  // Absolute deadline in Clock microseconds; 0 = none.
  double TimeoutMS = 0;
  Call TimeoutCallback;
  std::shared_ptr<MouseWatcher> SelfLocker;
  Coordinates::sPoint LastPoint;
  bool running_ = false;
  QTimer timer_;
};
