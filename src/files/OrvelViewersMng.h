#pragma once
// Opening an item in the program's viewers, as the folder model asks for it. The viewers
// install OpenFolderItemService at start-up; until then opening does nothing. Main thread only.
#include "core/ServiceSlot.h"

#include <cstdint>
#include <filesystem>

namespace OrvelViewersMng {

// What became of an opening. No caller acts on it; it says what happened.
enum class OpenResult : int64_t {
  Handled = 0,
  NothingToOpen = 2,      // no item, or no items
  HandOverFailed = 100,   // the application chosen for the files could not take them
  NotOpened = 1000,       // no folder window opened, or the opening threw
};

// The installed service's result; Handled while none is installed.
OpenResult OpenFolderItem(const std::filesystem::path& item);

}  // namespace OrvelViewersMng

// Opens an item by its kind (a folder or a pickup file in a new folder browser window, ...)
// and gives the viewers' result; the viewer installs it. Default: opens nothing, Handled.
class OpenFolderItemService : public InstallableService<OpenFolderItemService> {
 public:
  virtual ~OpenFolderItemService() = default;
  virtual bool IsAvailable() const { return false; }
  virtual OrvelViewersMng::OpenResult OpenFolderItem(const std::filesystem::path&) {
    return OrvelViewersMng::OpenResult::Handled;
  }
};
