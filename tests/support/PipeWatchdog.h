#pragma once
// Keeps a test from hanging where the code it runs would wait in the open or the read of a pipe
// that nobody writes to: once the deadline has passed, the watchdog plays the pipe's writer again
// and again until it goes, so that every open returns and every read finds the pipe's end, and
// Fired() says the test waited (the test then fails instead of hanging the run).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace TestSupport {

class PipeWatchdog {
 public:
  explicit PipeWatchdog(std::filesystem::path pipe, std::chrono::seconds deadline = std::chrono::seconds(60))
      : pipe_(std::move(pipe)), thread_([this, deadline] { Watch(deadline); }) {}
  ~PipeWatchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
    thread_.join();
  }
  PipeWatchdog(const PipeWatchdog&) = delete;
  PipeWatchdog& operator=(const PipeWatchdog&) = delete;

  bool Fired() const { return fired_.load(); }

 private:
  void Watch(std::chrono::seconds deadline) {
    std::unique_lock lock(mutex_);
    if (ended_.wait_for(lock, deadline, [this] { return done_; })) return;
    fired_.store(true);
    while (!done_) {
      // Opened for writing only while a reader waits (or reads); closed at once, it ends them.
      const int fd = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
      ended_.wait_for(lock, std::chrono::milliseconds(10), [this] { return done_; });
    }
  }

  const std::filesystem::path pipe_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

}  // namespace TestSupport
