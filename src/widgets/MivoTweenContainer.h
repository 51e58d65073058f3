#pragma once
// A repeating timer that owns tweens and advances all of them on every tick. It hands out one
// tween per target and property (TweenFor), can drop tweens once they have finished, stops
// itself on a tick on which no tween runs, and tells its owner after every tick (OnUpdate),
// typically so that the owner repaints. An owner starts a tween and then calls Start.
//
// Main thread only. Ticks run through the error guard, so no exception reaches the event loop.
#include "widgets/MivoTween.h"
#include "widgets/TimerMode.h"
#include "widgets/TweenTargetRef.h"

#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

class MivoCallback;

class MivoTweenContainer {
 public:
  // Off, with the given period in milliseconds; nothing runs until Start.
  explicit MivoTweenContainer(int periodMs);
  MivoTweenContainer(const MivoTweenContainer&) = delete;
  MivoTweenContainer& operator=(const MivoTweenContainer&) = delete;

  // The timer's tick: Update, Stop when nothing runs (StopAfterFinishAll), then OnUpdate on
  // every tick, the last one included. The timer calls it; tests call it directly.
  void Action();

  int64_t Count() const { return static_cast<int64_t>(TwDic.size()); }
  // Adding a held tween keeps one entry.
  void Add(const std::shared_ptr<MivoTween>& tween);
  // Removing a tween that is not held does nothing.
  void Remove(const std::shared_ptr<MivoTween>& tween);
  // Advances every held tween once; true when one of them still runs. Walks a snapshot, so
  // tweens removed meanwhile (also from an OnEnd) are safe.
  bool Update();
  // The held tween of that target and property (name in any letter case), else a new one with
  // DefaultDuration and DefaultTweenType, added and not started. The tween's construction
  // errors (no target, no such property) reach the caller and add nothing.
  std::shared_ptr<MivoTween> TweenFor(const TweenTargetRef& target, const QString& propName);

  // Starts repeating with the period; on a running timer it does nothing (the period stays).
  void Start(int periodMs);
  // Switches the timer off; logged on every call.
  void Stop();
  // Change held tweens only, not the defaults for new ones.
  void SetAllDuration(int64_t durationMiliSec);
  void SetAllTweenType(int64_t tweenType);

  TimerMode Mode() const;
  int Period() const { return timer_.interval(); }

  bool RemovedFinished = false;
  bool StopAfterFinishAll = true;
  int64_t DefaultDuration = 500;
  int64_t DefaultTweenType = MivoTween::Linear;
  // Run with raise-on-failure false after every tick.
  std::shared_ptr<MivoCallback> OnUpdate;

 private:
  // Insertion-ordered set of the held tweens (compared by identity).
  std::vector<std::shared_ptr<MivoTween>> TwDic;
  QTimer timer_;
};
