#pragma once
// A FUSE mount (bindfs) of a folder whose server can be stopped, as a network or FUSE server
// that stops answering: what looks at the mount then waits in the kernel until it goes on. The
// kernel keeps nothing of the mount's answers, so every look reaches the server. Mounted() is
// false where FUSE or bindfs is missing, and WhyNot() says why.
//
// A stopped server is always let go on and unmounted when the object goes; should the test's
// process die first, the server is killed with it (a server that is gone fails every call at
// once instead of holding it), so no mount is left that hangs another program. A Watchdog fails a
// step that waits on the stopped server rather than letting it hang.
#include "support/TestSupport.h"

#include <QStandardPaths>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

class StoppableBindfs {
 public:
  StoppableBindfs(const std::filesystem::path& served, const std::filesystem::path& at) : at_(at) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      whyNot_ = "no /dev/fuse here";
      return;
    }
    const std::string bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs")).toStdString();
    if (bindfs.empty()) {
      whyNot_ = "bindfs is not installed (scripts/setup.sh installs it)";
      return;
    }
    std::filesystem::create_directories(at);
    const std::string from = served.native(), to = at.native();
    const char* argv[] = {"bindfs", "-f", "-o", "attr_timeout=0,entry_timeout=0,negative_timeout=0",
                          from.c_str(), to.c_str(), nullptr};
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      // A process group of its own: stopped in the test's group, the kernel would hang it up
      // (SIGHUP, on which it unmounts) once that group counts as orphaned, as when any child of
      // the program under test ends.
      ::setpgid(0, 0);
      // Killed with the test's thread that made it, stopped or not.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      ::execv(bindfs.c_str(), const_cast<char* const*>(argv));
      ::_exit(127);
    }
    if (pid_ < 0) {
      pid_ = 0;
      whyNot_ = "bindfs cannot be run";
      return;
    }
    ::setpgid(pid_, pid_);  // also here, whichever of the two runs first
    const auto device = [](const std::filesystem::path& p) {
      struct stat st {};
      return ::stat(p.c_str(), &st) == 0 ? st.st_dev : dev_t(0);
    };
    bool ended = false;
    PumpUntil([&] {
      ended = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
      return ended || device(at) != device(at.parent_path());
    }, 10000);
    if (ended) pid_ = 0;
    mounted_ = !ended && device(at) != device(at.parent_path());
    if (!mounted_) whyNot_ = "bindfs did not mount here";
  }
  ~StoppableBindfs() {
    if (!pid_) return;
    Go();
    if (mounted_ && ::umount2(at_.c_str(), MNT_DETACH) != 0) {
      const std::string at = at_.native();
      const pid_t unmount = ::fork();
      if (unmount == 0) {
        ::execlp("fusermount", "fusermount", "-uz", at.c_str(), nullptr);
        ::_exit(127);
      }
      if (unmount > 0) ::waitpid(unmount, nullptr, 0);
    }
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  StoppableBindfs(const StoppableBindfs&) = delete;
  StoppableBindfs& operator=(const StoppableBindfs&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& WhyNot() const { return whyNot_; }
  void Stop() {
    if (pid_) ::kill(pid_, SIGSTOP);
  }
  void Go() {
    if (pid_) ::kill(pid_, SIGCONT);
  }

 private:
  std::filesystem::path at_;
  pid_t pid_ = 0;
  bool mounted_ = false;
  std::string whyNot_;
};

// Whether a thread of this process waits in a call that looks an item up by its name (open,
// stat and their kin, readlink, a folder's listing), as one that reached a stopped server does
// until the server goes on. A thread that runs, or waits for anything else, does not count.
inline bool AThreadWaitsInAFileLook() {
  std::error_code error;
  for (std::filesystem::directory_iterator task("/proc/self/task", error), end; !error && task != end;
       task.increment(error)) {
    std::ifstream call(task->path() / "syscall");
    long number = -1;
    if (!(call >> number)) continue;
    switch (number) {
      case SYS_open:
      case SYS_stat:
      case SYS_lstat:
      case SYS_access:
      case SYS_readlink:
      case SYS_openat:
      case SYS_newfstatat:
      case SYS_faccessat:
      case SYS_readlinkat:
      case SYS_statx:
      case SYS_getdents64:
      case SYS_getxattr:
      case SYS_lgetxattr:
        return true;
      default:
        break;
    }
  }
  return false;
}

// Fails a step instead of letting it hang: a step not ended within the limit is rescued (the
// stopped server goes on, which ends the step) and the dog has fired.
class Watchdog {
 public:
  Watchdog(std::function<void()> rescue, std::chrono::seconds limit)
      : thread_([this, rescue = std::move(rescue), limit] {
          std::unique_lock lock(mutex_);
          if (!ended_.wait_for(lock, limit, [this] { return done_; })) {
            fired_ = true;
            rescue();
          }
        }) {}
  ~Watchdog() {
    End();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  void End() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
  }
  bool Fired() {
    std::lock_guard lock(mutex_);
    return fired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  bool fired_ = false;
  std::thread thread_;
};

}  // namespace TestSupport
