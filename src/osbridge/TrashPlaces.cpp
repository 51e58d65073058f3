#include "osbridge/TrashPlaces.h"

#include "osbridge/VolumeFacts.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace TrashPlaces {
namespace {

std::mutex gDeviceMutex;
DeviceFunction gDevice;

std::optional<dev_t> RealDevice(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_dev;
}

std::optional<dev_t> DeviceOf(const fs::path& path) {
  DeviceFunction device;
  {
    std::lock_guard lock(gDeviceMutex);
    device = gDevice;
  }
  return device ? device(path) : RealDevice(path);
}

fs::path EnvFolder(const char* name) {
  const QByteArray value = qgetenv(name);
  // The XDG base directory rules ignore relative paths.
  if (value.isEmpty() || !value.startsWith('/')) return {};
  return fs::path(value.toStdString());
}

// The item with the folders above it resolved, so that walking up follows the real folders.
fs::path Resolved(const fs::path& item) {
  fs::path normal = fs::absolute(item).lexically_normal();
  if (!normal.has_filename()) normal = normal.parent_path();
  if (normal == normal.root_path()) return normal;
  std::error_code ec;
  const fs::path parent = fs::weakly_canonical(normal.parent_path(), ec);
  return ec ? normal : parent / normal.filename();
}

// The nearest part of the path that exists (the path itself when it does).
fs::path NearestExisting(fs::path path) {
  struct stat st {};
  while (::lstat(path.c_str(), &st) != 0 && path.has_relative_path()) path = path.parent_path();
  return path;
}

bool IsRealFolder(const fs::path& path, struct stat& st) {
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder that is ours: a real folder owned by the user, made 0700 when missing and allowed.
bool OwnFolder(const fs::path& folder, bool create) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) {
    if (!create || errno != ENOENT) return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (::lstat(folder.c_str(), &st) != 0) return false;
  }
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// "files" and "info" as real folders inside the trash, made when missing and allowed.
bool TrashInside(const fs::path& trash, bool create) {
  for (const char* name : {"files", "info"}) {
    const fs::path inner = trash / name;
    struct stat st {};
    if (!IsRealFolder(inner, st)) {
      if (!create || ::mkdir(inner.c_str(), 0700) != 0 || !IsRealFolder(inner, st)) return false;
    }
  }
  return true;
}

// The home trash with "files" and "info"; missing folders on the way are made private.
bool PrepareHomeTrash(const fs::path& trash) {
  const auto folder = [](const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    return ::mkdir(path.c_str(), 0700) == 0 || (errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  };
  fs::path built;
  for (const fs::path& part : trash) {
    built /= part;
    if (!folder(built)) return false;
  }
  return folder(trash / "files") && folder(trash / "info");
}

// A name made of digits only (a user id).
bool IsUid(const std::string& name) {
  return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

// A trash folder itself, not its "files" or "info".
bool IsTrashRoot(const fs::path& folder) {
  const std::string name = folder.filename().native();
  if (name == ".Trash" || (name.starts_with(".Trash-") && IsUid(name.substr(7)))) return true;
  if (IsUid(name) && folder.parent_path().filename() == ".Trash") return true;
  const fs::path home = Resolved(HomeTrash());
  if (folder == home) return true;
  struct stat a {}, b {};
  return ::stat(folder.c_str(), &a) == 0 && ::stat(home.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

namespace {

bool LooksAtTrashFolder(const fs::path& item) {
  const fs::path folder = Resolved(item);
  const fs::path name = folder.filename();
  return IsTrashRoot(folder) || ((name == "files" || name == "info") && IsTrashRoot(folder.parent_path()));
}

}  // namespace

bool IsTrashFolder(const fs::path& item) {
  if (item.empty()) return false;
  // The menus ask this of the front window's folder: on a volume that may not answer, the look
  // runs on that volume's thread, and until it answers the folder is taken for no trash.
  return VolumeFacts::Ask<bool>(item, "is-trash-folder", [item] { return LooksAtTrashFolder(item); }).value_or(false);
}

fs::path TrashEntry::Record() const {
  return trash / "info" / (entry.filename().native() + ".trashinfo");
}

std::optional<TrashEntry> EntryOf(const fs::path& item) {
  if (item.empty()) return std::nullopt;
  for (fs::path at = Resolved(item); at.has_relative_path(); at = at.parent_path()) {
    const fs::path folder = at.parent_path();
    if (folder.filename() == "files" && IsTrashRoot(folder.parent_path())) return TrashEntry{folder.parent_path(), at};
  }
  return std::nullopt;
}

bool TakesNoNewItem(const fs::path& folder) {
  if (IsTrashFolder(folder)) return true;
  // Asked by the menus as IsTrashFolder is, and answered the same way.
  return VolumeFacts::Ask<bool>(folder, "inside-a-trash", [folder] { return EntryOf(folder).has_value(); })
      .value_or(false);
}

int ForgetMovedEntry(const fs::path& from) {
  const std::optional<TrashEntry> moved = EntryOf(from);
  // Only a whole entry has a record; what was inside one leaves it as it was.
  if (!moved || moved->entry != Resolved(from)) return 0;
  const fs::path record = moved->Record();
  return ::unlink(record.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

fs::path HomeTrash() {
  fs::path dataHome = EnvFolder("XDG_DATA_HOME");
  if (dataHome.empty()) {
    fs::path home = EnvFolder("HOME");
    if (home.empty()) home = fs::path(QFile::encodeName(QDir::homePath()).toStdString());
    dataHome = home / ".local" / "share";
  }
  return dataHome / "Trash";
}

fs::path TrashOfMountPoint(const fs::path& topdir, bool create) {
  if (topdir.empty()) return {};
  const std::string uid = std::to_string(::getuid());
  struct stat st {};
  // An administrator's shared ".Trash" is trusted only when it is a real sticky folder: in any
  // other, one user could remove or replace another user's trash.
  const fs::path shared = topdir / ".Trash";
  if (IsRealFolder(shared, st) && (st.st_mode & S_ISVTX)) {
    const fs::path mine = shared / uid;
    if (OwnFolder(mine, create) && TrashInside(mine, create)) return mine;
  }
  const fs::path own = topdir / (".Trash-" + uid);
  if (OwnFolder(own, create) && TrashInside(own, create)) return own;
  return {};
}

fs::path TopDirOf(const fs::path& item) {
  if (item.empty()) return {};
  fs::path current = Resolved(item);
  const std::optional<dev_t> device = DeviceOf(current);
  if (!device) return {};
  while (current.has_relative_path()) {
    const fs::path parent = current.parent_path();
    if (DeviceOf(parent) != device) break;
    current = parent;
  }
  return current;
}

std::optional<Trash> TrashOfItem(const fs::path& item) {
  if (item.empty()) return std::nullopt;
  const fs::path resolved = Resolved(item);
  const std::optional<dev_t> device = DeviceOf(resolved);
  if (!device) return std::nullopt;
  const fs::path home = HomeTrash();
  if (DeviceOf(NearestExisting(home)) != device) {
    const fs::path topdir = TopDirOf(resolved);
    const fs::path trash = TrashOfMountPoint(topdir, true);
    if (!trash.empty()) return Trash{trash, topdir, resolved};
  }
  if (!PrepareHomeTrash(home)) return std::nullopt;
  return Trash{home, {}, resolved};
}

void SetDeviceFunctionForTest(DeviceFunction device) {
  std::lock_guard lock(gDeviceMutex);
  gDevice = std::move(device);
}

}  // namespace TrashPlaces
