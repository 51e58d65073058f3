#include <gtest/gtest.h>

#include "OsbridgeTestSupport.h"
#include "osbridge/InodeSearch.h"
#include "support/HeldVolume.h"
#include "support/OwnMountTable.h"
#include "support/TestSupport.h"

#include <sys/stat.h>

namespace fs = std::filesystem;
using OsbridgeTest::MakeFile;

namespace {

InodeSearch::FileId IdOf(const fs::path& item) {
  struct stat st {};
  EXPECT_EQ(lstat(item.c_str(), &st), 0) << item;
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace

TEST(InodeSearch, WalkStopsAfterItsEntryBudget) {
  TestSupport::ScopedTempDir temp;
  const fs::path root = temp.Path();
  for (const char* name : {"a", "b", "c"}) MakeFile(root / name);
  const fs::path target = MakeFile(root / "z" / "target.jpg");
  const InodeSearch::FileId id = IdOf(target);

  // a, b, c and z are four entries at level 1; the target is the fifth entry looked at.
  EXPECT_EQ(InodeSearch::FindNearby(root, id, {5, 6}), target);
  EXPECT_EQ(InodeSearch::FindNearby(root, id, {4, 6}), fs::path());
  EXPECT_EQ(InodeSearch::FindNearby(root, id, {5, 1}), fs::path());
  EXPECT_EQ(InodeSearch::FindNearby(root / "z", id, {1, 1}), target);
}

TEST(InodeSearch, WalkTakesTheNearestOfTwoNamesForOneFile) {
  TestSupport::ScopedTempDir temp;
  const fs::path root = temp.Path();
  const fs::path deep = MakeFile(root / "a" / "b" / "deep.jpg");
  const fs::path near = root / "z" / "near.jpg";
  fs::create_directory(root / "z");
  fs::create_hard_link(deep, near);
  EXPECT_EQ(InodeSearch::FindNearby(root, IdOf(deep)), near);
  EXPECT_EQ(InodeSearch::FindInFolder(root / "z", IdOf(deep)), near);
}

TEST(InodeSearch, LinksAreNeverFollowedBelowTheStart) {
  TestSupport::ScopedTempDir temp;
  TestSupport::ScopedTempDir elsewhere;
  const fs::path target = MakeFile(elsewhere.Path() / "x" / "target.jpg");
  const InodeSearch::FileId id = IdOf(target);
  fs::create_directory_symlink(elsewhere.Path() / "x", temp.Path() / "link");
  EXPECT_EQ(InodeSearch::FindNearby(temp.Path(), id), fs::path());
  EXPECT_EQ(InodeSearch::FindInFolder(temp.Path() / "link", id), temp.Path() / "link" / "target.jpg");

  // A link to the target is an item of its own, not the target.
  fs::create_symlink(target, temp.Path() / "file-link");
  EXPECT_EQ(InodeSearch::FindInFolder(temp.Path(), id), fs::path());
  // The start itself may be reached through a link.
  EXPECT_EQ(InodeSearch::FindNearby(temp.Path() / "link", id), temp.Path() / "link" / "target.jpg");
}

TEST(InodeSearch, OtherDevicesAndMissingFoldersGiveNothing) {
  TestSupport::ScopedTempDir temp;
  const fs::path target = MakeFile(temp.Path() / "d" / "t.jpg");
  InodeSearch::FileId id = IdOf(target);
  EXPECT_EQ(InodeSearch::FindNearby(temp.Path() / "missing", id), fs::path());
  EXPECT_EQ(InodeSearch::FindInFolder(temp.Path() / "missing", id), fs::path());
  EXPECT_EQ(InodeSearch::FindNearby(target, id), fs::path());
  id.dev += 1;
  EXPECT_EQ(InodeSearch::FindNearby(temp.Path(), id), fs::path());
}

// The main thread's look through a folder on a share that does not answer waits for nothing and
// finds nothing; once the share answers, the entry is found.
TEST(InodeSearch, AFolderOnAShareThatDoesNotAnswerIsLookedThroughOnItsOwnThread) {
  TestSupport::ScopedTempDir temp;
  const fs::path share = temp.Path() / "share";
  const fs::path target = MakeFile(share / "renamed.jpg");
  const InodeSearch::FileId id = IdOf(target);
  const TestSupport::OwnMountTable table({{share, "fuse.sshfs"}});
  {
    TestSupport::HeldVolume held(share);
    ASSERT_TRUE(held.Hangs());
    EXPECT_EQ(InodeSearch::FindInFolder(share, id), fs::path());
  }
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return InodeSearch::FindInFolder(share, id) == target; }));
}

// A folder of this disk that holds a share's mount point is searched without a look at the
// mount point, which would wait on the share for as long as it does not answer: the mount point
// is never a hit, while an item beside it still is.
TEST(InodeSearch, AShareMountedInTheFolderSearchedIsNeverLookedAt) {
  TestSupport::ScopedTempDir temp;
  const fs::path share = temp.Path() / "d" / "share";
  fs::create_directories(share);
  const fs::path beside = MakeFile(temp.Path() / "d" / "beside.jpg");
  const TestSupport::OwnMountTable table({{share, "fuse.sshfs"}});
  EXPECT_EQ(InodeSearch::FindInFolder(temp.Path() / "d", IdOf(share)), fs::path());
  EXPECT_EQ(InodeSearch::FindNearby(temp.Path(), IdOf(share)), fs::path());
  EXPECT_EQ(InodeSearch::FindInFolder(temp.Path() / "d", IdOf(beside)), beside);
  EXPECT_EQ(InodeSearch::FindNearby(temp.Path(), IdOf(beside)), beside);
}
