#include "tasks/Task.h"

#include "core/DictionaryServices.h"
#include "core/ErrMng.h"
#include "core/LogMng.h"
#include "core/MPicMng.h"
#include "core/MainThread.h"
#include "messages/MC.h"
#include "tasks/MainThreadCallbackExecutor.h"
#include "tasks/TaskGroup.h"

#include <algorithm>

Task::Task() : taskInfo_(MC::Waiting_r()) {}

Task::~Task() = default;

void Task::Log(const QString& message) const {
  // The sender is built only when the row is kept: every task logs twice per run.
  if (!LogMng::LogMng_ShouldShowLog.load(std::memory_order_relaxed)) {
    LogMng::CheckBreak(message);
    return;
  }
  LogMng::AddToLog(QStringLiteral("Task:") + TaskName(), message);
}

QString Task::TaskName() const {
  std::lock_guard lock(mutex_);
  return taskName_;
}

void Task::SetTaskName(const QString& name) {
  std::lock_guard lock(mutex_);
  taskName_ = name;
}

QString Task::TaskInfo() const {
  std::lock_guard lock(mutex_);
  return taskInfo_;
}

void Task::SetTaskInfo(const QString& text) {
  std::lock_guard lock(mutex_);
  taskInfo_ = text;
}

Variant Task::ResultOfTask() const {
  std::lock_guard lock(mutex_);
  return resultOfTask_;
}

std::shared_ptr<MivoCallback> Task::OnFinish() const {
  std::lock_guard lock(mutex_);
  return onFinish_;
}

void Task::SetOnFinish(std::shared_ptr<MivoCallback> callback) {
  std::lock_guard lock(mutex_);
  onFinish_ = std::move(callback);
  onFinishCall_ = nullptr;
  hasOnFinish_.store(true);
}

void Task::SetOnFinish(std::function<void()> call) {
  std::lock_guard lock(mutex_);
  onFinish_ = nullptr;
  onFinishCall_ = std::move(call);
  hasOnFinish_.store(true);
}

Variant Task::Run(const Variant& param) {
  Log(QStringLiteral("Run"));
  Variant result = RunTask(param);
  {
    std::lock_guard lock(mutex_);
    resultOfTask_ = result;
  }
  Finish();
  // Only Run sets the result, so this is what ResultOfTask gives, without taking the lock again.
  return result;
}

template <class Change>
bool Task::ChangeState(Change change) {
  State before = state_.load();
  for (;;) {
    State after = before;
    if (!change(after)) return false;
    if (state_.compare_exchange_weak(before, after)) return true;
  }
}

bool Task::CommitRun() {
  // The group first: its cancel, once taken, reaches this member, and a committed group takes none.
  if (const std::shared_ptr<TaskGroup> group = group_.lock(); group && !group->CommitForMember()) return false;
  return ChangeState([](State& s) {
    if (s.canceled) return false;
    s.committed = true;
    return true;
  });
}

void Task::SetOutcome(TaskOutcome outcome) {
  int code = kNoError;
  switch (outcome.kind) {
    case TaskOutcome::Kind::Done: code = kNoError; break;
    case TaskOutcome::Kind::Cancelled: code = kCanceled; break;
    case TaskOutcome::Kind::NoInput: code = kNoInput; break;
    case TaskOutcome::Kind::Locked: code = kLocked; break;
    case TaskOutcome::Kind::Failed: code = kFailed; break;
  }
  {
    std::lock_guard lock(mutex_);
    outcome_ = std::move(outcome);
    // Files the job could not do keep it failed.
    if (code == kNoError && !failures_.empty()) code = kFailed;
  }
  const bool cancelled = code == kCanceled;
  // Failed is marked by Finish, from the number.
  ChangeState([code, cancelled](State& s) {
    s.errorCode = code;
    if (cancelled) s.canceled = s.failed = true;
    return true;
  });
}

void Task::SetThrown(const std::exception_ptr& e) {
  {
    std::lock_guard lock(mutex_);
    outcome_ = TaskOutcome::Failed(e);
  }
  ChangeState([](State& s) {
    s.errorCode = kThrown;
    s.failed = true;
    return true;
  });
}

void Task::AddFailure(TaskOutcome failure) {
  {
    std::lock_guard lock(mutex_);
    failures_.push_back(std::move(failure));
  }
  // A job that did some files ends failed all the same: not every file was done.
  ChangeState([](State& s) {
    if (s.errorCode == kNoError) s.errorCode = kFailed;
    return true;
  });
}

TaskOutcome Task::Outcome() const {
  if (state_.load().canceled) return TaskOutcome::Cancelled();
  std::lock_guard lock(mutex_);
  if (!outcome_.IsDone()) return outcome_;
  if (!failures_.empty()) return failures_.front();
  return TaskOutcome::Done();
}

std::vector<TaskOutcome> Task::Failures() const {
  // A cancelled job still names what failed before the cancel.
  std::lock_guard lock(mutex_);
  std::vector<TaskOutcome> failures = failures_;
  if (outcome_.IsFailed() && std::find(failures.begin(), failures.end(), outcome_) == failures.end()) failures.push_back(outcome_);
  return failures;
}

void Task::Finish() {
  int code = kNoError;
  // Finished before the callback is posted, so that the callback, running on another thread,
  // always sees a finished task. The code read here is the one the finish decided on: a cancel
  // either came before (code 2) or comes too late to change it.
  ChangeState([&code](State& s) {
    code = s.errorCode;
    if (code != kNoError) s.failed = true;
    s.finished = true;
    return true;
  });
  if (hasOnFinish_.load()) {
    std::shared_ptr<MivoCallback> callback;
    std::function<void()> call;
    {
      std::lock_guard lock(mutex_);
      callback = onFinish_;
      call = onFinishCall_;
    }
    if (callback) MainThreadCallbackExecutor::Execute(std::move(callback));
    if (call) MainThread::Post([call = std::move(call)] { ErrMng::Guarded(call); });
  }
  // The usual line is a literal: a finishing task allocates nothing for it.
  Log(code == kNoError ? QStringLiteral("Finished:ErrCode=0") : QStringLiteral("Finished:ErrCode=") + QString::number(code));
}

void Task::ReqCancel() {
  const bool accepted = ChangeState([](State& s) {
    if (s.finished || s.committed) return false;
    s.canceled = true;
    s.failed = true;
    s.errorCode = kCanceled;
    return true;
  });
  // Finished already, or writing what it cannot take back: its outcome stands.
  if (!accepted) return;
  Log(QStringLiteral("Accept to cancellation request.wait for stop."));
  TaskCanceled();
}

void Task::CancelUnrun() {
  if (IsFinished()) return;
  ReqCancel();
  Finish();
}

bool Task::ReqStop() {
  const bool agreed = TaskStopped();
  Log(agreed ? QStringLiteral("Cancellation request is accepted. wait for stop ...")
             : QStringLiteral("Cancellation request is rejected by task."));
  return agreed;
}

int Task::GetProgress() { return Progress(); }

QString Task::GetStates() { return TaskInfo(); }

QImage Task::GetIcon() { return MPicMng::NewMPicture(32, 32, 32, 1, 1); }

QByteArray Task::Archive() { return DictionaryServices::Dictionary_Description(ArchiveTask()); }

void Task::InitWithArchive(const QByteArray& archive) {
  InitTaskWithArchive(DictionaryServices::Dictionary_InitDictWithArchive(archive));
}

std::shared_ptr<Task> Task::Copy() {
  // Through the archive format: the reader makes a new object of the registered class (its
  // Open runs) and hands it this task's archive.
  auto holder = Dictionary::Create();
  holder->SetValue(Variant(int64_t{0}), Variant(shared_from_this()));
  std::shared_ptr<Dictionary> read =
      DictionaryServices::Dictionary_InitDictWithArchive(DictionaryServices::Dictionary_Description(holder));
  if (!read || !read->HasKey(Variant(int64_t{0}))) return nullptr;
  return read->Value(Variant(int64_t{0})).ToObjectAs<Task>();
}
