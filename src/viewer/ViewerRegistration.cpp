#include "viewer/ViewerRegistration.h"

#include "viewer/OrvelViewersMng.h"

namespace ViewerRegistration {

void Register() { OrvelViewersMng::SetOpenFolderItemHandler(&OrvelViewersMng::OpenFolderItemByKind); }

}  // namespace ViewerRegistration
