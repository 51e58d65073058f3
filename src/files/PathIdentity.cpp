#include "files/PathIdentity.h"

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace PathIdentity {
namespace {

// Absolute, normalised, without a trailing separator ("/a/b/" is "/a/b").
fs::path Normal(const fs::path& p) {
  std::error_code ec;
  fs::path normal = fs::absolute(p, ec).lexically_normal();
  if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
  return normal;
}

bool SameWith(const fs::path& a, const fs::path& b, int (*statFn)(const char*, struct stat*)) {
  if (a.empty() || b.empty()) return false;
  if (Normal(a).native() == Normal(b).native()) return true;
  struct stat sa {}, sb {};
  return statFn(a.c_str(), &sa) == 0 && statFn(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

bool Same(const fs::path& a, const fs::path& b) { return SameWith(a, b, ::stat); }

bool SameItem(const fs::path& a, const fs::path& b) { return SameWith(a, b, ::lstat); }

}  // namespace PathIdentity
