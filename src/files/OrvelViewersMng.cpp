#include "files/OrvelViewersMng.h"

namespace OrvelViewersMng {
namespace {

OpenFolderItemHandler& Handler() {
  static OpenFolderItemHandler handler;
  return handler;
}

}  // namespace

void SetOpenFolderItemHandler(OpenFolderItemHandler handler) { Handler() = std::move(handler); }

OpenResult OpenFolderItem(const std::filesystem::path& item) {
  const OpenFolderItemHandler handler = Handler();  // a handler may replace itself
  return handler ? handler(item) : OpenResult::Handled;
}

}  // namespace OrvelViewersMng
