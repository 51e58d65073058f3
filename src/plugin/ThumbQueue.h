#pragma once
// The plug-in's own dispatch queue: a pool of threads (hardware concurrency, at least 2) that
// runs jobs first in first out. Jobs run on the pool's threads only; each runs under a stop flag
// of its own (DecodeStop), which Cancel raises for the one job and Stop for every job. Stop()
// drops what is still queued, stops the decodes of the jobs that run (they end at their next
// row) and joins the threads, so no job runs after it returns. Any thread but the pool's.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ThumbQueue {
 public:
  using Job = std::function<void()>;
  // The key of a job that no Cancel names.
  static constexpr int64_t kNoKey = -1;

  ThumbQueue() = default;
  ~ThumbQueue();
  ThumbQueue(const ThumbQueue&) = delete;
  ThumbQueue& operator=(const ThumbQueue&) = delete;

  // Queues a job under key (the request it serves), starting the threads on first use; false
  // (job dropped) once stopped.
  bool Submit(Job job, int64_t key = kNoKey);
  // Nobody wants the job of key any more: dropped unrun while it is queued, its decode stopped
  // while it runs (the job then ends as a stopped decode ends: with no picture). Nothing when no
  // job has the key.
  void Cancel(int64_t key);
  // True from Stop() until Restart().
  bool Stopping() const;
  // Drops queued jobs, waits for running ones and joins the threads. Not from a pool thread.
  void Stop();
  // Accepts jobs again after Stop().
  void Restart();

 private:
  struct Entry {
    Job job;
    int64_t key = kNoKey;
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  };
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Entry> jobs_;              // guarded by mutex_
  std::vector<Entry> running_;          // guarded by mutex_; their jobs left with the threads
  std::vector<std::thread> threads_;    // guarded by mutex_
  bool stopping_ = false;               // guarded by mutex_
};
