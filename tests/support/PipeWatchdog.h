#pragma once
// Keeps a test from hanging where the code it runs would wait in the open or the read of a pipe
// that nobody writes to: once the deadline has passed, the watchdog plays the pipe's writer again
// and again until it goes, so that every open returns and every read finds the pipe's end, and
// Fired() says the test waited (the test then fails instead of hanging the run). Fired() also
// finds a thread left waiting in such an open when the test itself did not wait.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <string>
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
    // A thread still waiting (the test failed) is let go, or the run would hang at its end.
    for (int round = 0; round < 1000 && AThreadWaitsForAWriter(); ++round) {
      const int fd = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
      std::this_thread::yield();
    }
  }
  PipeWatchdog(const PipeWatchdog&) = delete;
  PipeWatchdog& operator=(const PipeWatchdog&) = delete;

  // The deadline passed, or a thread of this process waits in the open of a pipe for a writer
  // now (a worker the test does not wait for).
  bool Fired() const { return fired_.load() || AThreadWaitsForAWriter(); }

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

  static bool AThreadWaitsForAWriter() {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
      std::ifstream wchan(task.path() / "wchan");
      std::string where;
      if (std::getline(wchan, where) && where == "wait_for_partner") return true;
    }
    return false;
  }

  const std::filesystem::path pipe_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

}  // namespace TestSupport
