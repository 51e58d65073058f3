#pragma once
// One worker of a task manager's pool: a std::thread, started on demand, that takes tasks from
// the manager's queue one at a time until the queue is empty, then ends. It never waits for
// work; the manager starts it again when tasks wait.
//
// Each task a worker runs receives the result of the task the same worker ran before it since
// it was last started. A task whose run throws is logged, gets error code 1, is finished (its
// OnFinish runs) and disposed, and the worker goes on. A task cancelled while it waited is not
// run, but finished all the same (cancelled), so that its OnFinish runs. Finished tasks are
// released on the main thread, in batches, so that what they hold is freed there.
//
// Threads: MarkStarted, IsRunning and GetCrTask are called by the manager under its pool lock (the
// lock given at construction, which also guards CrTask). The disposal list has its own lock.
// No lock is held while a task or a callback runs.
#include "core/Dictionary.h"
#include "tasks/TaskList.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TaskThread : public std::enable_shared_from_this<TaskThread> {
 public:
  // Priority on the framework's scale: below 5 lowers the worker's scheduling priority
  // (nice (5 - priority) x 2); 5 and above leave it unchanged.
  TaskThread(std::shared_ptr<TaskList> tasks, std::shared_ptr<std::mutex> poolMutex, int priority);
  TaskThread(const TaskThread&) = delete;
  TaskThread& operator=(const TaskThread&) = delete;
  // Joins a running worker; a worker destroyed on its own thread is detached instead.
  ~TaskThread();

  // The worker's number in log lines: a process-wide sequence (1, 2, ...).
  int64_t ID() const { return id_; }

  // Starting is split in two so that no thread is created under the pool lock (creating one
  // can take far longer than a task): MarkStarted, with the pool lock held, marks an idle
  // worker running and tells whether it did; the caller then calls Launch once, without the
  // pool lock, which joins the thread that ended and starts a new one.
  bool MarkStarted();
  void Launch();
  // Whether the thread has been started and its loop has not returned yet. Any thread.
  bool IsRunning() const { return running_.load(); }
  // Caller holds the pool lock. The task being taken or run; null between tasks.
  std::shared_ptr<Task> GetCrTask() const { return CrTask; }
  // Waits for the loop to end (detaches when called on the worker itself, and returns at once
  // for an abandoned worker).
  void Join();
  // Leaves a worker whose loop has not ended to the process's end (a quit that waited long
  // enough): its thread is detached and nobody waits for it again; it is never started again.
  // Its task keeps what it holds until it returns, if ever. Any thread.
  void Abandon();
  bool IsAbandoned() const { return abandoned_.load(); }

  // Queues data for the main thread, from any thread (usually a task on a worker). Delivered
  // in posting order: the data's "callback" entry, when it is a MivoCallback, is executed
  // there without raising; anything else is ignored.
  static void PostUserInterfaceUpdate(std::shared_ptr<Dictionary> data);
  // The same for an update whose target is known when the code is written: update runs on the
  // main thread in the same order as the data form (an exception is logged and dropped). It
  // guards its own target's lifetime; an empty update posts nothing.
  static void PostUserInterfaceUpdate(std::function<void()> update);

 private:
  void Run();
  // Runs the task; a run that throws is finished failed (kThrown) and the worker goes on.
  void RunOne(const std::shared_ptr<Task>& task, Variant& carried);
  // Posts the telling of a failed or partly failed run to the main thread, for a task whose
  // failures the manager tells (Task::Telling::ByManager).
  static void Tell(const Task& task);
  void TakeNext(std::shared_ptr<Task>& task);
  void Dispose(std::shared_ptr<Task> task);
  // Main thread: drops the worker's hold on every finished task collected so far.
  void ClearDisposedTasks();
  static void UserInterfaceUpdate(const std::shared_ptr<Dictionary>& data);
  QString Prefix() const;

  const int64_t id_;
  const int priority_;
  std::shared_ptr<TaskList> Tasks;
  std::shared_ptr<std::mutex> poolMutex_;
  std::shared_ptr<Task> CrTask;  // guarded by *poolMutex_
  std::atomic<bool> running_{false};
  std::atomic<bool> abandoned_{false};
  std::mutex threadMutex_;  // guards thread_ (Launch and Join)
  std::thread thread_;

  std::mutex disposeMutex_;  // guards the two members below
  std::vector<std::shared_ptr<Task>> TasksToBeDisposed;
  bool clearPosted_ = false;  // a ClearDisposedTasks call is queued and has not run yet
};
