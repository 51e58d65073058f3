#include "files/PathIdentity.h"

#include "osbridge/VolumeFacts.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <tuple>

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

// The identity of an item (the main thread asks one on a volume that may not answer through
// VolumeFacts: none until it has answered).
std::optional<std::tuple<uint32_t, uint32_t, uint64_t>> Identity(const fs::path& item, int flags) {
  const std::optional<struct statx> st = VolumeFacts::Statx(item, flags, STATX_INO);
  if (!st) return std::nullopt;
  return std::tuple(st->stx_dev_major, st->stx_dev_minor, uint64_t(st->stx_ino));
}

bool SameWith(const fs::path& a, const fs::path& b, int flags) {
  if (a.empty() || b.empty()) return false;
  if (Normal(a).native() == Normal(b).native()) return true;
  const auto ia = Identity(a, flags);
  return ia && ia == Identity(b, flags);
}

}  // namespace

bool Same(const fs::path& a, const fs::path& b) { return SameWith(a, b, 0); }

bool SameItem(const fs::path& a, const fs::path& b) { return SameWith(a, b, AT_SYMLINK_NOFOLLOW); }

}  // namespace PathIdentity
