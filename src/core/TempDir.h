#pragma once
// The program's private folder for temporary files. Safe from any thread.
#include <filesystem>

namespace TempDir {

// $XDG_RUNTIME_DIR/orvel, else $XDG_CACHE_HOME/orvel/tmp (~/.cache when unset), created 0700
// when missing. A candidate that exists but is a symbolic link, not a folder, not owned by this
// user or open to anyone else is refused and the next one tried. Throws IOException when no
// candidate can be used.
std::filesystem::path Private();

// The folder for swap files of pictures, which are large and must leave memory: on disk, never
// in the runtime folder. $XDG_CACHE_HOME/orvel/swap (~/.cache when unset), with the same rules
// and refusals as Private(); throws IOException when it cannot be used.
std::filesystem::path Swap();

}  // namespace TempDir
