/*
 * Checks the label names and colours, the version cut from a kernel release, and how rows of a
 * mountinfo-style table become the lists of volumes and file systems. The Volumes fixture writes a
 * table into its own temporary folder and points VolumeMng at it. That path is state shared by the
 * whole process, so it is emptied after each test, and a fixture test that never calls UseTable
 * reads the system's own table. The RootOf cases are handed their volumes and need no table.
 */
#include <gtest/gtest.h>

#include "OsbridgeTestSupport.h"
#include "support/TestSupport.h"
#include "osbridge/MacSysInfoMng.h"
#include "osbridge/VolumeMng.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace MacSysInfoMng;

TEST(LabelTable, NamesAndColoursByIndex) {
  const QString names[] = {"なし", "グレイ", "グリーン", "パープル",
                           "ブルー", "イエロー", "レッド", "オレンジ"};
  const QRgb colours[] = {0x000000, 0xA8A8A8, 0x6CC04A, 0xB57EDC,
                          0x4A90E2, 0xF5D033, 0xE5484D, 0xF29A38};
  for (int i = 0; i <= 7; ++i) {
    EXPECT_EQ(MacSys_GetLabelStrAtIndex(i), names[i]) << i;
    // The table holds colours without alpha while rgb() reports an opaque one, so 0xA8A8A8 has to
    // be compared as 0xFFA8A8A8.
    EXPECT_EQ(MacSys_GetLabelColorAtIndex(i).rgb(), 0xFF000000 | colours[i]) << i;
  }
  // One below the first index, one past the last and one far off: each gives an empty name and
  // black.
  for (int outside : {-1, 8, 1000}) {
    EXPECT_EQ(MacSys_GetLabelStrAtIndex(outside), QString()) << outside;
    EXPECT_EQ(MacSys_GetLabelColorAtIndex(outside), QColor(Qt::black)) << outside;
  }
}

TEST(SysVersion, ThreeNumbersFromTheKernelRelease) {
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"))
                  .match(MacSys_GetSysVersion())
                  .hasMatch())
      << MacSys_GetSysVersion().toStdString();
  // Reading stops at the first part that is no plain number, missing numbers become 0 and a fourth
  // is dropped. So "5.10-rc1" gives 5.10.0, not 5.10.1.
  const std::pair<const char*, const char*> cases[] = {
      {"6.1.0-13-amd64", "6.1.0"}, {"6.18.44-fc-v1607", "6.18.44"}, {"5.15", "5.15.0"},
      {"6", "6.0.0"},              {"4.19.0.1", "4.19.0"},          {"5.10-rc1", "5.10.0"},
      {"", "0.0.0"},               {"rolling", "0.0.0"}};
  for (const auto& [release, version] : cases)
    EXPECT_EQ(SysVersionOfRelease(QString::fromLatin1(release)), QString::fromLatin1(version))
        << release;
  EXPECT_TRUE(MacSys_IsRunningOnMacOSX());
  EXPECT_TRUE(MacSys_IsOS10_6After());
}

class Volumes : public ::testing::Test {
 protected:
  void TearDown() override { VolumeMng::SetMountTablePath({}); }

  void UseTable(const std::string& text) {
    OsbridgeTest::MakeFile(table_, text);
    VolumeMng::SetMountTablePath(table_);
  }

  TestSupport::ScopedTempDir temp_;
  // Must stay declared after temp_, since members are initialised in order of declaration and this
  // one asks temp_ for its path.
  fs::path table_ = temp_.Path() / "mountinfo";
};

TEST_F(Volumes, KeepsWhatTheUserSeesInTableOrder) {
  // The rows are built for whoever runs the test, because a mount under /run/media counts only
  // below that user's own name: the row for someoneelse is dropped.
  const std::string user = getpwuid(getuid())->pw_name;
  const std::string home = QFile::encodeName(QDir::homePath()).toStdString();
  UseTable("21 27 0:20 / /proc rw,relatime - proc proc rw\n"
           "27 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
           "30 27 0:27 / /run rw - tmpfs tmpfs rw\n"
           "40 27 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
           "41 27 8:17 / /media/u/USB rw,nosuid shared:5 master:2 - vfat /dev/sdb1 rw\n"
           "42 27 8:33 / /run/media/" + user + "/CAM rw - exfat /dev/sdc1 rw\n"
           "43 27 0:50 / " + home + "/net rw - fuse.sshfs host:/ rw\n"
           "44 27 0:51 / " + home + "/.cache/doc rw - fuse.portal portal rw\n"
           "45 27 8:49 / /media/u/My\\040Disk rw - ext4 /dev/sdd1 rw\n"
           "46 27 8:50 / /run/media/someoneelse/X rw - ext4 /dev/sde1 rw\n"
           "47 27 8:51 / /mnt rw - ext4 /dev/sdf1 rw\n"
           "48 27 8:52 / /mnt/backup rw - ext4 /dev/sdg1 rw\n"
           "49 27 0:60 / /media/u/ram rw - tmpfs tmpfs rw\n"
           "50 41 8:17 / /media/u/USB rw - vfat /dev/sdb1 rw\n"
           "garbage line\n");
  // Left out are the proc and tmpfs mounts, /boot/efi, the portal under .cache, /mnt itself
  // (though /mnt/backup stays), the second mount on /media/u/USB and the malformed line. The table
  // writes a space as octal \040, so My\040Disk comes back as "My Disk".
  const std::vector<fs::path> expected = {"/",
                                          "/media/u/USB",
                                          "/run/media/" + user + "/CAM",
                                          home + "/net",
                                          "/media/u/My Disk",
                                          "/mnt/backup"};
  EXPECT_EQ(VolumeMng::Volumes(), expected);
  ASSERT_EQ(VolumeMng::VolumeCount(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(VolumeMng::Volume(i), expected[static_cast<size_t>(i)]);
  EXPECT_EQ(VolumeMng::Volume(VolumeMng::VolumeCount()), fs::path());
  EXPECT_EQ(VolumeMng::Volume(-1), fs::path());
}

TEST_F(Volumes, FileSystemsAreEveryMountButTheKernelsOwn) {
  UseTable("21 27 0:20 / /proc rw,relatime - proc proc rw\n"
           "22 27 0:21 / /sys rw - sysfs sysfs rw\n"
           "23 27 0:6 / /dev rw - devtmpfs devtmpfs rw\n"
           "27 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
           "30 27 0:27 / /run rw - tmpfs tmpfs rw\n"
           "40 27 8:1 / /srv/disk rw - ext4 /dev/sda1 rw\n"
           "41 27 0:40 / /tmp/scratch\\040space rw - tmpfs tmpfs rw\n"
           "44 27 0:51 / /home/u/.cache/doc rw - fuse.portal portal rw\n"
           "45 40 8:1 / /srv/disk rw - ext4 /dev/sda1 rw\n"
           "garbage line\n");
  // Unlike Volumes(), this keeps tmpfs mounts and places such as /srv. The portal is dropped along
  // with proc, sysfs and devtmpfs, and /srv/disk, mounted twice, is listed once.
  EXPECT_EQ(VolumeMng::FileSystems(), (std::vector<fs::path>{"/", "/run", "/srv/disk", "/tmp/scratch space"}));
}

// The kernel's table reports no size; a file system mounted here is read from it.
TEST_F(Volumes, TheSystemTableIsReadWhole) {
  TestSupport::ScopedTmpfs mounted;
  if (!mounted.Mounted()) GTEST_SKIP() << mounted.WhyNot();
  const std::vector<fs::path> all = VolumeMng::FileSystems();
  // Other mounts differ from machine to machine, so only the one made here is looked for.
  EXPECT_NE(std::find(all.begin(), all.end(), mounted.Path().lexically_normal()), all.end());
}

TEST_F(Volumes, RootComesFirstEvenWhenTheTableSaysOtherwise) {
  UseTable("41 1 8:17 / /media/u/USB rw - vfat /dev/sdb1 rw\n"
           "27 1 0:30 / / rw - overlay overlay rw\n");
  EXPECT_EQ(VolumeMng::Volumes(), (std::vector<fs::path>{"/", "/media/u/USB"}));
}

TEST_F(Volumes, TheTableIsReadAnewAtEveryCall) {
  UseTable("");
  // An empty table still counts one volume, because root is supplied even when no row names it.
  EXPECT_EQ(VolumeMng::VolumeCount(), 1);
  UseTable("41 1 8:17 / /mnt/stick rw - vfat /dev/sdb1 rw\n");
  EXPECT_EQ(VolumeMng::VolumeCount(), 2);
  // A table that cannot be found gives root alone, not an empty list.
  VolumeMng::SetMountTablePath(temp_.Path() / "missing");
  EXPECT_EQ(VolumeMng::Volumes(), std::vector<fs::path>{"/"});
}

TEST_F(Volumes, TheSystemTableStartsWithRoot) {
  ASSERT_GE(VolumeMng::VolumeCount(), 1);
  EXPECT_EQ(VolumeMng::Volume(0), fs::path("/"));
}

TEST(VolumeRoot, TheLongestVolumeHoldingTheItemByWholeComponents) {
  // The inner volume ends in a slash, yet the root expected for it has none; fs::path treats the
  // two spellings as different, so the answer must come back normalised.
  const std::vector<fs::path> volumes = {"/", "/media/usb", "/media/usb/inner/", "/mnt"};
  const struct {
    fs::path item;
    fs::path root;
  } cases[] = {
      {"/home/me/a.jpg", "/"},
      {"/media/usb", "/media/usb"},
      {"/media/usb/x/../inner/y", "/media/usb/inner"},
      {"/media/usb2/x", "/"},  // a prefix of the name is no prefix of the path
      {"/mnt/", "/mnt"},
  };
  for (const auto& c : cases) EXPECT_EQ(VolumeMng::RootOf(c.item, volumes), c.root) << c.item;
  // With no volume above the item, not even root, the answer is an empty path.
  EXPECT_TRUE(VolumeMng::RootOf("/home", {"/media/usb"}).empty());
}
