#include "tasks/TaskMng.h"

TaskMng::TaskMng(int threadCount, int priority)
    : Tasks(std::make_shared<TaskList>()), ThreadCount(threadCount), Priority(priority) {}

TaskMng::~TaskMng() = default;

void TaskMng::AddTask(std::shared_ptr<Task> task) {
  if (!task) return;
  Tasks->AddTask(std::move(task));
}

int64_t TaskMng::TaskCount() const { return Tasks->Length(); }
