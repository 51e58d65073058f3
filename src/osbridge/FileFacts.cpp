#include "osbridge/FileFacts.h"

#include "osbridge/FileUrl.h"
#include "osbridge/VolumeFacts.h"

#include <QFile>
#include <QStorageInfo>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>

namespace fs = std::filesystem;

namespace FileFacts {

// The names a folder's ".hidden" lists, read now.
std::vector<std::string> ReadHiddenNames(const fs::path& folder);

namespace {

// "a/b/" names b, like "a/b"; the root stays itself.
fs::path WithoutTrailingSlash(const fs::path& item) {
  if (item.has_filename() || !item.has_relative_path()) return item;
  return item.parent_path();
}

std::atomic<uint64_t> looks{0};

// statx of the item itself (links are not followed); nothing for nil or missing items. The main
// thread asks an item on a volume that may not answer through VolumeFacts: until the volume
// answers, what it said last.
constexpr int kLookFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;

std::optional<struct statx> Stat(const fs::path& item, unsigned mask) {
  if (item.empty()) return std::nullopt;
  looks.fetch_add(1, std::memory_order_relaxed);
  return VolumeFacts::Statx(item, kLookFlags, mask);
}

FileTime ToFileTime(const struct statx_timestamp& ts) {
  return FileTime(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

// Whether a name is listed in a folder's ".hidden", one name per line (the freedesktop convention
// that file managers share).
bool IsListedInHiddenFile(const fs::path& folder, const std::string& name) {
  const std::vector<std::string> names = HiddenNames(folder);
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsMountRoot(const fs::path& item) {
  const auto st = Stat(item, STATX_INO);
  if (!st) return false;
  if (st->stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
    return st->stx_attributes & STATX_ATTR_MOUNT_ROOT;
  // Older kernels: a mount root sits on another device than its parent, or is "/" itself.
  const auto parent = Stat(item.parent_path(), STATX_INO);
  if (!parent) return false;
  return parent->stx_dev_major != st->stx_dev_major || parent->stx_dev_minor != st->stx_dev_minor ||
         parent->stx_ino == st->stx_ino;
}

// The volume's name for a mount root that has one, else the item's name ("/" for a root).
QString NameOrVolumeName(const fs::path& item, bool isMountRoot) {
  if (isMountRoot) {
    // The label alone: displayName() falls back to the root path ("/proc"), never the name.
    const QString volumeName = QStorageInfo(QFile::decodeName(QByteArray::fromStdString(item.string()))).name();
    if (!volumeName.isEmpty()) return volumeName;
  }
  const QString name = Name(item);
  // Only a root has no last component. Where no volume names it (a chroot, a container without
  // a mount entry for it) it shows as "/", never as nothing.
  return name.isEmpty() ? QStringLiteral("/") : name;
}

}  // namespace

std::optional<Snapshot> Look(const fs::path& item) {
  const auto st = Stat(item, STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME);
  if (!st) return std::nullopt;
  Snapshot facts;
  facts.isAlias = S_ISLNK(st->stx_mode);
  facts.isDirectory = S_ISDIR(st->stx_mode);
  facts.mode = st->stx_mode;
  facts.device = (static_cast<uint64_t>(st->stx_dev_major) << 32) | st->stx_dev_minor;
  facts.inode = st->stx_ino;
  facts.size = st->stx_size;
  facts.modification = ToFileTime(st->stx_mtime);
  facts.change = ToFileTime(st->stx_ctime);
  if (st->stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
    facts.isMountRoot = (st->stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  return facts;
}

bool Exists(const fs::path& item) { return Stat(item, 0).has_value(); }

bool IsMissing(const fs::path& item) {
  if (item.empty()) return true;
  looks.fetch_add(1, std::memory_order_relaxed);
  return VolumeFacts::PresenceOf(item, kLookFlags) == VolumeFacts::Presence::Missing;
}

bool IsDirectory(const fs::path& item) {
  const auto st = Stat(item, STATX_TYPE);
  return st && S_ISDIR(st->stx_mode);
}

bool IsFolder(const fs::path& item) {
  if (item.empty()) return false;
  looks.fetch_add(1, std::memory_order_relaxed);
  const auto st = VolumeFacts::Statx(item, AT_NO_AUTOMOUNT, STATX_TYPE);
  return st && S_ISDIR(st->stx_mode);
}

bool IsAlias(const fs::path& item) {
  const auto st = Stat(item, STATX_TYPE);
  return st && S_ISLNK(st->stx_mode);
}

std::vector<std::string> HiddenNames(const fs::path& folder) {
  // The main thread reads a folder on a volume that may not answer through VolumeFacts: until the
  // volume answers, what it said last (nothing hidden before its first answer).
  return VolumeFacts::Ask<std::vector<std::string>>(folder, "hidden names", [folder] { return ReadHiddenNames(folder); })
      .value_or(std::vector<std::string>());
}

std::vector<std::string> ReadHiddenNames(const fs::path& folder) {
  constexpr std::streamsize kMaxHiddenFile = 1 << 20;
  std::vector<std::string> names;
  std::ifstream in(folder / ".hidden", std::ios::binary);
  if (!in) return names;
  std::string line;
  std::streamsize total = 0;
  while (total < kMaxHiddenFile && std::getline(in, line)) {
    total += static_cast<std::streamsize>(line.size()) + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) names.push_back(line);
  }
  return names;
}

bool IsVisible(const fs::path& item) {
  const fs::path clean = WithoutTrailingSlash(item);
  const std::string name = clean.filename().string();
  if (name.empty()) return !item.empty();  // the root
  if (name.front() == '.') return false;
  return !IsListedInHiddenFile(clean.parent_path().empty() ? fs::path(".") : clean.parent_path(),
                               name);
}

bool IsLocked(const fs::path& item) {
  const auto st = Stat(item, 0);
  return st && (st->stx_attributes_mask & STATX_ATTR_IMMUTABLE) &&
         (st->stx_attributes & STATX_ATTR_IMMUTABLE);
}

std::optional<FileTime> CreationDate(const fs::path& item) {
  const auto st = Stat(item, STATX_BTIME | STATX_MTIME);
  if (!st) return std::nullopt;
  if (st->stx_mask & STATX_BTIME) return ToFileTime(st->stx_btime);
  return ToFileTime(st->stx_mtime);
}

std::optional<FileTime> ModificationDate(const fs::path& item) {
  const auto st = Stat(item, STATX_MTIME);
  if (!st) return std::nullopt;
  return ToFileTime(st->stx_mtime);
}

int64_t Length(const fs::path& item) {
  const auto st = Stat(item, STATX_TYPE | STATX_SIZE);
  if (!st || S_ISDIR(st->stx_mode)) return 0;
  return static_cast<int64_t>(st->stx_size);
}

QString Name(const fs::path& item) {
  const fs::path clean = WithoutTrailingSlash(item);
  return QFile::decodeName(QByteArray::fromStdString(clean.filename().string()));
}

QString DisplayName(const fs::path& item) {
  if (item.empty()) return {};
  // On a volume that may not answer, the plain name stands in until the volume has told more.
  const std::optional<QString> name = VolumeFacts::Ask<QString>(
      item, "display name", [item] { return NameOrVolumeName(item, IsMountRoot(item)); });
  return name ? *name : NameOrVolumeName(item, false);
}

QString DisplayName(const fs::path& item, const Snapshot& facts) {
  if (item.empty()) return {};
  if (!(facts.isMountRoot ? *facts.isMountRoot : IsMountRoot(item))) return NameOrVolumeName(item, false);
  // A volume's name is asked of the volume (statfs): as above, where it may not answer.
  return DisplayName(item);
}

QString URLPath(const fs::path& item) { return FileUrl::Of(item); }

uint64_t Looks() { return looks.load(); }

}  // namespace FileFacts
