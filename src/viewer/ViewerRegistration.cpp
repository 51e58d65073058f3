#include "viewer/ViewerRegistration.h"

#include "viewer/OrvelViewersMng.h"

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

void Register() { InstallServices().KeepForRun(); }

}  // namespace ViewerRegistration
