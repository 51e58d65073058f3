#include "files/SpFolders.h"

#include "core/DamagedFile.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/KeptForRun.h"
#include "core/SettingsPlaces.h"
#include "files/OrvelFolder.h"
#include "files/OrvelPickUpFolder.h"
#include "files/PathIdentity.h"
#include "messages/MC.h"
#include "osbridge/TrashPlaces.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace SpFolders {
namespace {

// The folder objects kept for the run; their destructors save and log.
struct Kept {
  std::shared_ptr<OrvelFolder> toolBar;         // OFToolBar
  std::shared_ptr<OrvelPickUpFolder> favorite;  // OFFavorite
};

Kept& Held() {
  static const KeptForRun<Kept> kept(&DiscardCaches);
  return *kept;
}

Path Encoded(const QString& name) { return Path(QFile::encodeName(name).toStdString()); }

bool IsFolder(const Path& item) {
  struct stat info {};
  return ::stat(item.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes folder when missing; the outcome is the caller's to see.
void MakeFolder(const Path& folder, mode_t mode) {
  if (!IsFolder(folder)) ::mkdir(folder.c_str(), mode);
}

// Makes folder and every missing parent (new ones private), true when it is a folder then.
bool MakeFolders(const Path& folder) {
  if (IsFolder(folder)) return true;
  if (folder.has_parent_path() && folder.parent_path() != folder && !MakeFolders(folder.parent_path())) return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || (errno == EEXIST && IsFolder(folder));
}

Path RequiredPrefFolder(const char* what) {
  const Path folder = AppPrefFolder();
  if (folder.empty()) throw NilObjectException(QStringLiteral("SpFolders.%1: no preference folder").arg(QLatin1String(what)));
  return folder;
}

Path AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return {};  // unset, empty or relative: not valid by the XDG rules
  return Path(value);
}

Path DataHome() {
  if (Path configured = AbsoluteEnv("XDG_DATA_HOME"); !configured.empty()) return configured;
  return Encoded(QDir::homePath()) / ".local" / "share";
}

Path ExecutableFile() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec);
}

// The shipped data folder, or nil.
Path ShippedData() {
  const char* configured = std::getenv("ORVEL_DATA_DIR");
  if (configured && *configured) return Path(configured);
  const Path executable = ExecutableFile();
  if (executable.empty()) return {};
  return (executable.parent_path() / ".." / "share" / "orvel" / "OrvelLibrary").lexically_normal();
}

// Copies the shipped folder's contents to a hidden folder beside target and renames it into
// place, so that a failed or interrupted copy never leaves a half data folder. Links inside
// are copied as links.
bool CopyInPlace(const Path& shipped, const Path& target) {
  std::string pattern = (target.parent_path() / ".OrvelLibrary-XXXXXX").native();
  if (!::mkdtemp(pattern.data())) return false;
  const Path temp(pattern);
  std::error_code ec;
  fs::copy(shipped, temp, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (!ec) {
    struct stat info {};
    if (::stat(shipped.c_str(), &info) == 0) ::chmod(temp.c_str(), (info.st_mode & 07777) | S_IRWXU);
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  }
  fs::remove_all(temp, ec);
  return IsFolder(target);  // made meanwhile by another start of the program
}

}  // namespace

Path AppPrefFolder() { return SettingsPlaces::AppPrefFolder(); }

Path AppPrefFile() { return RequiredPrefFolder("AppPrefFile") / "orvel5.pref"; }

Path Pickups() {
  const Path folder = RequiredPrefFolder("Pickups") / Encoded(MC::WorkingPickup());
  MakeFolder(folder, 0700);
  return folder;
}

Path Search() {
  const Path folder = RequiredPrefFolder("Search") / "Search";
  MakeFolder(folder, 0700);
  return folder;
}

std::shared_ptr<OrvelPickUpFolder> Favorite() {
  if (Held().favorite) return Held().favorite;
  const Path file = RequiredPrefFolder("Favorite") / Encoded(MC::Favorite() + QStringLiteral(".pickup"));
  // The program writes its favourites whole from the first start on: an empty file was emptied,
  // damaged like any other (a pickup elsewhere takes an empty file as a new one).
  struct stat info {};
  const bool emptied = ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
  if (emptied) ErrMng::LogError(QStringLiteral("SpFolders"), DamagedFile::SetAside(file));
  Held().favorite = MakeFile<OrvelPickUpFolder>(file);
  // The program's own favourites that do not read as a pickup: a copy is kept, the favourites
  // start over empty (a pickup never writes over a file it cannot read, so the file goes first).
  if (!emptied && !Held().favorite->IsInited() && ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    Path copy;
    ErrMng::LogError(QStringLiteral("SpFolders"), DamagedFile::SetAside(file, {}, &copy));
    std::error_code ec;
    if (!copy.empty() && fs::remove(file, ec)) Held().favorite = MakeFile<OrvelPickUpFolder>(file);
  }
  return Held().favorite;
}

std::shared_ptr<OrvelFolder> ToolBar() {
  if (Held().toolBar) {
    Held().toolBar->Update();
    return Held().toolBar;
  }
  const Path pref = AppPrefFolder();
  if (pref.empty()) return MakeFile<OrvelFolder>(Path(), nullptr, false);
  const Path folder = pref / "FolderViewerToolBar";
  MakeFolder(folder, 0700);
  Held().toolBar = MakeFile<OrvelFolder>(folder, nullptr, false);
  return Held().toolBar;
}

Path HomeFolder() {
  const Path home = Encoded(QDir::homePath());
  return IsFolder(home) ? home : Path("/");
}

Path AppDataFolder() {
  const Path folder = DataHome() / "orvel" / "OrvelLibrary";
  if (IsFolder(folder)) return folder;
  if (!MakeFolders(folder.parent_path())) return {};
  std::error_code ec;
  const Path shipped = ShippedData();
  const Path source = shipped.empty() ? Path() : fs::canonical(shipped, ec);  // the shipped folder itself may be a link
  if (!source.empty() && IsFolder(source)) return CopyInPlace(source, folder) ? folder : Path();
  if (::mkdir(folder.c_str(), 0755) == 0 || IsFolder(folder)) return folder;
  return {};
}

Path ShippedTheme() {
  const Path shipped = ShippedData();
  return shipped.empty() ? Path() : shipped / "Theme";
}

Path Theme() {
  const Path data = AppDataFolder();
  if (data.empty()) return {};
  MakeFolder(data / "Theme", 0755);
  return data / "Theme";
}

Path ToolBarScripts() {
  const Path data = AppDataFolder();
  if (data.empty()) return {};
  MakeFolder(data / "ToolBarItems", 0755);
  return data / "ToolBarItems";
}

Path AppPackage() { return AppPackage(ExecutableFile()); }

Path AppPackage(const Path& executable) {
  if (executable.empty()) return {};
  Path item = executable.lexically_normal();
  while (true) {
    const std::string name = item.filename().native();
    if (name.size() >= 4 && QByteArray::fromStdString(name.substr(name.size() - 4)).toLower() == ".app") return item;
    const Path parent = item.parent_path();
    // A root (its own parent) is never tested.
    if (parent.empty() || parent == item || parent.parent_path() == parent) return {};
    item = parent;
  }
}

bool IsReserved(const Path& item) {
  if (item.empty()) return false;
  if (TrashPlaces::IsTrashFolder(item)) return true;
  const std::vector<Path> settings = SettingsPlaces::Places();
  std::error_code ec;
  for (Path at = fs::absolute(item, ec).lexically_normal(); !at.empty(); at = at.parent_path()) {
    for (const Path& place : settings)
      if (PathIdentity::Same(at, place)) return true;
    if (at == at.root_path()) break;
  }
  return false;
}

void DiscardCaches() {
  Held().toolBar.reset();
  Held().favorite.reset();
}

}  // namespace SpFolders
