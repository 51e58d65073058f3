/*
 * Builds the Desktop folder from a path and a desktop loader, both handed to OrvelFolder.
 * DesktopPath supplies that path and the one behind the display name, so both follow the system's
 * current setting. IsChild widens the base class's test to items that lie outside the Desktop's
 * directory.
 */
#include "files/OrvelDesktopFolder.h"

#include "files/OrvelTrashFolder.h"

#include "core/ClassRegistry.h"
#include "files/OrvelFolderLoader.h"
#include "osbridge/FileFacts.h"
#include "osbridge/VolumeMng.h"

#include <QFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

std::shared_ptr<OrvelFolderLoader> DesktopLoader(const std::shared_ptr<OrvelFolderLoader>& switches) {
  const std::shared_ptr<OrvelFolderLoader> from = switches ? switches : OrvelFolderLoader::CreateDefault();
  return std::make_shared<OrvelDesktopFolderLoader>(from.get());
}

}  // namespace

OrvelDesktopFolder::OrvelDesktopFolder(const std::shared_ptr<OrvelFolderLoader>& switches)
    : OrvelFolder(DesktopPath(), DesktopLoader(switches), false) {}

void OrvelDesktopFolder::RegisterClass() {
  ClassRegistry::RegisterIdentifiedClass(
      kClassId, QStringLiteral("OrvelDesktopFolder"),
      [] { return std::shared_ptr<Object>(MakeFile<OrvelDesktopFolder>()); },
      [](const Object& o) { return dynamic_cast<const OrvelDesktopFolder*>(&o) != nullptr; });
}

OrvelFile::Path OrvelDesktopFolder::DesktopPath() {
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  // The name is encoded to the file system's native bytes; a location Qt cannot determine is an
  // empty string and gives an empty path.
  return Path(QFile::encodeName(desktop).toStdString());
}

QString OrvelDesktopFolder::DisplayName() { return FileFacts::DisplayName(DesktopPath()); }

bool OrvelDesktopFolder::IsChild(OrvelFile& item) {
  if (OrvelFolder::IsChild(item)) return true;
  if (!item.Exists()) return false;
  // The Trash shows on the Desktop, though its folder lies elsewhere.
  if (dynamic_cast<OrvelTrashFolder*>(&item)) return true;
  // On Linux only "/" has no parent; the other volume roots are the mount points listed.
  const std::vector<Path> volumes = VolumeMng::Volumes();
  // Paths are compared by their elements, not by what they name on disk: "/mnt/a/" would not match
  // a listed "/mnt/a".
  return std::find(volumes.begin(), volumes.end(), item.FolderItem()) != volumes.end();
}
