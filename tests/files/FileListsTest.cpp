/*
 * Checks the two lists of files: FList, which holds paths, and OFList, which holds shared
 * OrvelFile objects, as well as the conversions between them. The tests work on real files that
 * they write and remove, so a list can fall behind the disk until it is updated or converted. One
 * test also covers a share that does not answer, where it is not yet known whether an item exists.
 */
#include "files/FList.h"
#include "files/OFList.h"

#include "FilesTestSupport.h"
#include "files/OrvelFile.h"
#include "support/HeldVolume.h"
#include "support/OwnMountTable.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class FileListsTest : public FilesTest::FilesFixture {
 protected:
  // Writes the file before giving its path, because an FList ignores paths that do not exist.
  fs::path File(const std::string& name) {
    const fs::path path = Work(name);
    FilesTest::WriteText(path, "x");
    return path;
  }
};

TEST_F(FileListsTest, IndexesOutsideTheListGiveNothing) {
  FList flist(File("a.jpg"));
  flist.AddFile(File("b.jpg"));
  OFList olist(MakeFile(File("c.jpg")));
  // These are the two values just outside the valid range of 0 to Count() - 1. The object list is
  // asked with its own count, 1, rather than the 2 of the path list.
  for (int64_t index : {int64_t{-1}, flist.Count()}) {
    EXPECT_TRUE(flist.GetFileAtIndex(index).empty());
    EXPECT_EQ(olist.GetFileAtIndex(index == -1 ? -1 : olist.Count()), nullptr);
  }
  // With two entries, index 2 is already past the end. Removing there or at -1 must do nothing.
  flist.RemoveFileAtIndex(flist.Count());
  flist.RemoveFileAtIndex(-1);
  EXPECT_EQ(flist.Count(), 2);
  flist.RemoveFileAtIndex(0);
  EXPECT_EQ(flist.GetFiles(), std::vector<fs::path>{Work("b.jpg")});
}

TEST_F(FileListsTest, FListTakesExistingItemsOnly) {
  FList flist;
  flist.AddFile(Work("missing.jpg"));
  flist.AddFile({});
  EXPECT_EQ(FList(Work("missing.jpg")).Count(), 0);
  EXPECT_EQ(flist.Count(), 0);
  flist.Update();
  EXPECT_EQ(flist.Count(), 0);
}

// An item on a share that has not answered is neither there nor missing: the list keeps it, and
// drops it once the share says it is gone.
TEST_F(FileListsTest, FListKeepsAnItemWhoseVolumeHasNotAnswered) {
  const fs::path share = Work("share");
  fs::create_directories(share);
  const fs::path there = File("share/there.jpg");
  const fs::path gone = share / "gone.jpg";
  // Makes the plain test folder pass for an sshfs mount, so that it is treated as a share.
  const TestSupport::OwnMountTable table({{share, "fuse.sshfs"}});
  FList list;
  {
    // The share stays silent only while this object lives. The end of the block lets it answer
    // again.
    TestSupport::HeldVolume volume(share);
    ASSERT_TRUE(volume.Hangs());
    list.AddFile(there);
    list.AddFile(gone);
    list.Update();
    EXPECT_EQ(list.GetFiles(), (std::vector<fs::path>{there, gone}));
    // The item made of it names it as the list does, to be opened once the share answers.
    EXPECT_EQ(MakeFile<OrvelFile>(gone)->FolderItem(), gone);
  }
  // The answer arrives some time after the release, so Update is repeated until the missing file
  // has been dropped and one entry is left.
  EXPECT_TRUE(TestSupport::PumpUntil([&] {
    list.Update();
    return list.Count() == 1;
  }));
  EXPECT_EQ(list.GetFiles(), std::vector<fs::path>{there});
  EXPECT_EQ(FList(gone).Count(), 0);
  // The same call gave the path while the share was silent. Now that the file is known to be
  // missing, the path is empty.
  EXPECT_EQ(MakeFile<OrvelFile>(gone)->FolderItem(), fs::path());
}

TEST_F(FileListsTest, UpdateDropsGoneItemsAndKeepsTheOrder) {
  FList flist;
  for (const char* name : {"1.jpg", "2.jpg", "3.jpg"}) flist.AddFile(File(name));
  // With all files present, Update must not drop anything.
  flist.Update();
  EXPECT_EQ(flist.Count(), 3);
  fs::remove(Work("2.jpg"));
  flist.Update();
  EXPECT_EQ(flist.GetFiles(), (std::vector<fs::path>{Work("1.jpg"), Work("3.jpg")}));
}

TEST_F(FileListsTest, AddFListMakesObjectsForExistingItemsAndPrunesTheGivenList) {
  FList flist;
  for (const char* name : {"1.jpg", "2.jpg", "3.jpg"}) flist.AddFile(File(name));
  fs::remove(Work("2.jpg"));
  OFList olist;
  // The path list is updated on the way, so "2.jpg" disappears from it as well and both lists end
  // up with the same two files.
  olist.AddFList(&flist);
  olist.AddFList(nullptr);
  EXPECT_EQ(flist.GetFiles(), (std::vector<fs::path>{Work("1.jpg"), Work("3.jpg")}));
  ASSERT_EQ(olist.Count(), 2);
  EXPECT_EQ(olist.GetFileAtIndex(0)->TrueFolderItem(), Work("1.jpg"));
  EXPECT_EQ(olist.GetFileAtIndex(1)->TrueFolderItem(), Work("3.jpg"));
}

TEST_F(FileListsTest, GetFileListLeavesOutGoneFiles) {
  OFList olist;
  for (const char* name : {"1.jpg", "2.jpg", "3.jpg"}) olist.AddFile(MakeFile(File(name)));
  fs::remove(Work("1.jpg"));
  EXPECT_EQ(olist.GetFileList().GetFiles(), (std::vector<fs::path>{Work("2.jpg"), Work("3.jpg")}));
  // Only the new path list is filtered. The object list keeps its entry for the removed file.
  EXPECT_EQ(olist.Count(), 3);
}

TEST_F(FileListsTest, AddFilesTakesTheItemsOfFolderContents) {
  const auto a = MakeFile(File("a.jpg"));
  const auto b = MakeFile(File("b.jpg"));
  const std::vector<std::shared_ptr<OrvelFile>> contents = {nullptr, a, b};  // position 0 empty
  OFList olist;
  olist.AddFiles(contents);
  olist.AddFile(nullptr);
  EXPECT_EQ(olist.GetFiles(), (std::vector<std::shared_ptr<OrvelFile>>{a, b}));
}

TEST_F(FileListsTest, AddListOfItselfDoublesEachEntryOnce) {
  const auto a = MakeFile(File("a.jpg"));
  const auto b = MakeFile(File("b.jpg"));
  OFList olist;
  olist.AddFile(a);
  olist.AddFile(b);
  // The list grows while it is being read. Reading up to the moving end would not finish, so only
  // the two entries present at the start may be copied, giving four.
  olist.AddList(&olist);
  olist.AddList(nullptr);
  EXPECT_EQ(olist.GetFiles(), (std::vector<std::shared_ptr<OrvelFile>>{a, b, a, b}));
  EXPECT_EQ(OFList(nullptr).Count(), 0);
}

}  // namespace
