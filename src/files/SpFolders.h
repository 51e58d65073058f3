#pragma once
// The program's own places inside the settings folder. Main thread only.
#include <filesystem>

namespace SpFolders {

// The working pickups folder: "作業中のピックアップ" (its catalogue text) in the settings
// folder, made private to the user (0700) when missing. Empty when it cannot be had.
std::filesystem::path Pickups();

}  // namespace SpFolders
