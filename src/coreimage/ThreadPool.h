#pragma once
// The process-wide pool of std::threads that renders tiles. Its default width is the environment
// variable ORVEL_FX_THREADS when it holds a positive number, else the machine's hardware threads;
// a render may ask for another width, and the pool grows to it (up to 64 threads).
//
// Run is safe on any thread, several at once: the calling thread works on its own job as well,
// so a job always progresses even while every worker is busy with another caller's job. A job
// never reads global mutable state; its results depend only on the work function.
#include "tasks/TaskOutcome.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fx {

class ThreadPool {
 public:
  static ThreadPool& Shared();
  // ORVEL_FX_THREADS, else the hardware threads (at least 1).
  static int DefaultWidth();

  ~ThreadPool();

  // Calls work(i) for every i in 0..count-1 on at most width threads (the caller counts as one)
  // and returns when all calls are done: Done, or the first outcome of a call that was not done
  // (a failure with its text and file, a cancel), after which the calls not yet started are
  // skipped. A failure crosses threads only as that value, made on the thread that met it: an
  // exception a call lets out is caught on its own thread and becomes TaskOutcome::Failed there,
  // so that no exception object outlives the worker that threw it.
  [[nodiscard]] TaskOutcome RunEach(int count, int width, const std::function<TaskOutcome(int)>& work);
  // RunEach for work that fails by throwing: the first failure is thrown here anew, as a
  // RuntimeException with its text, after the other calls have finished.
  void Run(int count, int width, const std::function<void(int)>& work);

 private:
  struct Job;
  ThreadPool() = default;
  void Grow(int workers);
  void WorkerLoop();
  static void Work(Job& job);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Job>> jobs_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace fx
