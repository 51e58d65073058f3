#include "core/DictionaryServices.h"
#include "core/ErrMng.h"
#include "files/OFList.h"
#include "files/OrvelComputerFolder.h"
#include "files/OrvelFolderMng.h"
#include "files/OrvelTrashFolder.h"
#include "osbridge/TrashPlaces.h"
#include "osbridge/VolumeMng.h"
#include "FilesTestSupport.h"
#include "support/StoppableBindfs.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using FilesTest::WriteText;

using TestSupport::StoppableBindfs;
using TestSupport::Watchdog;

// The home trash with three items and a disk mounted in the home folder whose trash holds
// two; the mount table is the test's own.
class TrashFolderTest : public FilesTest::FilesFixture {
 protected:
  void SetUp() override {
    ErrMng::SetSyslogSink([](int, const QString&) {});
    home_trash_ = dataHome_.Path() / "Trash" / "files";
    fs::create_directories(home_trash_);
    for (const char* name : {"a", "b", "c"}) WriteText(home_trash_ / name, name);
    disk_ = home_.Path() / "Disk";
    disk_trash_ = MakeVolumeTrash(disk_);
    for (const char* name : {"d", "e"}) WriteText(disk_trash_ / name, name);
    Mount({{disk_}});
  }
  void TearDown() override {
    VolumeMng::SetMountTablePath({});
    ErrMng::SetSyslogSink(nullptr);
  }
  // A volume's own trash folder, ".Trash-<uid>", private to the user.
  static fs::path MakeVolumeTrash(const fs::path& volume) {
    const fs::path trash = volume / (".Trash-" + std::to_string(::getuid()));
    fs::create_directories(trash / "files");
    fs::create_directories(trash / "info");
    ::chmod(trash.c_str(), 0700);
    return trash / "files";
  }
  struct Mounted {
    fs::path at;
    std::string type = "ext4";
  };
  void Mount(const std::vector<Mounted>& disks) {
    std::string table = "27 1 254:0 / / rw - ext4 /dev/vda rw\n";
    int id = 40;
    for (const auto& disk : disks) {
      fs::create_directories(disk.at);
      const std::string n = std::to_string(++id);
      table += n + " 27 8:" + n + " / " + disk.at.string() + " rw - " + disk.type + " /dev/sd" + n + " rw\n";
    }
    WriteText(Work("mountinfo"), table);
    VolumeMng::SetMountTablePath(Work("mountinfo"));
  }
  static std::vector<std::string> Names(OrvelFolder& folder) {
    std::vector<std::string> names;
    for (int64_t i = 1; i <= folder.Count(); ++i) names.push_back(folder.GetContentsAtNum(i)->FolderItem().filename());
    return names;
  }

  TestSupport::ScopedTempDir home_{"HOME"};
  fs::path home_trash_;
  fs::path disk_;
  fs::path disk_trash_;
};

TEST_F(TrashFolderTest, TheHomeTrashComesFirstThenEachVolumesTrash) {
  auto trash = MakeFile<OrvelTrashFolder>();
  EXPECT_EQ(trash->TrueFolderItem(), home_trash_);
  EXPECT_EQ(trash->DisplayName(), QStringLiteral("ゴミ箱"));
  ASSERT_EQ(trash->TFolds().size(), 1u);
  EXPECT_EQ(trash->Count(), 5);
  EXPECT_EQ(Names(*trash), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(trash->GetContentsAtNum(4)->FolderItem(), disk_trash_ / "d");
  EXPECT_FALSE(trash->GetContentsAtNum(0));
  EXPECT_FALSE(trash->GetContentsAtNum(6));

  // Look-ups by object and by name see the merged positions.
  EXPECT_EQ(trash->GetItemNum(trash->GetContentsAtNum(5)), 5);
  EXPECT_EQ(trash->GetItemNum(QStringLiteral("d"), 1), 4);
  EXPECT_EQ(trash->GetItemNum(QStringLiteral("a"), 2), 0);

  // Removal by position takes the item out of the part it lies in, never off the disk.
  trash->RemoveItem(4);
  trash->PrRemoveContentsAtNum(2);
  EXPECT_EQ(Names(*trash), (std::vector<std::string>{"a", "c", "e"}));
  EXPECT_TRUE(fs::exists(disk_trash_ / "d"));
  trash->RemoveItem(9);
  EXPECT_EQ(trash->Count(), 3);
}

// A user who never threw anything away has no trash folder yet: the trash still names its place.
TEST_F(TrashFolderTest, AHomeTrashNotMadeYetIsStillTheTrashsItem) {
  fs::remove_all(dataHome_.Path() / "Trash");
  auto trash = MakeFile<OrvelTrashFolder>();
  EXPECT_EQ(trash->FolderItem(), home_trash_);
  EXPECT_EQ(trash->TrueFolderItem(), home_trash_);
  EXPECT_EQ(trash->Count(), 2);  // the other volume's trash only
  EXPECT_TRUE(trash->Exists()) << "the Trash is there to show the other volume's trash";
  EXPECT_FALSE(trash->Update());
  EXPECT_FALSE(fs::exists(home_trash_)) << "looking never makes a trash";

  // Made by a later move to the Trash: its items join; taken away, they leave.
  fs::create_directories(home_trash_);
  WriteText(home_trash_ / "z", "z");
  EXPECT_TRUE(trash->Update());
  EXPECT_EQ(Names(*trash), (std::vector<std::string>{"z", "d", "e"}));
  EXPECT_FALSE(trash->Update());
  fs::remove_all(dataHome_.Path() / "Trash");
  EXPECT_TRUE(trash->Update());
  EXPECT_EQ(Names(*trash), (std::vector<std::string>{"d", "e"}));
  EXPECT_FALSE(trash->Update());
}

// No watch of the home trash sees the other volumes' trashes: each Update looks at them, and a
// change there counts as a load of the whole folder, which is what a window follows.
TEST_F(TrashFolderTest, EveryVolumeTrashIsFollowedAndItsChangeIsALoad) {
  auto trash = MakeFile<OrvelTrashFolder>();
  ASSERT_EQ(trash->Count(), 5);
  EXPECT_TRUE(trash->ChangesOutOfWatch());
  const std::shared_ptr<OrvelFolder> entry = trash->TFolds().at(0);
  trash->SetSelect(5, true);
  const std::shared_ptr<OrvelFile> selected = trash->GetContentsAtNum(5);

  WriteText(disk_trash_ / "f", "f");
  fs::remove(disk_trash_ / "d");
  const double before = trash->GetLastLoadTime();
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return QDateTime::currentMSecsSinceEpoch() / 1000.0 > before; }));
  EXPECT_TRUE(trash->Update());
  EXPECT_GT(trash->GetLastLoadTime(), before);
  EXPECT_EQ(Names(*trash), (std::vector<std::string>{"a", "b", "c", "e", "f"}));
  // The same part, its item kept with its selection.
  EXPECT_EQ(trash->TFolds().at(0), entry);
  EXPECT_EQ(trash->GetContentsAtNum(4), selected);
  EXPECT_TRUE(selected->IsSelected());
  EXPECT_FALSE(trash->Update());
}

TEST_F(TrashFolderTest, OneSelectionAcrossTheParts) {
  auto trash = MakeFile<OrvelTrashFolder>();
  trash->SetSelect(5, true);
  trash->SetSelect(2, true);
  auto selection = trash->Selection();
  ASSERT_EQ(selection->Count(), 2);
  EXPECT_EQ(selection->GetFileAtIndex(0)->FolderItem().filename(), "b") << "the home trash's part first";
  EXPECT_EQ(selection->GetFileAtIndex(1)->FolderItem().filename(), "e");
  EXPECT_EQ(trash->SelectionIndex(), (std::vector<int64_t>{2, 5}));
  EXPECT_EQ(trash->GetFocusedNum(), 2);

  trash->SelectAll();
  EXPECT_EQ(trash->Selection()->Count(), 5);
  trash->SelectNone();
  EXPECT_EQ(trash->Selection()->Count(), 0);
  EXPECT_EQ(trash->GetFocusedNum(), 0);

  trash->SetSelect(1, true);
  trash->SetSelect(4, true);
  trash->RemoveSelection();
  EXPECT_EQ(Names(*trash), (std::vector<std::string>{"b", "c", "e"}));
  EXPECT_TRUE(fs::exists(home_trash_ / "a"));
  EXPECT_TRUE(fs::exists(disk_trash_ / "d"));

  EXPECT_TRUE(trash->IsChild(*MakeFile<OrvelFile>(disk_trash_ / "e")));
  EXPECT_TRUE(trash->IsChild(*MakeFile<OrvelFile>(home_trash_ / "c")));
  EXPECT_FALSE(trash->IsChild(*MakeFile<OrvelFile>(Work("mountinfo"))));
}

TEST_F(TrashFolderTest, UpdateRebuildsWhenTheVolumesChange) {
  auto trash = MakeFile<OrvelTrashFolder>();
  ASSERT_EQ(trash->Count(), 5);
  EXPECT_FALSE(trash->Update());

  // A disk without a trash adds nothing and changes nothing.
  Mount({{disk_}, {home_.Path() / "Bare"}});
  EXPECT_FALSE(trash->Update());
  EXPECT_EQ(trash->TFolds().size(), 1u);

  const fs::path second = home_.Path() / "Second";
  WriteText(MakeVolumeTrash(second) / "f", "f");
  Mount({{disk_}, {home_.Path() / "Bare"}, {second}});
  EXPECT_TRUE(trash->Update());
  EXPECT_EQ(Names(*trash), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));

  Mount({{second}});
  EXPECT_TRUE(trash->Update());
  EXPECT_EQ(Names(*trash), (std::vector<std::string>{"a", "b", "c", "f"}));
  EXPECT_FALSE(trash->Update());
}

TEST_F(TrashFolderTest, TheTrashOfEveryFileSystemIsMergedWhereverItIsMounted) {
  // Outside the places where the desktop shows volumes: a disk mounted by hand, a memory file
  // system and the same disk bound a second time; and a kernel file system, which holds no
  // trash of the user's whatever lies at its place.
  const fs::path byHand = Work("srv") / "disk";
  const fs::path ram = Work("ram");
  const fs::path kernel = Work("proc");
  WriteText(MakeVolumeTrash(byHand) / "g", "g");
  WriteText(MakeVolumeTrash(ram) / "h", "h");
  WriteText(MakeVolumeTrash(kernel) / "k", "k");
  Mount({{disk_}, {byHand}, {ram, "tmpfs"}, {kernel, "proc"}, {Work("bound")}});
  fs::remove(Work("bound"));
  fs::create_directory_symlink(byHand, Work("bound"));

  auto trash = MakeFile<OrvelTrashFolder>();
  EXPECT_EQ(Names(*trash), (std::vector<std::string>{"a", "b", "c", "d", "e", "g", "h"}));
  EXPECT_FALSE(trash->Update());

  // Unmounted meanwhile: its items leave the list.
  fs::remove_all(byHand);
  Mount({{disk_}, {ram, "tmpfs"}});
  EXPECT_TRUE(trash->Update());
  EXPECT_EQ(Names(*trash), (std::vector<std::string>{"a", "b", "c", "d", "e", "h"}));
  EXPECT_FALSE(trash->Update());
}

TEST_F(TrashFolderTest, AVolumeTrashThatIsTheHomeTrashIsNotMergedTwice) {
  // The data home's trash is a link to the disk's trash: one folder, reached twice.
  fs::remove_all(dataHome_.Path() / "Trash");
  fs::create_directory_symlink(disk_trash_.parent_path(), dataHome_.Path() / "Trash");
  auto trash = MakeFile<OrvelTrashFolder>();
  EXPECT_TRUE(trash->TFolds().empty());
  EXPECT_EQ(Names(*trash), (std::vector<std::string>{"d", "e"}));
}

TEST_F(TrashFolderTest, DropsGoToTheFileOperationsTrashMove) {
  // The file operations' trash move, answering code 6.
  class RecordingFileOps : public FolderFileOpsService {
   public:
    int MoveFilesToTrash(const std::vector<Path>& items) override {
      moved = items;
      return 6;
    }
    std::vector<Path> moved;
  };
  const auto fileOps = std::make_shared<RecordingFileOps>();
  const ServiceScope scope = FolderFileOpsService::Install(fileOps);
  auto trash = MakeFile<OrvelTrashFolder>();
  const std::vector<fs::path> items{Work("x.jpg"), disk_ / "y.jpg"};
  EXPECT_EQ(trash->MoveFInto(items), 6) << "the code comes back unchanged";
  EXPECT_EQ(fileOps->moved, items);
}

TEST_F(TrashFolderTest, TheFactoryAndTheArchiveKnowTheTrash) {
  fs::create_directories(Work(".TRASH"));
  for (const fs::path& item : {Work(".Trash"), Work(".TRASH"), home_trash_, home_trash_.parent_path()})
    EXPECT_EQ(OrvelFolderMng::NewOrvelFolder(item)->FullTypeName(), QStringLiteral("OrvelTrashFolder")) << item;
  EXPECT_EQ(OrvelFolderMng::NewOrvelFolder(Work("Trash"))->FullTypeName(), QStringLiteral("OrvelFolder"));

  OrvelTrashFolder::RegisterClass();
  OrvelComputerFolder::RegisterClass();
  OrvelFolder::RegisterClass();
  auto trash = MakeFile<OrvelTrashFolder>();
  EXPECT_EQ(DictionaryServices::GetClassIDByObject(trash.get()), OrvelTrashFolder::kClassId);
  auto restored = std::dynamic_pointer_cast<OrvelTrashFolder>(DictionaryServices::GetObjectByClassID(1003));
  ASSERT_TRUE(restored);
  restored->InitWithArchive(trash->Archive());
  EXPECT_EQ(restored->Count(), 5);
}

// A volume whose server stopped answering (a network or FUSE server gone) keeps the Trash neither
// from opening nor from updating: the Trash shows what answers, and the volume's part again once
// it answers.
TEST_F(TrashFolderTest, AVolumeThatStopsAnsweringIsLeftOutUntilItAnswersAgain) {
  const fs::path served = Work("served");
  WriteText(MakeVolumeTrash(served) / "s", "s");
  StoppableBindfs mount(served, Work("fuse"));
  if (!mount.Mounted()) GTEST_SKIP() << mount.WhyNot();
  Mount({{disk_}, {Work("fuse"), "fuse.bindfs"}});
  const std::vector<std::string> all{"a", "b", "c", "d", "e", "s"};
  const std::vector<std::string> answering{"a", "b", "c", "d", "e"};
  auto open = MakeFile<OrvelTrashFolder>();
  ASSERT_EQ(Names(*open), all);

  mount.Stop();
  std::shared_ptr<OrvelTrashFolder> opened;
  {
    Watchdog dog([&] { mount.Go(); }, std::chrono::seconds(30));
    // An open Trash lets the volume's part go; a Trash opened now shows what answers.
    EXPECT_TRUE(open->Update());
    EXPECT_EQ(Names(*open), answering);
    opened = MakeFile<OrvelTrashFolder>();
    EXPECT_EQ(Names(*opened), answering);
    EXPECT_FALSE(opened->Update());
    dog.End();
    ASSERT_FALSE(dog.Fired()) << "the Trash waited on the volume that does not answer";
  }

  mount.Go();
  for (const auto& trash : {open, opened}) {
    EXPECT_TRUE(TestSupport::PumpUntil([&] {
      trash->Update();
      return Names(*trash) == all;
    }, 30000));
  }
}

}  // namespace
