#include "tasks/TaskThread.h"

#include "core/ErrMng.h"
#include "core/LogMng.h"
#include "core/MainThread.h"
#include "core/MivoCallback.h"
#include "tasks/JobFailures.h"

#include <sys/resource.h>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

std::atomic<int64_t> g_workerSequence{0};

const QString kThreadSender = QStringLiteral("TaskThread");

// Lowers the calling thread's scheduling priority for priorities below normal (5).
void ApplyPriority(int priority) {
  if (priority >= 5) return;
  // Relative to the thread's present nice value (the program may itself run niced): raising
  // nice needs no privilege; a refusal leaves the worker at its priority.
  const auto self = static_cast<id_t>(gettid());
  errno = 0;
  int current = getpriority(PRIO_PROCESS, self);
  if (current == -1 && errno != 0) current = 0;
  setpriority(PRIO_PROCESS, self, std::min(19, current + (5 - priority) * 2));
}

}  // namespace

TaskThread::TaskThread(std::shared_ptr<TaskList> tasks, std::shared_ptr<std::mutex> poolMutex, int priority)
    : id_(++g_workerSequence), priority_(priority), Tasks(std::move(tasks)), poolMutex_(std::move(poolMutex)) {}

TaskThread::~TaskThread() { Join(); }

void TaskThread::Join() {
  std::lock_guard lock(threadMutex_);
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id())
    thread_.detach();
  else
    thread_.join();
}

void TaskThread::Abandon() {
  std::lock_guard lock(threadMutex_);
  abandoned_.store(true);
  // The thread holds this worker until its loop returns; the process's end takes it otherwise.
  if (thread_.joinable()) thread_.detach();
}

bool TaskThread::MarkStarted() { return !abandoned_.load() && !running_.exchange(true); }

void TaskThread::Launch() {
  std::lock_guard lock(threadMutex_);
  // The loop has returned: only the thread's exit is left to wait for.
  if (thread_.joinable()) thread_.join();
  try {
    // The thread keeps its worker alive until its loop has returned.
    thread_ = std::thread([self = shared_from_this()] { self->Run(); });
  } catch (...) {
    // No thread: the worker is idle again and a later post may start it.
    running_.store(false);
    throw;
  }
}

QString TaskThread::Prefix() const { return QString::number(id_) + QStringLiteral(" : "); }

void TaskThread::TakeNext(std::shared_ptr<Task>& task) {
  // Taken and published as CrTask under one hold of the pool lock, so that the manager never
  // sees a task that is neither waiting nor held by a worker.
  std::lock_guard lock(*poolMutex_);
  task = Tasks->NextTask();
  CrTask = task;
}

void TaskThread::Run() {
  ApplyPriority(priority_);
  {
    Variant carried;
    std::shared_ptr<Task> task;
    for (;;) {
      // The finished task is held here until the next one has replaced it as CrTask, so that
      // one hold of the pool lock per task does both, and no lock drops its last reference.
      std::shared_ptr<Task> finished = std::move(task);
      TakeNext(task);
      if (finished) Dispose(std::move(finished));
      if (!task) break;
      if (!task->IsCanceled())
        RunOne(task, carried);
      else if (!task->IsFinished())
        // Cancelled while it waited: it never runs, but whoever waits for it hears of its end.
        task->Finish();
    }
    LogMng::AddToLog(kThreadSender, Prefix() + QStringLiteral("finished"));
  }
  // Last: from here on the manager may start (and first join) this thread again.
  running_.store(false);
}

void TaskThread::RunOne(const std::shared_ptr<Task>& task, Variant& carried) {
  if (LogMng::LogMng_ShouldShowLog.load(std::memory_order_relaxed))
    LogMng::AddToLog(kThreadSender, Prefix() + QStringLiteral("exec task : ") + task->TaskName());
  try {
    carried = task->Run(carried);
  } catch (...) {
    ErrMng::LogError(kThreadSender, QStringLiteral("Error on thread running : threadID=") + QString::number(id_) +
                                        QStringLiteral(": ") + ErrMng::ExceptionText(std::current_exception()));
    carried = Variant();
    task->SetThrown(std::current_exception());
    try {
      task->Finish();
    } catch (...) {
      // Finishing failed too; the task is still disposed and the worker goes on.
      ErrMng::LogError(kThreadSender, QStringLiteral("Finishing the failed task failed too: ") +
                                    ErrMng::ExceptionText(std::current_exception()));
    }
  }
  Tell(*task);
}

void TaskThread::Tell(const Task& task) {
  if (task.HowTold() != Task::Telling::ByManager) return;
  std::vector<TaskOutcome> failures = task.Failures();
  if (failures.empty()) return;
  // After the finish callback, which was posted first: the job's own window has landed what it
  // could by the time the user reads what it could not.
  MainThread::Post([name = task.TaskName(), failures = std::move(failures)] {
    ErrMng::Guarded([&] { JobFailures::Tell(name, failures); });
  });
}

void TaskThread::Dispose(std::shared_ptr<Task> task) {
  bool post = false;
  {
    std::lock_guard lock(disposeMutex_);
    TasksToBeDisposed.push_back(std::move(task));
    post = !clearPosted_;
    clearPosted_ = true;
  }
  // One queued call, holding the worker, empties everything collected until it runs: while it
  // is on its way to the main thread the worker keeps adding to the same batch, so short tasks
  // wake the main thread once per batch, and the last batch is released without delay.
  if (post)
    MainThread::Post([self = shared_from_this()] { ErrMng::Guarded([&self] { self->ClearDisposedTasks(); }); });
}

void TaskThread::ClearDisposedTasks() {
  std::vector<std::shared_ptr<Task>> taken;
  {
    std::lock_guard lock(disposeMutex_);
    taken.swap(TasksToBeDisposed);
    clearPosted_ = false;
  }
  // The tasks are released here, on the main thread, with no lock held.
}

void TaskThread::PostUserInterfaceUpdate(std::shared_ptr<Dictionary> data) {
  if (!data) return;
  MainThread::Post([data = std::move(data)] { ErrMng::Guarded([&data] { UserInterfaceUpdate(data); }); });
}

void TaskThread::PostUserInterfaceUpdate(std::function<void()> update) {
  if (!update) return;
  MainThread::Post([update = std::move(update)] { ErrMng::Guarded(update); });
}

void TaskThread::UserInterfaceUpdate(const std::shared_ptr<Dictionary>& data) {
  const Variant value = data->Lookup(Variant("callback"), Variant());
  if (!value.IsObject()) return;
  std::shared_ptr<MivoCallback> callback;
  try {
    callback = value.ToObjectAs<MivoCallback>();
  } catch (...) {
    return;  // a window, not a callback
  }
  if (callback) callback->Execute(false, nullptr);
}
