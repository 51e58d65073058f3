#include "viewer/ViewerRegistration.h"

#include "viewer/OrvelViewersMng.h"

#include "fileops/OpenAppMenuItem.h"
#include "widgets/MenuDispatch.h"

namespace ViewerRegistration {

void Register() {
  OrvelViewersMng::SetOpenFolderItemHandler(&OrvelViewersMng::OpenFolderItemByKind);
  // An open-with entry that cannot open its files passes the command on by its name.
  OpenAppMenuItem::SetCommandFallback([](QAction* entry) { MenuDispatch::DispatchByName(entry); });
}

}  // namespace ViewerRegistration
