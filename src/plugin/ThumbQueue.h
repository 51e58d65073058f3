#pragma once
// The plug-in's own dispatch queue: a pool of threads (hardware concurrency, at least 2) that
// runs jobs first in first out. Jobs run on the pool's threads only; Stop() drops what is still
// queued, stops the decodes of the jobs that run (DecodeStop: they end at their next row) and
// joins the threads, so no job runs after it returns.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class ThumbQueue {
 public:
  using Job = std::function<void()>;

  ThumbQueue() = default;
  ~ThumbQueue();
  ThumbQueue(const ThumbQueue&) = delete;
  ThumbQueue& operator=(const ThumbQueue&) = delete;

  // Queues a job, starting the threads on first use; false (job dropped) once stopped.
  bool Submit(Job job);
  // True from Stop() until Restart().
  bool Stopping() const;
  // Drops queued jobs, waits for running ones and joins the threads. Not from a pool thread.
  void Stop();
  // Accepts jobs again after Stop().
  void Restart();

 private:
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;              // guarded by mutex_
  std::vector<std::thread> threads_;  // guarded by mutex_
  bool stopping_ = false;             // guarded by mutex_
  std::atomic<bool> stopDecodes_{false};  // the pool threads' stop flag
};
