#pragma once
// Whether two paths name the same place: their lexically normalised absolute forms are
// byte-equal, or both exist and are one item (st_dev, st_ino; links followed). Paths are
// never case-folded. Any thread.
#include <filesystem>

namespace PathIdentity {

bool Same(const std::filesystem::path& a, const std::filesystem::path& b);

// As Same, but links are items of their own: a link and its target are two items.
bool SameItem(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace PathIdentity
