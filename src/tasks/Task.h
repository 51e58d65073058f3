#pragma once
// One unit of background work: progress, a one-line state text, an outcome, a result, a queue
// priority, whether the progress window shows it, how its failures reach the user, and a finish
// callback that runs later on the main thread. A task writes its parameters to an archive and is
// rebuilt from one, which also gives it a deep copy.
//
// Subclasses implement the protected hooks; the base bodies are the "not implemented" outcome
// (no result, refuse to stop, nothing archived). Tasks are always made with MakeTask, which
// raises Open once the whole object exists.
//
// How a run ended is a TaskOutcome, with the system's text and the file where there is one: a
// run sets it (SetOutcome), and a job over many files also lists each file it could not do
// (AddFailure) and goes on with the others. The task manager that runs a task tells the user of
// a failed or partly failed run once, under the task's name (Telling), so that a job posted
// without a thought for its failures is still heard of.
//
// Threads: Run and the hooks it raises run on the thread that calls Run (usually a worker);
// ReqCancel, ReqStop and the getters come from any thread (the progress window reads a running
// task from the main thread). Numbers are atomic, and the lifecycle (finished, canceled,
// failed, the outcome's number) is one atomic state changed by compare-and-swap, so that a
// finish and a cancel from two threads decide against each other: a cancel that arrives once the
// task has finished, or once its run has begun what it cannot take back (CommitRun), changes
// nothing. The texts, the outcome, the failures, the result and the
// finish callback sit behind one small lock and are copied out. No lock is held while a hook or
// a callback runs.
#include "core/Archivable.h"
#include "core/ClassRegistry.h"
#include "core/Dictionary.h"
#include "core/MivoCallback.h"
#include "core/Object.h"
#include "core/Variant.h"
#include "tasks/TaskOutcome.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class TaskGroup;

class Task : public Object, public LiveObjects::Counted<Task>, public Archivable, public std::enable_shared_from_this<Task> {
 public:
  // The number of each kind of outcome (ErrorCode), the same for every task; what a caller
  // reads is the outcome itself. A run that threw has kThrown.
  static constexpr int kNoError = 0;
  static constexpr int kThrown = 1;
  static constexpr int kCanceled = 2;
  static constexpr int kNoInput = 4;
  static constexpr int kLocked = 103;
  static constexpr int kFailed = 10000;

  // Who tells the user of a failed or partly failed run that a task manager ran.
  enum class Telling {
    // The manager, once, on the main thread, under the task's name (JobFailures::Tell). The
    // default: every job the user starts is heard of unless it says otherwise.
    ByManager,
    // The job itself, where it lands its result (a viewer's edit, a save that asks again).
    Itself,
    // Nobody: work the user did not ask for (previews, loading, reloads); failures are logged.
    Quiet,
  };

  // Sets the waiting state text and makes the task visible. Use MakeTask, not this directly.
  Task();
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() override;

  QString FullTypeName() const override { return QStringLiteral("Task"); }

  // Asks a task that has not finished to cancel: it marks the task canceled and failed with
  // code 2, then raises TaskCanceled. It does not interrupt RunTask; the subclass notices and
  // stops. On a finished task, or one whose run has committed (CommitRun), it does nothing: its
  // outcome stands.
  virtual void ReqCancel();
  // Asks the task whether it agrees to stop (TaskStopped); changes nothing.
  virtual bool ReqStop();
  // A task dropped before it ran: cancelled (ReqCancel) and finished, so that its finish
  // callback runs and whoever waits for it (an edit holding its picture) lets go.
  void CancelUnrun();
  // Raises RunTask with param on the calling thread, keeps its result, finishes the task and
  // gives the result back. An exception from RunTask reaches the caller at once: the task then
  // has no result and is not finished.
  virtual Variant Run(const Variant& param);

  // What the progress window shows; called on the main thread while the task runs.
  virtual int GetProgress();
  virtual QString GetStates();
  // A new blank 32 x 32 picture.
  virtual QImage GetIcon();

  // A new task of the same registered class, rebuilt from this one's archive (its Open has
  // run). Null when the class is not registered. Progress, state, error, result, finish
  // callback and cancellation are those of a new task.
  virtual std::shared_ptr<Task> Copy();
  // The archive of the dictionary ArchiveTask gives; empty without one.
  QByteArray Archive() override;
  // Reads archive as a dictionary and hands it to InitTaskWithArchive.
  void InitWithArchive(const QByteArray& archive) override;

  // Called by the run before it does what cannot be taken back (a file replaced): true, and from
  // then on no cancel is taken, so that the run ends done or failed as the disk says; false when
  // a cancel came first (the run then stops, Cancelled). A member of a group commits its group
  // with it (a conversion whose new file is written goes on to remove the old one), and fails
  // when the group was cancelled first. From the run's thread.
  bool CommitRun();
  bool IsCommitted() const { return state_.load().committed; }

  int Progress() const { return progress_.load(); }
  bool IsFinished() const { return state_.load().finished; }
  bool HasError() const { return state_.load().failed; }
  bool IsCanceled() const { return state_.load().canceled; }
  // The number of the outcome's kind (kNoError, kCanceled, kNoInput, kLocked, kFailed; kThrown
  // for a run that threw).
  int ErrorCode() const { return state_.load().errorCode; }
  // How the task ended: Cancelled once cancelled; else the outcome its run set (SetOutcome);
  // else the first file it could not do (AddFailure); else Done (also before the task has run).
  TaskOutcome Outcome() const;
  // Every failure of the run, in order: the files it could not do, then the outcome when that
  // failed and is not one of them. Empty for a run that did everything; a cancelled run keeps
  // the failures it met before the cancel.
  std::vector<TaskOutcome> Failures() const;
  // A file the job could not do, with the reason (a Failed outcome); the run goes on with the
  // others. The task then ends failed, whatever else its run set, except when cancelled. From
  // the run's threads, or before the run by the code that builds the job (a file it already
  // knows it cannot do, told with the others).
  void AddFailure(TaskOutcome failure);
  Telling HowTold() const { return telling_.load(); }
  void SetTelling(Telling telling) { telling_.store(telling); }
  // A higher value runs earlier.
  int TaskPriority() const { return taskPriority_.load(); }
  void SetTaskPriority(int priority) { taskPriority_.store(priority); }
  // Whether the progress window lists the task and may open for it.
  bool Visible() const { return visible_.load(); }
  void SetVisible(bool visible) { visible_.store(visible); }

  // The name in log senders ("Task:" + name) and in the progress window.
  QString TaskName() const;
  void SetTaskName(const QString& name);
  // The one-line state text.
  QString TaskInfo() const;
  Variant ResultOfTask() const;
  // Runs on the main thread, later, after the task finished (failed or not). A task has one
  // finish callback: setting either form replaces the other. The callable form is for a
  // target known when the code is written; it guards its own target's lifetime (a weak
  // pointer or a QPointer) and may throw (logged, dropped). The by-name form is kept for
  // callbacks read from archives.
  std::shared_ptr<MivoCallback> OnFinish() const;
  void SetOnFinish(std::shared_ptr<MivoCallback> callback);
  void SetOnFinish(std::function<void()> call);

  // Undoes what a successful run left, when the group it ran in stopped at a later member (the
  // backup of an edit that did not land). Base: nothing. On the group's thread, after the run.
  virtual void TakeBack() {}

 protected:
  // The hooks. Base bodies: nothing to do, no result, refuse to stop, nothing to archive.
  // Open runs once, right after construction; set the name, priority and parameters there.
  virtual void Open() {}
  // The work itself, on the thread that called Run.
  virtual Variant RunTask(const Variant& /*param*/) { return Variant(); }
  virtual void TaskCanceled() {}
  // True when the task agrees to stop.
  virtual bool TaskStopped() { return false; }
  // The parameters to archive; null for none.
  virtual std::shared_ptr<Dictionary> ArchiveTask() { return nullptr; }
  virtual void InitTaskWithArchive(const std::shared_ptr<Dictionary>& /*dict*/) {}

  // Marks the task finished (failed when ErrorCode is not 0) and posts OnFinish to the main
  // thread. Run calls it after RunTask.
  virtual void Finish();

  void SetProgress(int percent) { progress_.store(percent); }
  void SetTaskInfo(const QString& text);
  // Ends the run with outcome: kept for Outcome, and the number of its kind set (Done clears it;
  // Cancelled marks the task cancelled as ReqCancel does, without raising TaskCanceled).
  void SetOutcome(TaskOutcome outcome);

  void Log(const QString& message) const;

 private:
  template <class T, class... Args>
  friend std::shared_ptr<T> MakeTask(Args&&... args);
  // A worker finishes a task whose run threw (kThrown).
  friend class TaskThread;
  // A group makes itself the group its members commit with (CommitRun).
  friend class TaskGroup;
  void RaiseOpen() { Open(); }
  // The run threw: the exception is the outcome (its message), the number kThrown.
  void SetThrown(const std::exception_ptr& e);

  // The lifecycle as one value. Eight bytes without padding: compare-and-swap compares the
  // object's bytes, and the whole value stays lock-free.
  struct State {
    int32_t errorCode = kNoError;
    bool finished = false;
    bool canceled = false;
    bool failed = false;
    bool committed = false;  // the run has begun what it cannot take back
  };
  static_assert(sizeof(State) == 8);
  // Applies change to the state atomically; change answers false to leave the state as it is.
  // Gives whether the state was changed.
  // Defined and used in Task.cpp only.
  template <class Change>
  bool ChangeState(Change change);

  std::atomic<int> progress_{0};
  std::atomic<State> state_{State{}};
  std::atomic<int> taskPriority_{0};
  std::atomic<bool> visible_{true};
  std::atomic<Telling> telling_{Telling::ByManager};
  // Set once a finish callback was ever given, so that finishing a task without one takes no lock.
  std::atomic<bool> hasOnFinish_{false};
  // The group the task runs in, committed with it; set by the group before the run.
  std::weak_ptr<TaskGroup> group_;

  mutable std::mutex mutex_;  // guards the members below
  QString taskName_;
  QString taskInfo_;
  Variant resultOfTask_;
  std::shared_ptr<MivoCallback> onFinish_;
  std::function<void()> onFinishCall_;
  TaskOutcome outcome_;
  std::vector<TaskOutcome> failures_;
};

// Makes a task and raises its Open once the object is complete. The one way to make tasks.
template <class T, class... Args>
std::shared_ptr<T> MakeTask(Args&&... args) {
  std::shared_ptr<T> task = std::make_shared<T>(std::forward<Args>(args)...);
  static_cast<Task&>(*task).RaiseOpen();
  return task;
}

// The factory under which the class registry makes a task class for archives (and so for
// Copy): a task made with MakeTask, its Open already run.
template <class T>
ClassRegistry::Factory TaskFactory() {
  return [] { return std::shared_ptr<Object>(MakeTask<T>()); };
}
