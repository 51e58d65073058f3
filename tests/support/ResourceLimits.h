#pragma once
// Real I/O failures in the middle of real file I/O, made by lowering a resource limit of the
// test process for a scope.
#include <csignal>
#include <optional>
#include <sys/resource.h>

namespace TestSupport {

// Lowers a resource limit for the scope.
class ScopedLimit {
 public:
  ScopedLimit(int resource, rlim_t soft) : resource_(resource) {
    getrlimit(resource_, &old_);
    rlimit lowered = old_;
    lowered.rlim_cur = soft;
    setrlimit(resource_, &lowered);
  }
  ~ScopedLimit() { setrlimit(resource_, &old_); }
  ScopedLimit(const ScopedLimit&) = delete;
  ScopedLimit& operator=(const ScopedLimit&) = delete;

 private:
  int resource_;
  rlimit old_{};
};

// Writes that grow a file beyond `bytes` fail with EFBIG (the signal is ignored meanwhile), as
// on a full disk. The limit goes before the signal comes back: a worker still writing at the end
// of the scope would otherwise be killed by the signal.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
    limit_.emplace(RLIMIT_FSIZE, bytes);
  }
  ~ScopedFileSizeLimit() {
    limit_.reset();
    std::signal(SIGXFSZ, oldHandler_);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  void (*oldHandler_)(int);
  std::optional<ScopedLimit> limit_;
};

}  // namespace TestSupport
