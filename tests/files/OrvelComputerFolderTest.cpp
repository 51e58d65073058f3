/*
 * Tests a folder whose items are the mounted volumes rather than the entries of a directory. The
 * fixture writes a mount table in its work folder and points VolumeMng at it, so the tests decide
 * which disks exist. Calling Mount again swaps the table under a living folder object. The tests
 * compare the items the folder gives with that table, after creation, after its contents are
 * replaced and after archiving.
 */
#include "core/DictionaryServices.h"
#include "core/ErrMng.h"
#include "files/OFList.h"
#include "files/OrvelComputerFolder.h"
#include "files/OrvelFilePicComputer.h"
#include "files/OrvelFolderLoader.h"
#include "osbridge/VolumeMng.h"
#include "FilesTestSupport.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using FilesTest::WriteText;

// A mount table of "/" and one disk mounted in the (temporary) home folder.
class ComputerFolderTest : public FilesTest::FilesFixture {
 protected:
  void SetUp() override {
    ErrMng::SetSyslogSink([](int, const QString&) {});
    disk_ = home_.Path() / "Disk";
    fs::create_directories(disk_);
    Mount({disk_});
  }
  void TearDown() override {
    // The path leads into this test's own work folder, so it must not stay set for a later test.
    VolumeMng::SetMountTablePath({});
    ErrMng::SetSyslogSink(nullptr);
  }
  void Mount(const std::vector<fs::path>& disks) {
    // Rows have the layout of Linux's mountinfo: mount id, parent id, device numbers, root, mount
    // point, options, then after the dash the type, source and further options. The first disk
    // gets id 41 and /dev/sdf41, the next 42, both with parent 27, the row of "/".
    std::string table = "27 1 254:0 / / rw - ext4 /dev/vda rw\n";
    int id = 40;
    for (const auto& disk : disks) {
      const std::string n = std::to_string(++id);
      table += n + " 27 8:51 / " + disk.string() + " rw - ext4 /dev/sdf" + n + " rw\n";
    }
    WriteText(Work("mountinfo"), table);
    VolumeMng::SetMountTablePath(Work("mountinfo"));
  }
  static std::vector<fs::path> Items(OrvelFolder& folder) {
    std::vector<fs::path> items;
    // Items are numbered from 1 up to and including Count().
    for (int64_t i = 1; i <= folder.Count(); ++i) items.push_back(folder.GetContentsAtNum(i)->FolderItem());
    return items;
  }

  TestSupport::ScopedTempDir home_{"HOME"};
  fs::path disk_;
};

TEST_F(ComputerFolderTest, ItShowsTheVolumesUnderItsOwnName) {
  auto computer = MakeFile<OrvelComputerFolder>();
  EXPECT_EQ(computer->TrueFolderItem(), fs::exists("/Volumes") ? fs::path("/Volumes") : fs::path("/"));
  EXPECT_EQ(computer->DisplayName(), QStringLiteral("コンピュータ"));
  EXPECT_EQ(Items(*computer), (std::vector<fs::path>{"/", disk_}));
  EXPECT_TRUE(computer->UpdateOnChange());

  const QImage icon = computer->Icon();
  EXPECT_EQ(icon.size(), QSize(128, 128));
  EXPECT_EQ(icon.cacheKey(), OrvelFilePicComputer().cacheKey()) << "loaded once";
}

TEST_F(ComputerFolderTest, ContentsReplacedFromOutsideAreTheVolumesAgainAtOnce) {
  auto computer = MakeFile<OrvelComputerFolder>();
  ASSERT_EQ(computer->Count(), 2);
  WriteText(Work("stray.txt"), "s");
  const fs::path second = home_.Path() / "Second";
  fs::create_directories(second);
  Mount({disk_, second});
  // The leading nullptr fills slot 0, as items count from 1. The stray file must not show up,
  // while the second disk, mounted after the first Count, must.
  auto replacement = std::make_shared<OrvelFolder::FileList>(OrvelFolder::FileList{nullptr, MakeFile<OrvelFile>(Work("stray.txt"))});
  computer->SetContents(replacement, true);
  EXPECT_EQ(Items(*computer), (std::vector<fs::path>{"/", disk_, second}));
}

TEST_F(ComputerFolderTest, EveryDropIsRefusedWithThree) {
  auto computer = MakeFile<OrvelComputerFolder>();
  WriteText(Work("a.txt"), "a");
  EXPECT_EQ(computer->MoveFInto({}), 3);
  EXPECT_EQ(computer->MoveFInto({Work("a.txt"), Work("missing")}), 3);
  EXPECT_TRUE(fs::exists(Work("a.txt")));
  EXPECT_EQ(std::distance(fs::directory_iterator(disk_), fs::directory_iterator()), 0);
}

TEST_F(ComputerFolderTest, ArchivesAsTheComputerAndRestoresItsVolumes) {
  // Both classes are registered before any lookup by class id.
  OrvelComputerFolder::RegisterClass();
  OrvelFolder::RegisterClass();
  auto computer = MakeFile<OrvelComputerFolder>();
  EXPECT_EQ(DictionaryServices::GetClassIDByObject(computer.get()), OrvelComputerFolder::kClassId);
  // The id is written out, so changing the number that archives carry would fail here.
  auto restored = std::dynamic_pointer_cast<OrvelComputerFolder>(DictionaryServices::GetObjectByClassID(1004));
  ASSERT_TRUE(restored);
  restored->InitWithArchive(computer->Archive());
  EXPECT_EQ(Items(*restored), (std::vector<fs::path>{"/", disk_}));

  // The given switches are kept by its computer loader.
  auto recursive = OrvelFolderLoader::CreateDefault();
  recursive->IsRecursive = true;
  EXPECT_FALSE(MakeFile<OrvelComputerFolder>(recursive)->UpdateOnChange());
}

}  // namespace
