#pragma once
// The low-level moves and copies every file operation is built on. Nothing here ever replaces
// an existing item: a copy is written under a temporary name in the target folder and renamed
// into place without replacing; a failed copy leaves nothing behind. Links are handled as
// themselves, never followed. Functions return 0 or the errno of the failing step.
#include <cstdint>
#include <filesystem>
#include <functional>

namespace SafeFileOps {

// Renames without replacing an existing item (EEXIST when the name is taken). Falls back to
// link + unlink where the file system refuses the no-replace rename.
int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Told, on the copying thread, the bytes each piece of a file's copy added; false stops the copy
// there (ECANCELED, nothing left behind).
using Copied = std::function<bool(int64_t bytes)>;

// Copies one item that is not a folder (a plain file or a link) to a new name. A file keeps its
// mode, its modification time and its user.* extended attributes; a link is copied as a link.
// With copied, a file goes in pieces of at most a few megabytes, each told.
int CopyItem(const std::filesystem::path& from, const std::filesystem::path& to, const Copied& copied = {});

// Gives a copied folder the mode, the access and modification times and the user.* extended
// attributes of its source (after its contents were copied, which changes its times).
int CopyFolderFacts(const std::filesystem::path& from, const std::filesystem::path& to);

// Creates a folder; an existing real folder is reused.
int MakeFolder(const std::filesystem::path& folder);

// Removes one item that is not a real folder (a link is removed, its target kept), or an empty
// folder.
int RemoveItem(const std::filesystem::path& item);

}  // namespace SafeFileOps
