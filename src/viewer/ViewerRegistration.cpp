#include "viewer/ViewerRegistration.h"

#include "viewer/OrvelViewersMng.h"
#include "viewer/SavePictureStep.h"

#include "core/ClassRegistry.h"

#include "fileops/OpenAppMenuItem.h"
#include "widgets/MenuDispatch.h"

#include <memory>

namespace ViewerRegistration {
namespace {

// An open-with entry that cannot open its files passes the command on by its name.
class DispatchByName : public CommandFallbackService {
 public:
  bool IsAvailable() const override { return true; }
  void PassOn(QAction* entry) override { MenuDispatch::DispatchByName(entry); }
};

// The folder model's openings go to the viewers, by the item's kind.
class OpenByKind : public OpenFolderItemService {
 public:
  bool IsAvailable() const override { return true; }
  OrvelViewersMng::OpenResult OpenFolderItem(const std::filesystem::path& item) override {
    return OrvelViewersMng::OpenFolderItemByKind(item);
  }
};

}  // namespace

ServiceScope InstallServices() {
  ServiceScope scope = CommandFallbackService::Install(std::make_shared<DispatchByName>());
  scope.Join(OpenFolderItemService::Install(std::make_shared<OpenByKind>()));
  return scope;
}

void Register() {
  // Stored job lists name the save step by its archived class name.
  ClassRegistry::RegisterNamedClass(QStringLiteral("TSavePicture"), TaskFactory<SavePictureStep>());
  InstallServices().KeepForRun();
}

}  // namespace ViewerRegistration
