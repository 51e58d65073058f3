#include "files/SpFolders.h"

#include "core/SettingsPlaces.h"
#include "messages/MC.h"

#include <QFile>

#include <cerrno>
#include <exception>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace SpFolders {

fs::path Pickups() {
  try {
    const fs::path folder = SettingsPlaces::AppPrefFolder() / QFile::encodeName(MC::WorkingPickup()).toStdString();
    struct stat info {};
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    // Something else of that name (a plain file, a dangling link) is no folder to keep pickups in.
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    return folder;
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace SpFolders
