#pragma once
// Runs background work: a priority queue of tasks served by a fixed pool of worker threads.
//
// The first post makes the pool and a repeating main-thread timer (AutoUpdater), starts the
// first worker and sets the earliest time for the progress window two seconds ahead. Each tick
// (first after 100 ms, then every 500 ms) starts idle workers while tasks wait, drives the
// progress window for a manager that shows one, and, once nothing waits or runs, closes the
// manager: the timer is dropped and the window closes. The next post starts the cycle again.
//
// Managers are held by std::shared_ptr: the timer keeps a busy manager alive after its owner
// let go, until it is idle.
//
// Threads: AddTask, AddTasks, CancelAllTask, the counters and GetCrTask come from any thread
// (a task may post further tasks). Update runs at every post on the poster's thread, where it
// only starts workers off the main thread; window work and closing wait for the timer's tick
// on the main thread. One lock guards the pool, the workers' current tasks, the window, the
// timer and the opening time; none is held while a task, a callback or the window runs.
#include "tasks/TaskList.h"

#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class AutoUpdater;
class TaskThread;
class WinTaskViewer;

class TaskMng : public std::enable_shared_from_this<TaskMng> {
 public:
  // threadCount workers (at least 1) at the given thread priority (5 is normal; 4 yields to
  // the user interface).
  explicit TaskMng(int threadCount = 1, int priority = 5);
  TaskMng(const TaskMng&) = delete;
  TaskMng& operator=(const TaskMng&) = delete;
  // Cancels everything, logs, and waits for running workers (a worker destroying its own
  // manager is detached instead).
  virtual ~TaskMng();

  // The application's shared background manager: one worker at priority 5 that shows the
  // progress window; made on first use, the same for every caller.
  static std::shared_ptr<TaskMng> BackGround();

  // Posts one task; null is ignored. The manager must be held by std::shared_ptr.
  void AddTask(std::shared_ptr<Task> task);
  // Posts a batch under one hold of the queue's lock; an empty batch is ignored, a batch whose
  // first task is null throws NilObjectException before anything is queued (null tasks later
  // in the batch are skipped).
  void AddTasks(const std::vector<std::shared_ptr<Task>>& tasks);
  // Cancels every waiting task (each is finished with code 2 and its finish callback runs; none
  // runs) and asks every running one to cancel, but those keepRunning (when given) answers true
  // for: they go on as if nothing had been asked.
  void CancelAllTask(const std::function<bool(const Task&)>& keepRunning = {});
  // Main thread, for a manager kept until the application object goes: drops the waiting
  // tasks, asks the running ones to cancel, waits for the workers to end and closes the
  // manager. A busy manager is otherwise kept by its own timer (see above), so letting go of it
  // would leave its workers running while the process tears down. Blocks until the running
  // tasks return; a task that waits for the main thread must not be running.
  void Shutdown();
  // Main thread: Shutdown for every manager alive. The application's quit runs it; so does the
  // application object's end (a test binary's), for managers nobody shut down: a busy manager's
  // timer holds it, so without this its workers, tasks and timer would outlive the program.
  // Every progress window goes with them at once, also one still fading out: no event loop
  // runs afterwards to end its fade and delete it.
  // With waitMicros (the quit's), the wait is bounded on the program's clock: a worker still
  // running once waitMicros have passed (stuck reading a disk that does not answer) is abandoned
  // (TaskThread::Abandon) and left to the process's end; one whose task has begun what it cannot
  // take back (Task::CommitRun, a write) is given kBegunWriteGraceMicros more, then abandoned as
  // well. Each abandoned task that wrote or that the user sees (Task::Visible) is told on standard
  // error and in the log by its name and state (what it was writing is left as it was: writes
  // land by a rename, and their temporaries are swept by a later write there). Gives the number
  // abandoned.
  static int64_t ShutdownAll(std::optional<int64_t> waitMicros = std::nullopt);
  // How much longer than the quit's wait a write that has begun is waited for.
  static constexpr int64_t kBegunWriteGraceMicros = 4'000'000;
  // The workers abandoned so far in this process. Any thread.
  static int64_t AbandonedCount();
  // Starts idle workers while tasks wait; on the main thread also drives the progress window
  // and closes the idle manager. Failures are dropped.
  void Update();

  // The tasks the workers hold now, in pool order, workers without one skipped.
  std::vector<std::shared_ptr<Task>> GetCrTask() const;
  // Workers started whose loop has not returned.
  int64_t RunningThreadCount() const;
  // True while a task waits or a worker runs.
  bool IsRunning() const;
  // The number of tasks waiting (running tasks not counted).
  int64_t TaskCount() const;

  // Whether this manager may open the progress window; set after construction.
  std::atomic<bool> ShouldShowTaskViewer{false};
  // This manager's number in its log lines (the first manager made is 1).
  const int64_t ThreadID;

 protected:
  // Main thread: opens, refreshes or closes the progress window.
  void UpdateViewer();

  std::shared_ptr<TaskList> Tasks;
  const int ThreadCount;
  const int Priority;

  // Guards the members below and each worker's current task.
  const std::shared_ptr<std::mutex> poolMutex_;
  std::vector<std::shared_ptr<TaskThread>> ThreadPool;
  std::shared_ptr<AutoUpdater> TimerUD;
  QPointer<WinTaskViewer> Viewer;
  int64_t TaskViewerOpenTimeMicsec = 0;

 private:
  // Caller holds the lock: makes the pool and the timer when missing.
  void Init();
  // Caller holds the lock.
  int64_t RunningThreadCount_Locked() const;
  std::vector<std::shared_ptr<Task>> GetCrTask_Locked() const;
  // Caller holds the lock: marks idle workers started while the waiting tasks are at least as
  // many as the running workers, adding them to toLaunch (launched once the lock is released);
  // gives the number running.
  int64_t StartIdleWorkers_Locked(std::vector<std::shared_ptr<TaskThread>>& toLaunch);
  void Posted(const QString& firstTaskName);
  // Main thread: shuts the idle manager down.
  void Close();
  // For a bounded ShutdownAll: whether a worker of this manager is still to be waited for. Once
  // late, the workers running a task that has not committed are abandoned, and once writesLate
  // those running a committed one too (counted in abandoned).
  bool WaitOrAbandon(bool late, bool writesLate, int64_t& abandoned);

  static std::atomic<int64_t> InstanseCount;
};
