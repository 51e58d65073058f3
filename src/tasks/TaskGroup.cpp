#include "tasks/TaskGroup.h"

#include <algorithm>

void TaskGroup::Open() { tNum_.store(1); }

std::shared_ptr<Task> TaskGroup::CurrentMember() const {
  std::lock_guard lock(listMutex_);
  return tList_.empty() ? nullptr : tList_.front();
}

std::vector<std::shared_ptr<Task>> TaskGroup::Members() const {
  std::lock_guard lock(listMutex_);
  return {tList_.begin(), tList_.end()};
}

void TaskGroup::AddTaskToGroup(std::shared_ptr<Task> task) {
  if (!task) return;
  {
    std::lock_guard lock(listMutex_);
    if (isRunning_.load()) return;
    tList_.push_back(task);
  }
  // A member that commits its run commits the group: the members after it run to the end.
  task->group_ = std::static_pointer_cast<TaskGroup>(weak_from_this().lock());
  SetTaskPriority(std::max(TaskPriority(), task->TaskPriority()));
  if (task->Visible()) tCount_.fetch_add(1);
}

Variant TaskGroup::RunTask(const Variant& param) {
  {
    std::lock_guard lock(listMutex_);
    isRunning_.store(true);
  }
  tNum_.store(0);
  groupTaskName_ = TaskName();
  Variant value = param;
  bool stopped = false;
  std::vector<std::shared_ptr<Task>> ran;
  while (std::shared_ptr<Task> member = CurrentMember()) {
    // A cancel that the member before refused (it had committed) stops the members after it.
    if (IsCanceled()) {
      stopped = true;
      break;
    }
    if (member->Visible()) {
      tNum_.fetch_add(1);
      SetTaskName(groupTaskName_ + QLatin1Char(':') + member->TaskName());
    }
    value = member->Run(value);
    if (member->HasError() && !TakeOverFailure(*member)) {
      stopped = true;
      break;
    }
    ran.push_back(member);
    std::lock_guard lock(listMutex_);
    if (!tList_.empty() && tList_.front() == member) tList_.pop_front();
  }
  // Told and logged under the group's own name, not the last member's.
  SetTaskName(groupTaskName_);
  if (stopped) {
    // Members of one piece of work: what the earlier ones left for the later ones goes. A batch
    // of independent files keeps what its finished members did.
    if (!goesOn_.load())
      for (auto it = ran.rbegin(); it != ran.rend(); ++it) (*it)->TakeBack();
    return Variant();
  }
  isRunning_.store(false);
  return value;
}

bool TaskGroup::CommitForMember() {
  // A batch of independent files may still stop before its next file.
  if (goesOn_.load()) return !IsCanceled();
  return CommitRun();
}

bool TaskGroup::TakeOverFailure(const Task& member) {
  const TaskOutcome outcome = member.Outcome();
  // The member's files and reasons become the group's, in its words, also those it met before
  // a cancel.
  for (TaskOutcome& failure : member.Failures()) {
    if (failure.path.isEmpty()) failure.path = fileOfMembers_;
    AddFailure(std::move(failure));
  }
  // A member cancelled by the user, or by the group's own cancel, ends the group cancelled.
  if (outcome.IsCancelled()) {
    SetOutcome(TaskOutcome::Cancelled());
    return false;
  }
  if (!outcome.IsDone() && !outcome.IsFailed()) SetOutcome(outcome);
  return goesOn_.load();
}

void TaskGroup::Finish() {
  {
    std::lock_guard lock(listMutex_);
    tList_.clear();
  }
  Task::Finish();
}

bool TaskGroup::TaskStopped() {
  std::shared_ptr<Task> member = CurrentMember();
  return member ? member->ReqStop() : false;
}

void TaskGroup::TaskCanceled() {
  if (std::shared_ptr<Task> member = CurrentMember()) member->ReqCancel();
}

int TaskGroup::GetProgress() {
  if (!isRunning_.load()) return 0;
  std::shared_ptr<Task> member = CurrentMember();
  if (!member) return 100;
  const int p = member->GetProgress();
  const int count = tCount_.load();
  // Members that are all invisible give no share to compute: the member's own progress then.
  if (count == 0) return p;
  const double share = double(p) / count + double(tNum_.load() - 1) / count * 100.0;
  return static_cast<int>(share);  // truncated toward zero
}

QString TaskGroup::GetStates() {
  std::shared_ptr<Task> member = CurrentMember();
  return member ? member->GetStates() : QString();
}

QImage TaskGroup::GetIcon() {
  std::shared_ptr<Task> member = CurrentMember();
  return member ? member->GetIcon() : Task::GetIcon();
}
