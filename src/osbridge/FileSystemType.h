#pragma once
// What the program may trust of the file system that holds an item, told by its type (the
// number statfs gives). Two answers depend on it:
// - Whether the system's watch (inotify) reports every change: only on a disk that this machine
//   alone writes. A network share (NFS, SMB/CIFS, 9p, AFS, Ceph) is written by other machines too,
//   a FUSE volume (sshfs, bindfs) by its server behind the kernel's back; the watch sees only
//   what this machine does through them.
// - Whether a name a folder does not list is certainly not there: its file system compares names
//   byte for byte. A FAT card or a network share also finds a name in another case, or by its
//   short alias, which no listing shows; a few local file systems fold case in a folder marked to
//   (FoldsCaseWhereMarked), which only the folder itself tells.
// A type the program does not know gets the careful answer to both.
// Any thread; keeps nothing.
#include <filesystem>
#include <optional>

namespace FileSystemType {

struct Traits {
  bool watchSeesEveryChange = false;
  bool looksUpAsListed = false;
  // A folder may be marked to fold case (FS_CASEFOLD_FL): looksUpAsListed holds only where it is
  // not.
  bool foldsCaseWhereMarked = false;
};

// By the type number (statfs's f_type).
Traits Of(unsigned long type);
// Of the file system that holds the open file or folder; none when the system does not say.
std::optional<Traits> OfOpen(int fd);
// Of the file system that holds the item (links followed); none when the system does not say.
std::optional<Traits> OfItem(const std::filesystem::path& item);

}  // namespace FileSystemType
