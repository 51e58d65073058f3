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

}  // namespace

ServiceScope InstallServices() { return CommandFallbackService::Install(std::make_shared<DispatchByName>()); }

void Register() {
  OrvelViewersMng::SetOpenFolderItemHandler(&OrvelViewersMng::OpenFolderItemByKind);
  InstallServices().KeepForRun();
}

}  // namespace ViewerRegistration
