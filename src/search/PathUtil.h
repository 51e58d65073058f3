#pragma once
// Completion of a folder path while the user types it. A text starting with "/" is absolute,
// any other is relative to a base folder; the part after the last "/" is the start of a folder
// name still being typed. Paths are native paths (the same form is taken back as it is); the
// typed text is looked up as typed, and only its last part is compared with names, in any letter
// case and composition. Main thread (reads the disk).
#include <QString>

#include <filesystem>
#include <vector>

namespace PathUtil {

// The folders completing text: with the name part empty the folder the text names first, then
// its visible subfolders whose names do not start with "."; otherwise only those subfolders
// whose name or display name starts with the name part. Subfolders come in name-byte order; a
// link to a folder counts as one. A base that is a file stands for its folder. Empty for a
// relative text without base, or when the text's folder does not exist.
std::vector<std::filesystem::path> SearchRelativePath(const std::filesystem::path& base, const QString& text);

}  // namespace PathUtil
