#include "tasks/TaskList.h"

void TaskList::AddTasks(const std::vector<std::shared_ptr<Task>>& tasks) {
  std::lock_guard lock(mutex_);
  for (const std::shared_ptr<Task>& task : tasks) AddTask_NoSignal(task);
  UpdateLength();
}

void TaskList::AddTask(std::shared_ptr<Task> task) {
  std::lock_guard lock(mutex_);
  AddTask_NoSignal(std::move(task));
  UpdateLength();
}

void TaskList::AddTask_NoSignal(std::shared_ptr<Task> task) {
  if (!task) return;
  // Scanned from the end: a task no more urgent than the last one costs one comparison.
  const int priority = task->TaskPriority();
  auto position = items_.end();
  while (position != items_.begin() && (*std::prev(position))->TaskPriority() < priority) --position;
  items_.insert(position, std::move(task));
}
