#pragma once
// Items that are no file to read under a picture's name: a socket, and links that lead only to
// one another. (A pipe is one mkfifo call; PipeWatchdog keeps a test from hanging on it.)
// Main thread or any; they make items on disk and keep nothing.
#include <cstdio>
#include <filesystem>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace TestSupport {

// A socket node at path that nobody listens on: bound, then let go (the name stays). False when
// it cannot be made, a path too long for a socket's address among them.
inline bool MakeSocket(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.native().size() >= sizeof address.sun_path) return false;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// A link named self that leads to itself, and two links first and second (in one folder) that
// lead to each other: every look through them ends in ELOOP.
inline void MakeLinkLoops(const std::filesystem::path& self, const std::filesystem::path& first,
                          const std::filesystem::path& second) {
  std::filesystem::create_symlink(self.filename(), self);
  std::filesystem::create_symlink(second.filename(), first);
  std::filesystem::create_symlink(first.filename(), second);
}

}  // namespace TestSupport
