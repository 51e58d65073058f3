#pragma once
// Questions both main panels ask about the folder they show. Main thread.
#include <filesystem>
#include <memory>
#include <optional>

class OrvelFolder;

namespace PanelFolders {

bool IsPickup(const std::shared_ptr<OrvelFolder>& folder);
// The folder above the one shown, for Ctrl-Up: nothing for a null, missing or pickup folder or
// one at the root.
std::optional<std::filesystem::path> ParentToOpen(const std::shared_ptr<OrvelFolder>& folder);

}  // namespace PanelFolders
