#pragma once
// Keeping a settings or data file that could not be read (damaged, or not of its format)
// before its owner starts over with defaults and later saves over it.
#include <QString>

#include <filesystem>

namespace DamagedFile {

// Copies file byte for byte to "<name>.damaged-<yyyyMMddTHHmmss>" (local time) in its folder
// and returns the copy's path. The copy is created exclusively and never overwrites anything:
// a taken name gets "-2", "-3", ... appended. Throws IOException when no copy could be made,
// leaving no partial copy behind.
std::filesystem::path CopyAside(const std::filesystem::path& file);

// CopyAside with its outcome as one log text: where the copy went, or why there is none.
QString SetAside(const std::filesystem::path& file);

}  // namespace DamagedFile
