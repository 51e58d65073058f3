#pragma once
// A task manager's queue: tasks in the order workers take them, highest TaskPriority first and
// first in, first out among equal priorities. Null tasks are never stored. Any thread.
#include "core/BlockingList.h"
#include "tasks/Task.h"

#include <memory>
#include <vector>

class TaskList : public BlockingList<Task> {
 public:
  // Removes and gives back the first task; null when the queue is empty.
  std::shared_ptr<Task> NextTask() { return Shift(); }
  // Inserts each task in array order under one hold of the lock; null tasks are skipped.
  void AddTasks(const std::vector<std::shared_ptr<Task>>& tasks);
  // Inserts one task behind every queued task of the same or a higher priority; null does
  // nothing.
  void AddTask(std::shared_ptr<Task> task);

 private:
  // The insertion itself; the caller holds the lock.
  void AddTask_NoSignal(std::shared_ptr<Task> task);
};
