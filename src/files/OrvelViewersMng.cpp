#include "files/OrvelViewersMng.h"

namespace OrvelViewersMng {

OpenResult OpenFolderItem(const std::filesystem::path& item) {
  // Held for the call: the opening may install another service.
  const std::shared_ptr<OpenFolderItemService> service = OpenFolderItemService::Get();
  return service->OpenFolderItem(item);
}

}  // namespace OrvelViewersMng
