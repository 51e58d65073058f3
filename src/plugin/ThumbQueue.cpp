/*
 * Runs queued jobs on a pool of threads and can give up one job or all of them. Submit appends an
 * entry and wakes a thread; Run moves the entry's job out, notes its key and stop flag in running_
 * and calls the job without the lock held. Cancel and Stop reach a running job through that flag
 * alone. One mutex guards the whole state, and after Stop a Restart is needed before Submit
 * accepts jobs again.
 */
#include "ThumbQueue.h"

#include "core/DecodeStop.h"

#include <algorithm>

ThumbQueue::~ThumbQueue() { Stop(); }

bool ThumbQueue::Submit(Job job, int64_t key) {
  {
    std::lock_guard lock(mutex_);
    // Tested under the same lock that starts the threads, so Stop cannot swap threads_ out in
    // between and leave a thread unjoined.
    if (stopping_) return false;
    if (threads_.empty()) {
      const unsigned count = std::max(2u, std::thread::hardware_concurrency());
      for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Run(); });
    }
    jobs_.push_back(Entry{std::move(job), key});
  }
  wake_.notify_one();
  return true;
}

void ThumbQueue::Cancel(int64_t key) {
  if (key == kNoKey) return;
  Job dropped;  // destroyed outside the lock
  std::lock_guard lock(mutex_);
  const auto queued = std::find_if(jobs_.begin(), jobs_.end(), [&](const Entry& e) { return e.key == key; });
  if (queued != jobs_.end()) {
    dropped = std::move(queued->job);
    jobs_.erase(queued);
    return;
  }
  for (const Entry& entry : running_)
    if (entry.key == key) entry.stop->store(true);
}

bool ThumbQueue::Stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void ThumbQueue::Stop() {
  std::vector<std::thread> threads;
  std::deque<Entry> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (const Entry& entry : running_) entry.stop->store(true);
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
}

void ThumbQueue::Run() {
  for (;;) {
    Job job;
    std::shared_ptr<std::atomic<bool>> stop;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      Entry& next = jobs_.front();
      job = std::move(next.job);
      stop = next.stop;
      // next refers into jobs_, so it is read before pop_front. The stop flag identifies this
      // entry later, since keys may repeat.
      running_.push_back(Entry{nullptr, next.key, stop});
      jobs_.pop_front();
    }
    try {
      const DecodeStop::Scope stoppable(*stop);
      job();
    } catch (...) {
      // A failed job has no one to tell; the queue goes on with the next.
    }
    std::lock_guard lock(mutex_);
    running_.erase(std::find_if(running_.begin(), running_.end(), [&](const Entry& e) { return e.stop == stop; }));
  }
}
