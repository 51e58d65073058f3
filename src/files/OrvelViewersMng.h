#pragma once
// Opening an item in the program's viewers, as the folder model asks for it. The viewers
// install the handler at start-up; until then opening does nothing. Main thread only.
#include <cstdint>
#include <filesystem>
#include <functional>

namespace OrvelViewersMng {

// Opens item by its kind (a folder or a pickup file in a new folder browser window) and gives
// the viewers' result code.
using OpenFolderItemHandler = std::function<int64_t(const std::filesystem::path& item)>;
// nullptr restores the handler that does nothing.
void SetOpenFolderItemHandler(OpenFolderItemHandler handler);

// The installed handler's result; 0 without one.
int64_t OpenFolderItem(const std::filesystem::path& item);

}  // namespace OrvelViewersMng
