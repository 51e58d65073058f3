#pragma once
// Finding a file-system item again by its identity (st_dev, st_ino) after it was renamed or
// moved: in one folder, or in a bounded breadth-first walk. The walk never follows a symbolic
// link and never leaves the item's device, so that outside input cannot send it across the
// whole file system. Results are paths only; nothing found is opened. Any thread; no state.
#include <cstdint>
#include <filesystem>

namespace InodeSearch {

struct FileId {
  uint64_t dev = 0;
  uint64_t ino = 0;
};

struct Limits {
  int maxEntries = 10000;  // entries looked at, in all folders together
  int maxDepth = 6;        // the start folder's entries are at depth 1
};

// The entry of folder whose (dev, ino) is id, links taken as themselves; nil (the empty path)
// when there is none or the folder cannot be read.
std::filesystem::path FindInFolder(const std::filesystem::path& folder, FileId id);

// The first entry with that id in a breadth-first walk below start, each folder's entries in the
// byte order of their names. Only folders on id.dev are entered (start included), and links are
// never followed below start. Nil when nothing matched within the limits.
std::filesystem::path FindNearby(const std::filesystem::path& start, FileId id, Limits limits = {});

}  // namespace InodeSearch
