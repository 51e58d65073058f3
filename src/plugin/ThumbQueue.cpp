#include "ThumbQueue.h"

#include "core/DecodeStop.h"

#include <algorithm>

ThumbQueue::~ThumbQueue() { Stop(); }

bool ThumbQueue::Submit(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    if (threads_.empty()) {
      const unsigned count = std::max(2u, std::thread::hardware_concurrency());
      for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Run(); });
    }
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

bool ThumbQueue::Stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void ThumbQueue::Stop() {
  std::vector<std::thread> threads;
  std::deque<Job> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    stopDecodes_.store(true);
    dropped.swap(jobs_);
    threads.swap(threads_);
  }
  wake_.notify_all();
  for (std::thread& t : threads) t.join();
  // Dropped jobs are destroyed here, outside the lock.
}

void ThumbQueue::Restart() {
  std::lock_guard lock(mutex_);
  stopping_ = false;
  stopDecodes_.store(false);
}

void ThumbQueue::Run() {
  const DecodeStop::Scope stoppable(stopDecodes_);
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      job();
    } catch (...) {
      // A failed job has no one to tell; the queue goes on with the next.
    }
  }
}
