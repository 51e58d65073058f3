// 10,000 empty tasks through one AddTasks on 1 and on 8 workers, timed until every task has
// been released on the main thread, against a plain pool of std::threads draining a mutex and
// condition-variable queue of the same number of empty jobs. A last row shows what starting the
// workers' threads costs by itself.
#include "tasks/Task.h"
#include "tasks/TaskMng.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kTasks = 10000;

QCoreApplication* EnsureApplication() {
  static int argc = 1;
  static char name[] = "bench_taskmng";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return app;
}

std::atomic<int> g_released{0};
QEventLoop* g_loop = nullptr;

// Released on the main thread; the last one ends the main thread's wait.
class EmptyTask : public Task {
 public:
  ~EmptyTask() override {
    if (++g_released == kTasks && g_loop) g_loop->quit();
  }
};

void BM_TaskMngAddTasks(benchmark::State& state) {
  EnsureApplication();
  const int workers = int(state.range(0));
  auto manager = std::make_shared<TaskMng>(workers, 5);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::shared_ptr<Task>> batch;
    batch.reserve(kTasks);
    for (int i = 0; i < kTasks; ++i) batch.push_back(MakeTask<EmptyTask>());
    g_released = 0;
    state.ResumeTiming();

    // The main thread sleeps in its event loop, as in the application, and wakes for the
    // disposal calls.
    QEventLoop loop;
    g_loop = &loop;
    manager->AddTasks(batch);
    batch.clear();  // the manager holds them now
    if (g_released.load() < kTasks) loop.exec();
    g_loop = nullptr;
  }
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_TaskMngAddTasks)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: workers block on a condition variable and pop jobs until the queue is empty.
void BM_PlainThreadPool(benchmark::State& state) {
  const int workers = int(state.range(0));
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> queue;
  bool stopping = false;
  std::atomic<int> done{0};
  std::vector<std::thread> pool;
  for (int i = 0; i < workers; ++i)
    pool.emplace_back([&] {
      for (;;) {
        std::function<void()> job;
        {
          std::unique_lock lock(mutex);
          wake.wait(lock, [&] { return stopping || !queue.empty(); });
          if (queue.empty()) return;
          job = std::move(queue.front());
          queue.pop_front();
        }
        job();
      }
    });
  for (auto _ : state) {
    done = 0;
    {
      std::lock_guard lock(mutex);
      for (int i = 0; i < kTasks; ++i) queue.emplace_back([&done] { ++done; });
    }
    wake.notify_all();
    while (done.load() < kTasks) std::this_thread::yield();
  }
  {
    std::lock_guard lock(mutex);
    stopping = true;
  }
  wake.notify_all();
  for (auto& thread : pool) thread.join();
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_PlainThreadPool)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Not a yardstick: what starting and joining that many empty std::threads costs here. The
// manager's workers end when the queue is empty and are started anew for the next batch, so
// every run of BM_TaskMngAddTasks pays this once, while the plain pool's threads outlive the
// measured loop.
void BM_StdThreadStartJoin(benchmark::State& state) {
  const int workers = int(state.range(0));
  for (auto _ : state) {
    std::vector<std::thread> pool;
    pool.reserve(workers);
    for (int i = 0; i < workers; ++i) pool.emplace_back([] {});
    for (auto& thread : pool) thread.join();
  }
}
BENCHMARK(BM_StdThreadStartJoin)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
