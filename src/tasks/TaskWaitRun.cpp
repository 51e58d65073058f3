#include "tasks/TaskWaitRun.h"

#include "core/ErrMng.h"
#include "core/Numbers.h"
#include "tasks/TCall.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

void TaskWaitRun::TimerDeleter::operator()(QTimer* timer) const {
  // The object may go away inside the timer's own timeout; the timer is freed from the event
  // loop instead, after it has been stopped and disconnected.
  timer->stop();
  timer->disconnect();
  timer->deleteLater();
}

std::shared_ptr<TaskWaitRun> TaskWaitRun::Create(double seconds, std::shared_ptr<Task> task,
                                                 std::shared_ptr<TaskMng> taskMng) {
  std::shared_ptr<TaskWaitRun> delay(new TaskWaitRun(seconds, std::move(task), std::move(taskMng)));
  delay->Lock = delay;
  delay->timer_->start();
  return delay;
}

std::shared_ptr<TaskWaitRun> TaskWaitRun::Create(double seconds, std::shared_ptr<MivoCallback> callback) {
  return Create(seconds, MakeTask<TCall>(std::move(callback), QString()), nullptr);
}

TaskWaitRun::TaskWaitRun(double seconds, std::shared_ptr<Task> task, std::shared_ptr<TaskMng> taskMng)
    : timer_(new QTimer), TM(std::move(taskMng)), T(std::move(task)) {
  // Qt timers take a non-negative int; a negative delay fires at once.
  const int period = std::max(0, Numbers::ToInt32(std::trunc(1000.0 * seconds)));
  timer_->setInterval(period);
  timer_->setSingleShot(true);
  QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { Action(); });
}

TaskWaitRun::~TaskWaitRun() = default;

int TaskWaitRun::Period() const { return timer_->interval(); }

void TaskWaitRun::Stop() {
  if (!isEnableToStop_) return;
  timer_->stop();
  // Kept to the end: dropping the self-reference may free this object.
  std::shared_ptr<TaskWaitRun> self = Lock;
  Release();
}

void TaskWaitRun::Action() {
  // Keeps the object alive until the handler is done, whatever Fire releases.
  std::shared_ptr<TaskWaitRun> self = Lock;
  ErrMng::Guarded([this] { Fire(); });
}

void TaskWaitRun::Fire() {
  // Lets go of the task, the manager and itself on every path, before an exception leaves.
  struct ReleaseOnExit {
    TaskWaitRun* owner;
    ~ReleaseOnExit() { owner->Release(); }
  } releaseOnExit{this};
  if (!T) return;
  isEnableToStop_ = false;
  std::shared_ptr<Task> task = T;
  if (std::shared_ptr<TaskMng> taskMng = TM)
    taskMng->AddTask(std::move(task));
  else
    task->Run(Variant());
}

void TaskWaitRun::Release() {
  T = nullptr;
  TM = nullptr;
  Lock = nullptr;
}
