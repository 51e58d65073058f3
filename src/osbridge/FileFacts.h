#pragma once
// The facts of one file-system item. This is the one place that asks the file system about an
// item; everything else asks here, so that "is this a folder" has one answer for every caller.
//
// An item is a path of raw bytes; the empty path is nil and answers like a missing item.
// Facts describe the item itself: a symbolic link is never followed (it is the alias file), but
// for IsFolder, which asks what the item opens as.
//
// Callable from any thread. Off the main thread, and on the main thread for an item on a disk of
// this machine, every call reads the file system now and nothing is kept. On the main thread an
// item on a volume that may not answer (a network share, a FUSE volume) is asked through
// VolumeFacts: the volume's own thread looks, the call waits for that look a few tens of
// milliseconds at most, and without it answers what the volume's last answer to the same
// question said (VolumeFacts keeps those answers), or as for a missing item before any answer
// came; IsMissing tells "not answered yet" apart. Such a call never waits on the volume.
#include <QString>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace FileFacts {

// File times with their full nanosecond precision.
using FileTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

// What one look at an item shows: enough to tell that the item at a path was replaced,
// written, renamed or retyped since an earlier look (the change time moves with each of these).
struct Snapshot {
  bool isAlias = false;      // a symbolic link
  bool isDirectory = false;  // a real folder
  uint32_t mode = 0;         // type and permission bits
  uint64_t device = 0;       // st_dev
  uint64_t inode = 0;
  uint64_t size = 0;         // bytes
  FileTime modification;
  FileTime change;
  // The root of a mounted file system; nothing where the kernel does not say.
  std::optional<bool> isMountRoot;
  bool operator==(const Snapshot&) const = default;
};

// One look at the item, for callers that need several of the facts below at once. Nothing for
// nil or a missing item.
std::optional<Snapshot> Look(const std::filesystem::path& item);
// True when the item is there, a dangling symbolic link included.
bool Exists(const std::filesystem::path& item);
// True when the item is known not to be there (nil included): an item on a volume that may not
// answer and has not answered is neither there nor missing.
bool IsMissing(const std::filesystem::path& item);
// A real folder; a link to a folder is not one.
bool IsDirectory(const std::filesystem::path& item);
// A folder or a link to one: what opens as a folder when the user opens the item.
bool IsFolder(const std::filesystem::path& item);
// A symbolic link (the alias file).
bool IsAlias(const std::filesystem::path& item);
// False when the name starts with "." or is listed in the parent folder's ".hidden".
bool IsVisible(const std::filesystem::path& item);
// The names listed in a folder's ".hidden", for callers that test many entries of one folder.
std::vector<std::string> HiddenNames(const std::filesystem::path& folder);
// The immutable flag.
bool IsLocked(const std::filesystem::path& item);
// Birth time where the file system records one, else the modification time. Nothing for a
// missing item.
std::optional<FileTime> CreationDate(const std::filesystem::path& item);
std::optional<FileTime> ModificationDate(const std::filesystem::path& item);
// Size in bytes; 0 for a folder or a missing item.
int64_t Length(const std::filesystem::path& item);
// The last component of the path as text (a trailing "/" is ignored); "" for nil.
QString Name(const std::filesystem::path& item);
// The name the user sees, never empty but for nil: a mounted volume's root shows the volume's
// name, a root that no volume names "/", any other item its Name.
QString DisplayName(const std::filesystem::path& item);
// The same for an item just looked at: the disk is asked again only where the look could not
// tell a mount root.
QString DisplayName(const std::filesystem::path& item, const Snapshot& facts);
// "file://" + the absolute path's bytes, each byte outside A-Z a-z 0-9 - . _ ~ / written as %XX
// (upper-case hex), so a name that is not UTF-8 survives. "" for nil.
QString URLPath(const std::filesystem::path& item);

// How many times this process has asked the file system about an item here, on any thread:
// what tests and benchmarks count of a part that should leave the disk alone.
uint64_t Looks();

}  // namespace FileFacts
