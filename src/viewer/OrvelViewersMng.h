#pragma once
// Opening any item the way that suits its kind: folders and pickups in a new folder browser
// window, pictures in the picture viewer, ".ppref" documents in their viewer, other files with
// an application the user picks. The kinds are tested in this order, so a folder named like a
// picture opens as a folder. Callers reach the one-item form through the folder model's
// OrvelViewersMng::OpenFolderItem, behind which ViewerRegistration puts OpenFolderItemByKind.
// Main thread only: these open windows and may show the application chooser.
#include "files/OrvelViewersMng.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace OrvelViewersMng {

// One item: 2 for nil; 0 when handled (a missing picture reaches the picture viewer as an
// empty list); 100 when the application hand-over failed (a missing other item); 1000 when no
// folder window opened, or when anything threw (then logged under
// "OrvelViewersMng.OpenFolderItem").
int64_t OpenFolderItemByKind(const std::filesystem::path& item);

// Several items: missing ones are skipped; each folder gets its own window, then all pictures
// go to the picture viewer in one hand-over and all other files to one application choice.
// The first ".ppref" document opens alone, and nothing else does. 2 for none, 1 when the
// application hand-over failed, else 0. Exceptions reach the caller.
int64_t OpenFolderItems(const std::vector<std::filesystem::path>& items);

// Rebuilds every folder browser window (logged under "OrvelViewersMng").
void RefreshAllViewers();

}  // namespace OrvelViewersMng
