#pragma once
// A task that runs its members one after another on its own thread, handing each member's
// result to the next. A member that fails gives the group its failures (files and reasons) or
// its outcome; then the group stops, the members after it never run and the members before it
// take back what they left for the later ones (Task::TakeBack), unless it goes on after failures
// (SetGoesOnAfterFailure: a batch whose members are independent files, which does every file it
// can, and keeps what the members it finished did). A cancelled member ends the group cancelled;
// once a member has committed its run (Task::CommitRun) the group takes no cancel either, and
// its later members run, so that the job ends done or failed as the disk says (a group that goes
// on after failures is a batch of independent files: it is not committed by a member, and a
// cancel that member refused stops the batch before its next file). While a member runs, the
// group shows that member's state and icon and its name reads "<group name>:<member name>"; its
// own name comes back when the run ends.
//
// Members are added before the run; the progress window reads the current member from the main
// thread meanwhile, so the member list has its own lock.
#include "tasks/Task.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class TaskGroup : public Task {
 public:
  QString FullTypeName() const override { return QStringLiteral("TaskGroup"); }

  // Appends a member and raises the group's priority to the member's when that is higher.
  // Ignored for null and once the group runs.
  void AddTaskToGroup(std::shared_ptr<Task> task);

  // 0 before the run and after a successful run; 100 once the members are gone after a failure;
  // otherwise the share of the visible members done, truncated.
  int GetProgress() override;
  // The current member's, "" with none.
  QString GetStates() override;
  // The current member's; the blank icon with none.
  QImage GetIcon() override;

  // Whether a member's failure lets the next member run (false at first). Before the run.
  void SetGoesOnAfterFailure(bool goesOn) { goesOn_.store(goesOn); }
  // The file the members work on, as the user knows it: a member's failure that names no file
  // names this one. Before the run.
  void SetFileOfMembers(QString path) { fileOfMembers_ = std::move(path); }

  // The members still to run, in order (all of them before the run).
  std::vector<std::shared_ptr<Task>> Members() const;

  // From the start of the run; false again only when every member succeeded.
  bool IsRunning() const { return isRunning_.load(); }

 protected:
  // The group's own handlers; subclasses cannot take them over.
  void Open() final;
  bool TaskStopped() final;
  void TaskCanceled() final;
  Variant RunTask(const Variant& param) final;

  // Drops the members left, then finishes as any task.
  void Finish() override;

 private:
  std::shared_ptr<Task> CurrentMember() const;
  // A member commits its run (Task::CommitRun): the group commits with it, unless its members
  // are independent files, which only answers whether the group was cancelled.
  friend class Task;
  bool CommitForMember();
  // Takes over a member that ended failed or cancelled; true when the next member runs.
  bool TakeOverFailure(const Task& member);

  mutable std::mutex listMutex_;  // guards tList_ and the check of isRunning_ against additions
  std::deque<std::shared_ptr<Task>> tList_;  // members still to run; the front one is current
  QString groupTaskName_;                    // touched by the running thread only
  QString fileOfMembers_;                    // set before the run, read by the running thread
  std::atomic<int> tCount_{0};               // visible members added
  std::atomic<int> tNum_{1};                 // ordinal of the visible member running
  std::atomic<bool> isRunning_{false};
  std::atomic<bool> goesOn_{false};
};
