#include "files/OrvelViewersMng.h"

namespace OrvelViewersMng {
namespace {

OpenFolderItemHandler& Handler() {
  static OpenFolderItemHandler handler;
  return handler;
}

}  // namespace

void SetOpenFolderItemHandler(OpenFolderItemHandler handler) { Handler() = std::move(handler); }

int64_t OpenFolderItem(const std::filesystem::path& item) {
  const OpenFolderItemHandler handler = Handler();  // a handler may replace itself
  return handler ? handler(item) : 0;
}

}  // namespace OrvelViewersMng
