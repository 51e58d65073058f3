#include "core/SettingsPlaces.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/TempDir.h"
#include "messages/MC.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace SettingsPlaces {
namespace {

// $XDG_CONFIG_HOME when it is an absolute path (the XDG rule), else ~/.config.
fs::path ConfigHome() {
  const QByteArray configured = qgetenv("XDG_CONFIG_HOME");
  if (!configured.isEmpty() && configured.startsWith('/')) return fs::path(configured.toStdString());
  return fs::path(QFile::encodeName(QDir::homePath()).toStdString()) / ".config";
}

// Makes folder and its missing parents, each 0700.
bool MakeFolder(const fs::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  if (folder.has_parent_path() && folder.parent_path() != folder && !MakeFolder(folder.parent_path()))
    return false;
  if (::mkdir(folder.c_str(), 0700) == 0) return true;
  return errno == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

fs::path PrefFolder() { return ConfigHome() / "com.vantelo.orvel5"; }

// The fallback's place, nothing made but the private temporary folder; nil when there is none.
fs::path FallbackPlace() {
  try {
    return TempDir::Private() / "orvel5tmpSettings";
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("SettingsPlaces"), e);
    return {};
  }
}

// "orvel5tmpSettings" in the private temporary folder: a real folder of this user, never a
// link; nil when there is none.
fs::path FallbackFolder() {
  const fs::path folder = FallbackPlace();
  if (folder.empty()) return {};
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return {};
  return folder;
}

}  // namespace

fs::path AppPrefFolder() {
  const fs::path folder = PrefFolder();
  if (MakeFolder(folder)) return folder;
  if (fs::path fallback = FallbackFolder(); !fallback.empty()) return fallback;
  ErrMng::Error(MC::Msg_SpFolder_FailToSave());
  return {};
}

std::vector<fs::path> Places() {
  std::vector<fs::path> places{PrefFolder()};
  if (fs::path fallback = FallbackPlace(); !fallback.empty()) places.push_back(std::move(fallback));
  return places;
}

fs::path AppPrefFile() {
  const fs::path folder = AppPrefFolder();
  if (folder.empty()) throw NilObjectException(QStringLiteral("no preference folder"));
  return folder / "orvel5.pref";
}

}  // namespace SettingsPlaces
