#include "osbridge/VolumeMng.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QSet>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace fs = std::filesystem;

namespace VolumeMng {
namespace {

std::mutex g_tableMutex;

// Never destroyed: objects destroyed at the program's exit may still ask for the table.
fs::path& TablePath() {
  static auto* path = new fs::path;
  return *path;
}

fs::path MountTablePath() {
  std::lock_guard lock(g_tableMutex);
  return TablePath().empty() ? fs::path("/proc/self/mountinfo") : TablePath();
}

// Mount points escape blanks, tabs, line feeds and backslashes as \ooo.
std::string DecodeMountField(const QByteArray& field) {
  std::string out;
  out.reserve(static_cast<size_t>(field.size()));
  for (qsizetype i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const QByteArray octal = field.mid(i + 1, 3);
      bool ok = false;
      const int code = octal.toInt(&ok, 8);
      if (ok && octal.size() == 3 && code < 256) {
        out.push_back(static_cast<char>(code));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

// File systems the kernel makes for itself: they never hold the user's files.
bool IsKernelFileSystem(const QByteArray& type) {
  static const QSet<QByteArray> kKernel = {
      "proc",      "sysfs",      "cgroup",     "cgroup2",         "devtmpfs",   "devpts",
      "autofs",    "securityfs", "debugfs",    "tracefs",         "pstore",     "bpf",
      "mqueue",    "hugetlbfs",  "configfs",   "fusectl",         "binfmt_misc", "efivarfs",
      "rpc_pipefs", "nsfs",      "selinuxfs",  "fuse.gvfsd-fuse", "fuse.portal"};
  return kKernel.contains(type);
}

// Not a volume the user sees either: memory and image file systems the system mounts for itself.
bool IsPseudoFileSystem(const QByteArray& type) {
  static const QSet<QByteArray> kSystem = {"tmpfs", "ramfs", "overlay", "squashfs"};
  return IsKernelFileSystem(type) || kSystem.contains(type);
}

QByteArray UserName() {
  long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(static_cast<size_t>(bufferSize > 0 ? bufferSize : 16384));
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return QByteArray(found->pw_name);
  return qgetenv("USER");
}

// The places below which a mount is something the user put there.
std::vector<fs::path> UserPlaces() {
  std::vector<fs::path> places = {"/media", "/mnt"};
  const QByteArray user = UserName();
  if (!user.isEmpty() && !user.contains('/'))
    places.push_back(fs::path("/run/media") / user.toStdString());
  const fs::path home =
      fs::path(QFile::encodeName(QDir::homePath()).toStdString()).lexically_normal();
  if (home.is_absolute() && home != home.root_path()) places.push_back(home);
  return places;
}

bool IsStrictlyBelow(const fs::path& item, const fs::path& place) {
  auto [placeEnd, itemIt] = std::mismatch(place.begin(), place.end(), item.begin(), item.end());
  if (placeEnd != place.end()) return false;
  // An empty last component comes from a trailing "/" and names nothing below.
  for (; itemIt != item.end(); ++itemIt)
    if (!itemIt->empty()) return true;
  return false;
}

// Each mount of the table, in its order: its mount point, its file system's type and its id.
template <typename Visit>
void ReadMountTable(Visit visit) {
  QFile table(QFile::decodeName(QByteArray::fromStdString(MountTablePath().string())));
  if (!table.open(QIODevice::ReadOnly)) return;
  // /proc files report a size of 0, so atEnd() is true before anything was read: the table is
  // read whole, until a read gives nothing more.
  for (const QByteArray& line : table.readAll().split('\n')) {
    const QByteArrayList fields = line.trimmed().split(' ');
    // id parent major:minor root mount-point options [optional...] - type source super-options
    const qsizetype separator = fields.indexOf("-");
    if (fields.size() < 5 || separator < 5 || separator + 1 >= fields.size()) continue;
    visit(fs::path(DecodeMountField(fields[4])).lexically_normal(), fields[separator + 1], fields[0].toLongLong());
  }
}

void AddOnce(std::vector<fs::path>& list, const fs::path& item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

std::vector<fs::path> ReadVolumes() {
  std::vector<fs::path> volumes = {"/"};
  const std::vector<fs::path> places = UserPlaces();
  ReadMountTable([&](const fs::path& mountPoint, const QByteArray& type, int64_t) {
    if (IsPseudoFileSystem(type)) return;
    const bool userPlace = std::any_of(places.begin(), places.end(), [&](const fs::path& place) {
      return IsStrictlyBelow(mountPoint, place);
    });
    if (userPlace) AddOnce(volumes, mountPoint);
  });
  return volumes;
}

}  // namespace

fs::path RootOf(const fs::path& item, const std::vector<fs::path>& volumes) {
  const auto normal = [](const fs::path& p) {
    fs::path n = fs::absolute(p).lexically_normal();
    if (n.has_relative_path() && !n.has_filename()) n = n.parent_path();  // drop a trailing "/"
    return n;
  };
  const fs::path target = normal(item);
  fs::path root;
  for (const fs::path& volume : volumes) {
    if (volume.empty()) continue;
    const fs::path v = normal(volume);
    const auto [volumeEnd, unused] = std::mismatch(v.begin(), v.end(), target.begin(), target.end());
    if (volumeEnd == v.end() && std::distance(v.begin(), v.end()) > std::distance(root.begin(), root.end())) root = v;
  }
  return root;
}

int64_t VolumeCount() { return static_cast<int64_t>(ReadVolumes().size()); }

fs::path Volume(int64_t i) {
  const auto volumes = ReadVolumes();
  if (i < 0 || i >= static_cast<int64_t>(volumes.size())) return {};
  return volumes[static_cast<size_t>(i)];
}

std::vector<fs::path> Volumes() { return ReadVolumes(); }

std::vector<fs::path> FileSystems() {
  std::vector<fs::path> mounts = {"/"};
  ReadMountTable([&](const fs::path& mountPoint, const QByteArray& type, int64_t) {
    if (!IsKernelFileSystem(type) && mountPoint.is_absolute()) AddOnce(mounts, mountPoint);
  });
  return mounts;
}

std::vector<Mount> Mounts() {
  std::vector<Mount> mounts;
  ReadMountTable([&](const fs::path& mountPoint, const QByteArray& type, int64_t id) {
    if (mountPoint.is_absolute()) mounts.push_back({mountPoint, type.toStdString(), id});
  });
  return mounts;
}

fs::path MountTableOverride() {
  std::lock_guard lock(g_tableMutex);
  return TablePath();
}

void SetMountTablePath(const fs::path& path) {
  std::lock_guard lock(g_tableMutex);
  TablePath() = path;
}

}  // namespace VolumeMng
