/*
 * Presents the computer as an OrvelFolder by fixing its item and its loader at construction and
 * overriding the name, the picture, drops and the reaction to changed contents.
 */
#include "files/OrvelComputerFolder.h"

#include "core/ClassRegistry.h"
#include "files/OrvelFilePicComputer.h"
#include "files/OrvelFolderLoader.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"

namespace {

OrvelFile::Path ComputerItem() {
  const OrvelFile::Path volumes("/Volumes");
  return BasicFileInfo::IsFolderItemExist(volumes) ? volumes : OrvelFile::Path("/");
}

std::shared_ptr<OrvelFolderLoader> ComputerLoader(const std::shared_ptr<OrvelFolderLoader>& switches) {
  const std::shared_ptr<OrvelFolderLoader> from = switches ? switches : OrvelFolderLoader::CreateDefault();
  // The new loader is given a raw pointer, so the local from keeps a freshly created default
  // loader alive until the constructor has finished.
  return std::make_shared<OrvelComputerFolderLoader>(from.get());
}

}  // namespace

OrvelComputerFolder::OrvelComputerFolder(const std::shared_ptr<OrvelFolderLoader>& switches)
    : OrvelFolder(ComputerItem(), ComputerLoader(switches), false) {}

void OrvelComputerFolder::RegisterClass() {
  // The type test is a dynamic_cast, so objects of derived classes pass it too.
  ClassRegistry::RegisterIdentifiedClass(
      kClassId, QStringLiteral("OrvelComputerFolder"),
      [] { return std::shared_ptr<Object>(MakeFile<OrvelComputerFolder>()); },
      [](const Object& o) { return dynamic_cast<const OrvelComputerFolder*>(&o) != nullptr; });
}

QString OrvelComputerFolder::DisplayName() { return MC::Computer(); }

QImage OrvelComputerFolder::Icon() { return OrvelFilePicComputer(); }

int OrvelComputerFolder::MoveFInto(const std::vector<Path>&, Qt::DropAction) { return 3; }

void OrvelComputerFolder::FolderChanged() { LoadContents(); }
