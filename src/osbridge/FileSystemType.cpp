#include "osbridge/FileSystemType.h"

#include "osbridge/VolumeFacts.h"

#include <linux/magic.h>
#include <sys/statfs.h>

#include <map>
#include <string>

namespace FileSystemType {
namespace {

// Types the kernel's headers leave out.
constexpr unsigned long kNtfs = 0x5346544e;  // ntfs and ntfs3
constexpr unsigned long kZfs = 0x2fc12fc1;
constexpr unsigned long kJfs = 0x3153464a;
constexpr unsigned long kHfsPlus = 0x482b;
constexpr unsigned long kBcachefs = 0xca451a4e;
constexpr unsigned long kMqueue = 0x19800202;
constexpr unsigned long kConfigfs = 0x62656570;

// The type number of each name the mount table gives for a type Of knows; network and FUSE
// names are left out, as every name that is not here.
// Never destroyed: objects destroyed at the program's exit may still ask.
const std::map<std::string, unsigned long, std::less<>>& NumbersByName() {
  static const auto* numbers = new std::map<std::string, unsigned long, std::less<>>{
      {"ext2", EXT4_SUPER_MAGIC},    {"ext3", EXT4_SUPER_MAGIC},       {"ext4", EXT4_SUPER_MAGIC},
      {"tmpfs", TMPFS_MAGIC},        {"devtmpfs", TMPFS_MAGIC},        {"f2fs", F2FS_SUPER_MAGIC},
      {"btrfs", BTRFS_SUPER_MAGIC},  {"xfs", XFS_SUPER_MAGIC},         {"vfat", MSDOS_SUPER_MAGIC},
      {"msdos", MSDOS_SUPER_MAGIC},  {"exfat", EXFAT_SUPER_MAGIC},     {"ntfs", kNtfs},
      {"ntfs3", kNtfs},              {"zfs", kZfs},                    {"jfs", kJfs},
      {"hfsplus", kHfsPlus},         {"bcachefs", kBcachefs},          {"nilfs2", NILFS_SUPER_MAGIC},
      {"reiserfs", REISERFS_SUPER_MAGIC}, {"iso9660", ISOFS_SUPER_MAGIC}, {"udf", UDF_SUPER_MAGIC},
      {"squashfs", SQUASHFS_MAGIC},  {"erofs", EROFS_SUPER_MAGIC_V1},  {"ramfs", RAMFS_MAGIC},
      {"overlay", OVERLAYFS_SUPER_MAGIC}, {"ecryptfs", ECRYPTFS_SUPER_MAGIC},
      {"proc", PROC_SUPER_MAGIC},    {"sysfs", SYSFS_MAGIC},           {"devpts", DEVPTS_SUPER_MAGIC},
      {"cgroup", CGROUP_SUPER_MAGIC}, {"cgroup2", CGROUP2_SUPER_MAGIC}, {"debugfs", DEBUGFS_MAGIC},
      {"tracefs", TRACEFS_MAGIC},    {"securityfs", SECURITYFS_MAGIC}, {"pstore", PSTOREFS_MAGIC},
      {"bpf", BPF_FS_MAGIC},         {"mqueue", kMqueue},              {"hugetlbfs", HUGETLBFS_MAGIC},
      {"configfs", kConfigfs},       {"binfmt_misc", BINFMTFS_MAGIC},  {"efivarfs", EFIVARFS_MAGIC},
      {"nsfs", NSFS_MAGIC},          {"selinuxfs", SELINUX_MAGIC}};
  return *numbers;
}

}  // namespace

Traits Of(unsigned long type) {
  switch (type) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 alike
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
      return {.watchSeesEveryChange = true, .looksUpAsListed = true, .foldsCaseWhereMarked = true,
              .alwaysAnswers = true};
    case BTRFS_SUPER_MAGIC:
      return {.watchSeesEveryChange = true, .looksUpAsListed = true, .alwaysAnswers = true};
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
      return {.watchSeesEveryChange = true, .alwaysAnswers = true};
    // The kernel's own file systems: made by this machine, they answer at once; what changes
    // there is nothing a watch is asked about.
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
    case kMqueue:
    case HUGETLBFS_MAGIC:
    case kConfigfs:
    case BINFMTFS_MAGIC:
    case EFIVARFS_MAGIC:
    case NSFS_MAGIC:
    case SELINUX_MAGIC:
      return {.alwaysAnswers = true};
    // NFS, SMB/CIFS, 9p, FUSE and every other type: changes may come from elsewhere.
    default:
      return {};
  }
}

Traits OfName(std::string_view name) {
  const auto& numbers = NumbersByName();
  const auto found = numbers.find(name);
  return found == numbers.end() ? Traits{} : Of(found->second);
}

std::optional<Traits> OfOpen(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return std::nullopt;
  return Of(static_cast<unsigned long>(fs.f_type));
}

std::optional<Traits> OfItem(const std::filesystem::path& item) {
  // A volume that may not answer is told by the mount table: statfs would wait on it.
  if (VolumeFacts::MountTable().MayNotAnswer(item)) return Traits{};
  struct statfs fs {};
  if (::statfs(item.c_str(), &fs) != 0) return std::nullopt;
  return Of(static_cast<unsigned long>(fs.f_type));
}

}  // namespace FileSystemType
