#pragma once
// Runs a task once after a delay: when the delay has passed it posts the task to a task
// manager, or, without one, runs it right there on the main thread. A pending delay can be
// stopped. The object keeps itself alive until it has fired or been stopped, so a caller may
// keep it (to stop it later) or drop it at once.
//
// Main thread only: it is made, stopped and fires there. An exception from posting or running
// the task goes to the unhandled-exception path once the object has let go of everything.
#include "core/MivoCallback.h"
#include "tasks/Task.h"
#include "tasks/TaskMng.h"

#include <memory>

class QTimer;

class TaskWaitRun : public std::enable_shared_from_this<TaskWaitRun> {
 public:
  // The delay counts from this call; seconds become whole milliseconds, truncated toward zero.
  // With no manager, the task runs on the main thread.
  static std::shared_ptr<TaskWaitRun> Create(double seconds, std::shared_ptr<Task> task,
                                             std::shared_ptr<TaskMng> taskMng);
  // The callback, wrapped in a call task with an empty name, runs on the main thread.
  static std::shared_ptr<TaskWaitRun> Create(double seconds, std::shared_ptr<MivoCallback> callback);

  TaskWaitRun(const TaskWaitRun&) = delete;
  TaskWaitRun& operator=(const TaskWaitRun&) = delete;
  ~TaskWaitRun();

  // Cancels a pending delay: nothing will be posted or run. Once the delay has fired it does
  // nothing (a posted task stays queued); calling it again is harmless.
  void Stop();

  // The timer's period in milliseconds.
  int Period() const;
  // Whether Stop may still cancel: false from the moment the delay fires.
  bool IsEnableToStop() const { return isEnableToStop_; }

 private:
  struct TimerDeleter {
    void operator()(QTimer* timer) const;
  };

  TaskWaitRun(double seconds, std::shared_ptr<Task> task, std::shared_ptr<TaskMng> taskMng);
  void Action();
  void Fire();
  void Release();

  std::unique_ptr<QTimer, TimerDeleter> timer_;
  std::shared_ptr<TaskMng> TM;
  std::shared_ptr<Task> T;
  std::shared_ptr<TaskWaitRun> Lock;  // itself, while the delay is pending
  bool isEnableToStop_ = true;
};
