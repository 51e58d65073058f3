#pragma once
// Small questions about files that the whole program asks: existence, label and comment, the
// split of a name into body and extension, the picture test, a bounded count below a folder
// and a folder's children in name order. No state beyond the registered picture test; any
// thread.
//
// An item is a path of raw bytes; the empty path is nil.
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace BasicFileInfo {

// False for nil, else whether the item exists.
bool IsFolderItemExist(const std::filesystem::path& item);

// The comment the desktop shows for the file (extended attribute "user.xdg.comment", UTF-8);
// "" for nil, a missing item or no comment.
QString FInfo_GetFileComment(const std::filesystem::path& item);
// Stores the comment; "" removes it. Nil or missing items: nothing. A failure is logged. 0, or
// the errno of the failure.
int FInfo_SetFileComment(const std::filesystem::path& item, const QString& comment);

// The label index 1-7, 0 for none (extended attribute "user.orvel.label"). 0 also when the
// attribute is unreadable or holds anything else. Nil throws NilObjectException.
int64_t FInfo_GetFileLabel(const std::filesystem::path& item);
// Sets the label index; 0 removes it. An index outside 0-7, nil, or a failing write logs
// "SetLabelOfFile" under "FInfo" and changes nothing. 0, or the errno of the failure (EINVAL
// for an index outside 0-7 or nil).
int FInfo_SetFileLabel(const std::filesystem::path& item, int64_t label);

// Whether the item's name extension is hidden from the user (extended attribute
// "user.orvel.extension-hidden" = "1"). False for nil, a missing item or no such attribute.
bool FInfo_IsExtensionHidden(const std::filesystem::path& item);
// Sets (hidden) or removes the attribute. Nil or missing items: nothing. A failure is logged.
void FInfo_SetExtensionHidden(const std::filesystem::path& item, bool hidden);

// The text after the last "." of a name; "" when there is none, when the name ends in "." or
// when its only "." is its first character (".profile").
QString FInfo_GetNameExtension(const QString& name);
// The name without "." and extension; the whole name when the extension is empty.
QString FInfo_GetNameBody(const QString& name);
// The same for an item's name; "" for nil.
QString FInfo_GetFileNameExtension(const std::filesystem::path& item);
QString FInfo_GetFileNameBody(const std::filesystem::path& item);

// The picture test: (item, common types only) -> is a picture file. The file-type layer
// registers the program's own test at start-up; until then a test by extension serves.
// nullptr restores the default.
using ImageFileTest = std::function<bool(const std::filesystem::path& item, bool commonOnly)>;
void SetImageFileTest(ImageFileTest test);
// The registered test with the flag unchanged.
bool FInfo_IsImageFile(const std::filesystem::path& item, bool commonOnly);
// Every picture type counts.
bool FInfo_IsImageFile(const std::filesystem::path& item);
// The built-in test: the name's extension against the picture types the program knows and,
// unless commonOnly, the formats the installed picture readers read (WebP, ICO, ...), so that
// every file shown as a picture opens as one; with commonOnly only BMP, JPEG, PICT, PNG,
// Photoshop, QuickTime image and TIFF count.
bool DefaultIsImageFile(const std::filesystem::path& item, bool commonOnly);
// Whether an extension (lower-case ASCII, without the dot) names a format that an installed
// picture reader reads (the formats Qt reads by itself and those the image plug-ins' metadata
// names, found once without loading a plug-in, and "pnm").
bool IsReaderFormatExtension(const std::string& lowerExtension);

// The number of files and folders at any depth below a folder, at most limit; stops walking as
// soon as the limit is reached. Links are counted, never followed. 0 for nil, a missing item or
// anything but a folder.
int64_t FInfo_CountFile(const std::filesystem::path& folder, int64_t limit);
// The folder's children (links listed as themselves) sorted by NameComp. Empty for a missing
// folder or one that cannot be read; nil throws NilObjectException.
std::vector<std::filesystem::path> FInfo_GetChildren(const std::filesystem::path& folder);
// Order of two items by name: case-insensitive code-point order, ties by code points, then by
// the names' bytes. Negative, 0 or positive.
int64_t NameComp(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace BasicFileInfo
