#pragma once
// Small file operations many parts of the program share: a free name in a folder, deleting and
// copying a folder tree, and whole text files. No state; each runs on its caller's thread.
//
// Items are paths of raw bytes; the empty path is nil. Names are bytes too. Integer results
// use the file operations' codes: 0 done, 1 missing, 2 invalid arguments, 4 name taken,
// 6 cannot write, 1000 any other failure.
#include "fileops/TextOutputStream.h"
#include "tasks/TaskOutcome.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace FileAction {

// The code for an errno: 0 -> 0; ENOENT, ENOTDIR -> 101 (100 when the destination's parent is
// missing); EACCES, EPERM, EROFS -> 102; ENOMEM -> 103; EBUSY, ETXTBSY -> 104; ENAMETOOLONG,
// EINVAL, EILSEQ -> 105; anything else 1000 + errno.
int LastErrorCode(int err, bool destinationParent = false);

// A name not taken in the folder (lstat fails for it: a dangling link counts as taken). With an
// empty extension the body is taken as a whole name and split at its last ".". The first
// candidate is body + suffix; then body (cut to 240 bytes minus the counter's digits, between
// characters) + "_" + n + suffix for n = 2, 3, ... "" when the folder is missing or not a
// folder. The name is free at the time of the call only. On the main thread, a folder on a volume
// that may not answer is looked into on that volume's own thread (VolumeFacts::Ask): "" while it
// has not answered.
std::string FindName(const std::filesystem::path& folder, const std::string& body, const std::string& extension);
QString FindName(const std::filesystem::path& folder, const QString& body, const QString& extension);
// FindName's first candidate, asking nothing: for a step that makes the name free where it
// writes (a folder on a volume that may not answer is not listed on the main thread).
std::string FirstName(const std::string& body, const std::string& extension);
// The longest prefix of s made of whole UTF-8 characters within room bytes (a byte that starts
// no valid sequence counts as one character).
std::string CutToBytes(const std::string& s, size_t room);

// Gives one item the name the user typed (main thread; alerts are modal) in a field filled with
// FileNameText::Editable(item): what the user left of the name at its start and end keeps the
// item's own bytes, those that are not text included. A name that holds kept bytes as
// FileNameText::Text holds them (from a field that keeps each byte with its mark) is taken as it
// is, each where it stands; given exactly as the item's text it is no rename. 0 when renamed, or
// when the name is already exactly the item's; 2 for a nil or missing item, an empty name, a
// name refused with an alert (ShowNameRefusal), or an item whose name is not the user's to
// change (SpFolders::IsReserved) or that lies in a trash (RefusedInTrash), told in an alert;
// 6 for a locked item. A name that another item
// has gets FindName's free variant without asking; a change of letter case only keeps the name
// as typed. Never replaces an item. A rename the system refuses is told in one alert with the
// item, the name it was to get and the system's reason (JobFailures, under "変更"), and returns
// its code (1, 2, 6 or 1000). An item on a volume that may not answer (one not yet answered for
// counts as there) is renamed on that volume's thread (VolumeWrite): 0 once the rename is on its
// way, a failure told when it lands.
int SetFileNameWithUI(const std::filesystem::path& item, const QString& newName);
// For a name no item may be given (a leading ".", a "/" or NUL, a ":"): shows why in an alert
// and returns true. False, and nothing shown, for an allowed name. Main thread.
bool ShowNameRefusal(const QString& name);

// Test seam: the no-replace rename of SetFileNameWithUI (returns 0 or an errno). nullptr
// restores the real one.
using RenameFunction = std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)>;
void SetRenameFunctionForTest(RenameFunction rename);

// A name's body and extension (bytes): split at the last "."; no extension when there is none,
// when the name ends in "." or when its only "." is the first byte (".profile").
void SplitName(const std::string& name, std::string& body, std::string& extension);

// Whether the item cannot be taken away from where it is: it is locked, or its folder refuses
// writes (a read-only volume, no permission); with wholeTree, the same for everything inside a
// real folder (links are not entered). The errno (EPERM, EROFS, EACCES), with refusedAt, when
// given, set to the item refused; else 0. The removal itself may still fail; this lets a move
// that could never finish be refused before anything changes.
int RemovalRefused(const std::filesystem::path& item, bool wholeTree, std::filesystem::path* refusedAt = nullptr);

// Moves an item (a file, a link as itself, or a whole folder) to a free name, never replacing
// anything: EEXIST when the name is taken. Within one device a rename; across devices the whole
// item is copied first and the source removed only after the copy succeeded (a failed copy
// leaves nothing at the target). A source that cannot be removed fails the move (logged): its
// folder refusing writes fails it before anything is copied; a removal refused while nothing of
// the source went takes the copy away again; once part of it went, the copy stays. 0 or the
// errno of the failing step. An item moved out of a trash leaves its record there no more
// (ForgetTrashRecord).
int MoveItem(const std::filesystem::path& from, const std::filesystem::path& to);
// After from was moved away: when it was an entry of a trash, that entry's .trashinfo record
// goes too (the item is no longer in the trash); a record that stays is logged.
void ForgetTrashRecord(const std::filesystem::path& from);

// For a place that lies in a trash (TrashPlaces::TakesNoNewItem: a trash's own folders or
// anything in its "files"): tells the user, under job, that nothing is made, copied or renamed
// there (MC::Msg_Trash_NoNewItem, with the place) and returns true. Only a move to the Trash puts
// an item in a trash, with its record. False, and nothing told, elsewhere. Main thread.
bool RefusedInTrash(const QString& job, const std::filesystem::path& place);

// Deletes an item and, for a real folder, everything below it (links are removed, never
// followed). 1 when the item is missing; 6 for a locked item or one the system refuses to delete
// (EACCES, EPERM, EROFS), 1000 for other refusals. Without the stop flag the visit goes on and
// each folder level holding a failure logs one line; with it the first failure returns at once.
int DeleteFolder(const std::filesystem::path& item, bool stopAtFirstFailure);

// Copies an item or a folder tree. A file or link goes into the destination when that is a
// folder, else to the destination path; a folder is recreated inside an existing destination
// folder under its own name, else at the destination path. 2 for a missing source, a nil
// destination or a folder onto a non-folder; 4 when a name is taken, 6 or 1000 when a copy or
// a folder creation fails (what was copied stays, never a half file).
int CopyFolderTo(const std::filesystem::path& source, const std::filesystem::path& destination);

// Moves each item to the trash of its own volume (see TrashPlaces) under a free name there: a
// name is taken in "files" or by its reserved "info/<name>.trashinfo", and the .trashinfo is
// written first to reserve it. Nil and missing items and the root are skipped silently. An item
// that cannot go (locked, refused, no usable trash, a source that cannot be removed from its
// volume) stays, leaves nothing in the trash and is logged, and the others still go; the result
// is then the first such item's code (6 locked or refused, 1000 otherwise), else
// 0. 2 for an empty list; 1000 when an exception ends the run (the items not yet handled stay).
// failures, when given, receives each item that stayed with the reason (the system's text).
int MoveFilesToTrash(const std::vector<std::filesystem::path>& items, std::vector<TaskOutcome>* failures = nullptr);
// The user's command: MoveFilesToTrash, then one alert for the run naming every item that stayed
// and why (JobFailures). Same result. Main thread. The items on a volume that may not answer are
// moved on that volume's thread (VolumeWrite), each volume's told when they have gone (or that
// the volume did not answer); the result then counts the others only.
int MoveFilesToTrashWithUI(const std::vector<std::filesystem::path>& items);

// The whole file as bytes; nothing for a missing or unreadable file, or (logged) for one longer
// than a positive limit. Reads at most limit + 1 bytes.
std::optional<QByteArray> ReadTextFile(const std::filesystem::path& file, int64_t limit);

// Writes the text as the whole file. With keep set the file is created exclusively and an
// existing one, or one another writer creates meanwhile, is never touched (false); otherwise it
// is replaced atomically. True only when this call wrote the text; a failed write is logged and
// leaves any old file as it was.
bool WriteTextFile(const std::filesystem::path& file, const QByteArray& text, bool keep);

// The file opened for reading (links followed); nil for nil, a missing file or one that cannot
// be opened.
std::unique_ptr<QFile> OpenTextFile(const std::filesystem::path& file);
// A writer for the whole file: it replaces the file atomically on Close, and a writer dropped
// unclosed changes nothing. Nil for nil or a file whose folder is missing or not writable.
std::unique_ptr<TextOutputStream> CreateTextFile(const std::filesystem::path& file);

// Test seam: the delete of one item (returns 0 or an errno). nullptr restores the real one.
using RemoveFunction = std::function<int(const std::filesystem::path&)>;
void SetRemoveFunctionForTest(RemoveFunction remove);

}  // namespace FileAction
