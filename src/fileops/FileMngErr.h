#pragma once
// The codes of the copy and move engine, the translation of file error numbers into them, and
// the message that tells the user why a copy or move failed.
//
// Items are paths of raw bytes; the empty path is nil. Names are shown with QFile::decodeName.
#include <QString>
#include <filesystem>

namespace FileMngErr {

// The engine's codes. 3, 5 (the destination folder cannot be written) and 9 (the name is taken)
// only have messages; no operation returns them.
constexpr int kDone = 0;
constexpr int kMissing = 1;            // the item to work on is nil or gone
constexpr int kInvalidParam = 2;       // a bad request, or not an empty folder to delete
constexpr int kNameTaken = 4;          // an item is already where the new one is to go
constexpr int kCannotWrite = 6;        // locked, access denied, in use, or no "_old" name left
constexpr int kSameItem = 7;           // the destination is the source itself
constexpr int kInsideSource = 8;       // the destination lies inside the source folder
constexpr int kFolderOntoFile = 10;    // a folder onto an existing item that is not a folder
constexpr int kCancelled = 999;        // the user cancelled a collision question
constexpr int kOther = 1000;           // anything else

// File error numbers, as FileAction::LastErrorCode gives them for an errno.
constexpr int kErrParentMissing = 100;  // the destination's parent folder is missing
constexpr int kErrMissing = 101;        // the item is missing
constexpr int kErrAccessDenied = 102;   // access denied, or a read-only volume
constexpr int kErrNoMemory = 103;
constexpr int kErrInUse = 104;
constexpr int kErrInvalidName = 105;    // the name is too long or not valid
constexpr int kErrOtherBase = 1000;     // 1000 + errno for every other errno

// The engine's code for a file error number as FileAction::LastErrorCode gives it:
// 0 -> 0, 100 and 101 (missing) -> 1, 102 (access denied) and 104 (in use) -> 6,
// 105 (invalid name) -> 2, 103 (no memory) and every other number -> 1000.
int LastErrorCode2FileMngErr(int errorNumber);

// The message for a failed copy (isCopy) or move: the head line "<verb>に失敗しました", a
// carriage return and the detail for the code. "" for codes without a message (0, 7, 999 and
// any code not listed). dest is the item the source was to become; code 1 names the source (the
// item found missing), codes 4, 8, 9 and 10 name dest's parent folder first and the source second. Either item may be nil: its name is then
// empty, and a nil destination counts as a folder.
QString FileMngErrorText(int code, bool isCopy, const std::filesystem::path& source,
                         const std::filesystem::path& dest);

// Shows FileMngErrorText in a plain message box (through DialogService) and returns when the
// user has closed it; shows nothing when the text is empty. Main thread.
void ShowFileMngError(int code, bool isCopy, const std::filesystem::path& source, const std::filesystem::path& dest);

}  // namespace FileMngErr
