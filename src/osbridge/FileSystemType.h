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
// - Whether every call that reaches it comes back: a disk of this machine or a file system the
//   kernel makes for itself answers; a network share or a FUSE volume answers only while its
//   server does, and a call that reaches one whose server is gone waits for as long as it is gone.
// A type the program does not know gets the careful answer to all three.
// Any thread; keeps nothing.
#include <filesystem>
#include <optional>
#include <string_view>

namespace FileSystemType {

struct Traits {
  bool watchSeesEveryChange = false;
  bool looksUpAsListed = false;
  // A folder may be marked to fold case (FS_CASEFOLD_FL): looksUpAsListed holds only where it is
  // not.
  bool foldsCaseWhereMarked = false;
  bool alwaysAnswers = false;
};

// By the type number (statfs's f_type).
Traits Of(unsigned long type);
// By the type's name as the mount table gives it ("ext4", "nfs4", "fuse.sshfs"): this needs no
// call to the file system itself.
Traits OfName(std::string_view name);
// Of the file system that holds the open file or folder; none when the system does not say.
std::optional<Traits> OfOpen(int fd);
// Of the file system that holds the item (links followed); none when the system does not say.
// An item on a volume that may not answer, by the mount table, gets that volume's answer without
// a call to it.
std::optional<Traits> OfItem(const std::filesystem::path& item);

}  // namespace FileSystemType
