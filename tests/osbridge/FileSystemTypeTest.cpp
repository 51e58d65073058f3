#include "osbridge/FileSystemType.h"

#include "support/ScopedBindfs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <linux/magic.h>

namespace FileSystemTypeCases {

struct Case {
  const char* name;
  unsigned long type;
  bool watchSeesEveryChange;
  bool looksUpAsListed;
  bool foldsCaseWhereMarked;
};

// A disk of this machine keeps its watch; a volume that others write (a network share, a FUSE
// server) or a type nobody knows is looked at instead. Names are taken as listed only where the
// file system compares them byte for byte.
TEST(FileSystemTypeTest, TheTypeDecidesWhatIsTrusted) {
  const Case cases[] = {
      {"ext4", EXT4_SUPER_MAGIC, true, true, true},
      {"tmpfs", TMPFS_MAGIC, true, true, true},
      {"f2fs", F2FS_SUPER_MAGIC, true, true, true},
      {"btrfs", BTRFS_SUPER_MAGIC, true, true, false},
      {"xfs", XFS_SUPER_MAGIC, true, false, false},
      {"vfat", MSDOS_SUPER_MAGIC, true, false, false},
      {"exfat", EXFAT_SUPER_MAGIC, true, false, false},
      {"ntfs3", 0x5346544e, true, false, false},
      {"zfs", 0x2fc12fc1, true, false, false},
      {"overlay", OVERLAYFS_SUPER_MAGIC, true, false, false},
      {"iso9660", ISOFS_SUPER_MAGIC, true, false, false},
      {"nfs", NFS_SUPER_MAGIC, false, false, false},
      {"smbfs", SMB_SUPER_MAGIC, false, false, false},
      {"cifs", CIFS_SUPER_MAGIC, false, false, false},
      {"smb3", SMB2_SUPER_MAGIC, false, false, false},
      {"9p", V9FS_MAGIC, false, false, false},
      {"fuse (sshfs, bindfs)", FUSE_SUPER_MAGIC, false, false, false},
      {"afs", AFS_SUPER_MAGIC, false, false, false},
      {"ceph", CEPH_SUPER_MAGIC, false, false, false},
      {"unknown", 0x12345678, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileSystemType::Traits traits = FileSystemType::Of(c.type);
    EXPECT_EQ(traits.watchSeesEveryChange, c.watchSeesEveryChange);
    EXPECT_EQ(traits.looksUpAsListed, c.looksUpAsListed);
    EXPECT_EQ(traits.foldsCaseWhereMarked, c.foldsCaseWhereMarked);
  }
}

// The item's own volume answers, not the disk it is mounted on; an item that is not there has no
// answer.
TEST(FileSystemTypeTest, AnItemIsJudgedByTheVolumeThatHoldsIt) {
  TestSupport::ScopedTempDir dir;
  EXPECT_FALSE(FileSystemType::OfItem(dir.Path() / "missing").has_value());
  TestSupport::ScopedBindfs fuse;
  if (!fuse.Mounted()) GTEST_SKIP() << fuse.WhyNot();
  std::filesystem::create_directory(fuse.Path() / "inside");
  const std::optional<FileSystemType::Traits> onFuse = FileSystemType::OfItem(fuse.Path() / "inside");
  ASSERT_TRUE(onFuse.has_value());
  EXPECT_FALSE(onFuse->watchSeesEveryChange);
  EXPECT_FALSE(onFuse->looksUpAsListed);
}

}  // namespace FileSystemTypeCases
