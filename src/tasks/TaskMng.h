#pragma once
// Runs background work: a priority queue of tasks served by a pool of worker threads.
//
// So far the manager only keeps the queue: AddTask puts a task in it, and nothing takes tasks
// out yet (the worker pool, its timer and the progress window are still to be built).
#include "tasks/TaskList.h"

#include <cstdint>
#include <memory>

class TaskMng {
 public:
  // threadCount workers (at least 1) at the given thread priority (5 is normal).
  explicit TaskMng(int threadCount = 1, int priority = 5);
  TaskMng(const TaskMng&) = delete;
  TaskMng& operator=(const TaskMng&) = delete;
  virtual ~TaskMng();

  // Posts one task; null is ignored. Any thread.
  void AddTask(std::shared_ptr<Task> task);
  // The number of tasks waiting (running tasks not counted).
  int64_t TaskCount() const;

 protected:
  std::shared_ptr<TaskList> Tasks;
  int ThreadCount = 1;
  int Priority = 5;
};
