#pragma once
// Opening an item in the program's viewers, as the folder model asks for it. The viewers
// install the handler at start-up; until then opening does nothing. Main thread only.
#include <cstdint>
#include <filesystem>
#include <functional>

namespace OrvelViewersMng {

// What became of an opening. No caller acts on it; it says what happened.
enum class OpenResult : int64_t {
  Handled = 0,
  NothingToOpen = 2,      // no item, or no items
  HandOverFailed = 100,   // the application chosen for the files could not take them
  NotOpened = 1000,       // no folder window opened, or the opening threw
};

// Opens item by its kind (a folder or a pickup file in a new folder browser window) and gives
// the viewers' result.
using OpenFolderItemHandler = std::function<OpenResult(const std::filesystem::path& item)>;
// nullptr restores the handler that does nothing.
void SetOpenFolderItemHandler(OpenFolderItemHandler handler);

// The installed handler's result; Handled without one.
OpenResult OpenFolderItem(const std::filesystem::path& item);

}  // namespace OrvelViewersMng
