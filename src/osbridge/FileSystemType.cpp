#include "osbridge/FileSystemType.h"

#include <linux/magic.h>
#include <sys/statfs.h>

namespace FileSystemType {
namespace {

// Types the kernel's headers leave out.
constexpr unsigned long kNtfs = 0x5346544e;  // ntfs and ntfs3
constexpr unsigned long kZfs = 0x2fc12fc1;
constexpr unsigned long kJfs = 0x3153464a;
constexpr unsigned long kHfsPlus = 0x482b;
constexpr unsigned long kBcachefs = 0xca451a4e;

}  // namespace

Traits Of(unsigned long type) {
  switch (type) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 alike
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
      return {.watchSeesEveryChange = true, .looksUpAsListed = true, .foldsCaseWhereMarked = true};
    case BTRFS_SUPER_MAGIC:
      return {.watchSeesEveryChange = true, .looksUpAsListed = true};
    // Disks of this machine whose names are not all compared byte for byte (FAT, exFAT, NTFS and
    // HFS+ fold case; XFS, JFS and ZFS may be made to), or not looked at closely enough to say.
    case XFS_SUPER_MAGIC:
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
    case kNtfs:
    case kZfs:
    case kJfs:
    case kHfsPlus:
    case kBcachefs:
    case NILFS_SUPER_MAGIC:
    case REISERFS_SUPER_MAGIC:
    case ISOFS_SUPER_MAGIC:
    case UDF_SUPER_MAGIC:
    case SQUASHFS_MAGIC:
    case EROFS_SUPER_MAGIC_V1:
    case RAMFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case ECRYPTFS_SUPER_MAGIC:
      return {.watchSeesEveryChange = true};
    // NFS, SMB/CIFS, 9p, FUSE and every other type: changes may come from elsewhere.
    default:
      return {};
  }
}

std::optional<Traits> OfOpen(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return std::nullopt;
  return Of(static_cast<unsigned long>(fs.f_type));
}

std::optional<Traits> OfItem(const std::filesystem::path& item) {
  struct statfs fs {};
  if (::statfs(item.c_str(), &fs) != 0) return std::nullopt;
  return Of(static_cast<unsigned long>(fs.f_type));
}

}  // namespace FileSystemType
