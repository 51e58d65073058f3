#pragma once
// The immutable flag (the lock of a file or folder) for tests: set, cleared, or held for a
// scope so that the temporary folder can still be removed afterwards. Header only.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

namespace TestSupport {

// Sets or clears the immutable flag; false when this process or file system may not.
inline bool SetImmutable(const std::filesystem::path& item, bool on) {
  const int fd = ::open(item.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

// Locks an item for the scope.
class ScopedLock {
 public:
  explicit ScopedLock(std::filesystem::path item) : item_(std::move(item)), locked_(SetImmutable(item_, true)) {}
  ~ScopedLock() {
    if (locked_) SetImmutable(item_, false);
  }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;
  bool Locked() const { return locked_; }

 private:
  std::filesystem::path item_;
  bool locked_;
};

}  // namespace TestSupport
