#pragma once
// Runs a task as a command posts it: on a task manager of its own, whose worker runs it and
// which then tells the user of its failures (through DialogService: install ScriptedDialogs to
// read them). Main thread; runs events until the task has finished and the manager is idle.
// Header-only: a test binary that includes it links the task engine anyway.
#include "support/TestSupport.h"
#include "tasks/Task.h"
#include "tasks/TaskMng.h"

#include <memory>

namespace TestSupport {

inline bool RunPosted(const std::shared_ptr<Task>& task) {
  const auto manager = std::make_shared<TaskMng>();
  manager->AddTask(task);
  return PumpUntil([&] { return task->IsFinished() && !manager->IsRunning(); });
}

}  // namespace TestSupport
