#pragma once
// A task manager's repeating main-thread timer: its first tick comes 100 ms after the start,
// then one every 500 ms; each tick calls the manager's Update. It holds its manager strongly,
// so a manager with work in hand outlives its owner until it drops the timer when idle.
#include <memory>

class QTimer;
class TaskMng;

class AutoUpdater : public std::enable_shared_from_this<AutoUpdater> {
 public:
  explicit AutoUpdater(std::shared_ptr<TaskMng> parent);
  AutoUpdater(const AutoUpdater&) = delete;
  AutoUpdater& operator=(const AutoUpdater&) = delete;
  ~AutoUpdater();

  // Any thread: starts the timer at once on the main thread, through a queued call elsewhere
  // (the call does nothing when the updater has gone by then).
  void Start();
  // Main thread: stops the timer.
  void Stop();
  // Main thread: the period in milliseconds; -1 before the timer exists.
  int Interval() const;
  // Main thread: whether the timer runs.
  bool IsActive() const;

 private:
  struct TimerDeleter {
    void operator()(QTimer* timer) const;
  };
  void StartOnMainThread();
  void Action();

  std::shared_ptr<TaskMng> ParentTaskMng;
  std::unique_ptr<QTimer, TimerDeleter> timer_;  // made on the main thread
};
