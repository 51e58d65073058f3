// The task queue against its bare baseline: a batch of 1000 equal-priority tasks added, then
// drained one by one, against the same through a std::deque behind one std::mutex.
#include "tasks/Task.h"
#include "tasks/TaskList.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <mutex>
#include <vector>

namespace {

constexpr int kTasks = 1000;

// Made once, before the timed loop, and added again in every iteration. That works because each
// drain runs until the queue is empty. The equal priority leaves no task to be sorted ahead of
// another.
std::vector<std::shared_ptr<Task>> Batch() {
  std::vector<std::shared_ptr<Task>> tasks;
  for (int i = 0; i < kTasks; ++i) {
    auto task = MakeTask<Task>();
    task->SetTaskPriority(4);
    tasks.push_back(task);
  }
  return tasks;
}

void BM_TaskListAddTasksThenDrain(benchmark::State& state) {
  const auto tasks = Batch();
  TaskList queue;
  for (auto _ : state) {
    queue.AddTasks(tasks);
    while (std::shared_ptr<Task> task = queue.NextTask()) benchmark::DoNotOptimize(task.get());
  }
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_TaskListAddTasksThenDrain);

void BM_BareDequeThenDrain(benchmark::State& state) {
  const auto tasks = Batch();
  std::mutex mutex;
  std::deque<std::shared_ptr<Task>> queue;
  for (auto _ : state) {
    {
      // One lock covers the whole batch, while the drain below locks once per task and once more
      // to find the queue empty: 1 + 1000 + 1 = 1002 locks an iteration.
      std::lock_guard lock(mutex);
      for (const auto& task : tasks) queue.push_back(task);
    }
    for (;;) {
      std::shared_ptr<Task> task;
      {
        std::lock_guard lock(mutex);
        // Leaves the endless loop; the guard's scope ends with it, so the mutex is free for the
        // next iteration.
        if (queue.empty()) break;
        task = std::move(queue.front());
        queue.pop_front();
      }
      benchmark::DoNotOptimize(task.get());
    }
  }
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_BareDequeThenDrain);

}  // namespace

BENCHMARK_MAIN();
