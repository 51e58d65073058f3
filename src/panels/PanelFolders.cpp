/*
 * Answers both questions from the folder's dynamic type and its path, with IsPickup turning pickup
 * folders away before a path is read.
 */
#include "panels/PanelFolders.h"

#include "files/OrvelFolder.h"
#include "files/OrvelPickUpFolder.h"

namespace PanelFolders {

bool IsPickup(const std::shared_ptr<OrvelFolder>& folder) {
  return dynamic_cast<OrvelPickUpFolder*>(folder.get()) != nullptr;
}

std::optional<std::filesystem::path> ParentToOpen(const std::shared_ptr<OrvelFolder>& folder) {
  if (!folder || !folder->Exists() || IsPickup(folder)) return std::nullopt;
  const std::filesystem::path item = folder->FolderItem();
  std::filesystem::path parent = item.parent_path();
  // A root path is its own parent; a bare relative name has an empty one.
  if (parent.empty() || parent == item) return std::nullopt;
  return parent;
}

}  // namespace PanelFolders
