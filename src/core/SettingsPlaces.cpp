#include "core/SettingsPlaces.h"

#include "core/Exceptions.h"
#include "core/TextFileIO.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>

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

}  // namespace

fs::path AppPrefFolder() {
  const fs::path folder = ConfigHome() / "com.vantelo.orvel5";
  if (!MakeFolder(folder))
    throw NilObjectException(QStringLiteral("no preference folder: ") + TextFileIO::PathText(folder));
  return folder;
}

fs::path AppPrefFile() { return AppPrefFolder() / "orvel5.pref"; }

}  // namespace SettingsPlaces
