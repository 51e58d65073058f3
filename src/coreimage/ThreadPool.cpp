#include "coreimage/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace fx {

namespace {
constexpr int kMaxWidth = 64;
}

struct ThreadPool::Job {
  // A copy held by the job: a worker that reaches the job reads nothing of the caller's stack.
  std::function<TaskOutcome(int)> work;
  int count = 0;
  std::atomic<int> next{0};
  // Workers still allowed to join (the width less the caller).
  std::atomic<int> helpers{0};
  std::mutex mutex;
  std::condition_variable finished;
  int running = 0;  // threads inside Work, under mutex
  TaskOutcome failure;  // the first call not done, under mutex
  std::atomic<bool> failed{false};
};

ThreadPool& ThreadPool::Shared() {
  static ThreadPool pool;
  return pool;
}

int ThreadPool::DefaultWidth() {
  if (const char* env = std::getenv("ORVEL_FX_THREADS")) {
    const int n = std::atoi(env);
    if (n > 0) return std::min(n, kMaxWidth);
  }
  return std::clamp(int(std::thread::hardware_concurrency()), 1, kMaxWidth);
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void ThreadPool::Grow(int workers) {
  // Under mutex_.
  while (int(threads_.size()) < std::min(workers, kMaxWidth - 1)) threads_.emplace_back([this] { WorkerLoop(); });
}

void ThreadPool::Work(Job& job) {
  {
    std::lock_guard lock(job.mutex);
    ++job.running;
  }
  for (;;) {
    const int i = job.next.fetch_add(1);
    if (i >= job.count || job.failed.load()) break;
    TaskOutcome outcome;
    try {
      outcome = job.work(i);
    } catch (...) {
      // Read here, on the thread that threw: the exception ends with this block.
      outcome = TaskOutcome::Failed(std::current_exception());
    }
    if (outcome.IsDone()) continue;
    std::lock_guard lock(job.mutex);
    if (!job.failed.exchange(true)) job.failure = std::move(outcome);
  }
  std::lock_guard lock(job.mutex);
  if (--job.running == 0) job.finished.notify_all();
}

void ThreadPool::WorkerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    std::shared_ptr<Job> job = jobs_.front();
    if (job->helpers.fetch_sub(1) <= 1 || job->next.load() >= job->count) jobs_.pop_front();
    if (job->helpers.load() < 0) continue;
    lock.unlock();
    Work(*job);
    lock.lock();
  }
}

void ThreadPool::Run(int count, int width, const std::function<void(int)>& work) {
  const TaskOutcome outcome = RunEach(count, width, [work](int i) {
    work(i);
    return TaskOutcome::Done();
  });
  if (!outcome.IsDone()) throw RuntimeException(outcome.reason);
}

TaskOutcome ThreadPool::RunEach(int count, int width, const std::function<TaskOutcome(int)>& work) {
  if (count <= 0) return TaskOutcome::Done();
  auto job = std::make_shared<Job>();
  job->work = work;
  job->count = count;
  const int helpers = std::min(std::clamp(width, 1, kMaxWidth), count) - 1;
  job->helpers = helpers;
  if (helpers > 0) {
    {
      std::lock_guard lock(mutex_);
      Grow(helpers);
      jobs_.push_back(job);
    }
    for (int i = 0; i < helpers; ++i) wake_.notify_one();
  }
  Work(*job);
  {
    std::unique_lock lock(job->mutex);
    job->finished.wait(lock, [&] { return job->running == 0; });
  }
  if (helpers > 0) {
    // Workers that never joined must not find the job after it is gone.
    std::lock_guard lock(mutex_);
    std::erase(jobs_, job);
  }
  std::lock_guard lock(job->mutex);
  return job->failure;
}

}  // namespace fx
