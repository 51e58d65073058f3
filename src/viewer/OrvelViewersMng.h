#pragma once
// The viewers' part of OrvelViewersMng (begun in src/files): the dynamic menus of the shared
// menu model, rebuilt on demand by the menus' enabling passes. Each rebuild finds its submenu in
// MenuModel::Shared() by name and does nothing when the menu bar has no such submenu.
// Main thread only.
#include "files/OrvelViewersMng.h"

#include <cstdint>
#include <filesystem>

namespace OrvelViewersMng {

// The item the path menu was last built for; nil until then and after a missing item.
inline std::filesystem::path LastDir;
// The favourites pickup file's modification time (seconds) at the last complete rebuild.
inline double LastFavoriteUpdate = 0;
// How many history entries the recent-folders menu examines; 0 is unset (15 at the first build).
inline int64_t MaxRecentMenuCount = 0;

// "WindowMenu": keeps its first two entries and lists, under the headings MC::Folder() and
// MC::Img(), every tab of every folder browser window and picture viewer window.
void CreateWindowMenu();
// "ViewFavorite": the existing favourites, the pickup's last item at the top, above the menu's
// last two entries; only when the pickup file changed since the last complete rebuild. A
// failure is logged ("CreateFavoriteMenu:Err" under "OVM") and the next call rebuilds.
void CreateFavoriteMenu();
// "ViewPlace": the computer, the folders from item's volume root down to its parent, and the
// visible folders beside item; only when item differs from LastDir.
void CreateDirMenu(const std::filesystem::path& item);
// "ViewRecentFolder": the existing recent folders, most recent first, of the first
// MaxRecentMenuCount history entries; folders inside the executable's folder left out.
void CreateRecentMenu();

}  // namespace OrvelViewersMng
