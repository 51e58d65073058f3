#include "files/OrvelFolderLoader.h"

#include "FilesTestSupport.h"
#include "core/Clock.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "files/FileItemPool.h"
#include "files/FileTypeMng.h"
#include "files/OrvelFile.h"
#include "osbridge/BasicFileInfo.h"
#include "support/LoggedRows.h"
#include "support/OwnMountTable.h"
#include "support/StoppableBindfs.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using FilesTest::WriteText;

// Installs process-wide hooks before each test and takes them out afterwards, so that they do not
// leak into other tests.
class LoaderTest : public FilesTest::FilesFixture {
 protected:
  void SetUp() override {
    // Must be in place before a loader is asked to drop non-pictures. The test files hold just "x"
    // or nothing, so whether they count as pictures goes by their names.
    FileTypeMng::InstallImageFileTest();
    ErrMng::SetSyslogSink([](int, const QString&) {});
  }
  void TearDown() override {
    ErrMng::SetSyslogSink(nullptr);
    BasicFileInfo::SetImageFileTest(nullptr);
  }

  // Names of a 1-based listing; fails when slot 0 is not empty.
  static std::vector<std::string> Names(const OrvelFolderLoader::PathList& items) {
    // EXPECT_FALSE does not leave the function, so the next line has to return before items[0] is
    // read from an empty list.
    EXPECT_FALSE(items.empty());
    if (items.empty()) return {};
    EXPECT_TRUE(items[0].empty());
    std::vector<std::string> names;
    for (size_t i = 1; i < items.size(); ++i) names.push_back(items[i].filename().string());
    return names;
  }
  // Paths of a 1-based listing relative to root.
  static std::vector<std::string> Relative(const OrvelFolderLoader::PathList& items, const fs::path& root) {
    // Works on the path text without touching the disk, so links are not resolved and a file
    // reached through a link would show under the link's name. Slot 0 is skipped unchecked.
    std::vector<std::string> names;
    for (size_t i = 1; i < items.size(); ++i) names.push_back(items[i].lexically_relative(root).string());
    return names;
  }

  // a.jpg, B.PNG, notes.txt, .dot.jpg, hid.jpg (in .hidden), sub/c.gif, link -> sub.
  fs::path MakeSampleTree() {
    const fs::path root = Work("tree");
    fs::create_directories(root / "sub");
    for (const char* name : {"a.jpg", "B.PNG", "notes.txt", ".dot.jpg", "hid.jpg"}) WriteText(root / name, "x");
    // The .hidden file names entries of its own folder to be treated as invisible, one per line.
    // This makes hid.jpg invisible without a leading dot.
    WriteText(root / ".hidden", "hid.jpg\n");
    WriteText(root / "sub" / "c.gif", "x");
    fs::create_directory_symlink(root / "sub", root / "link");
    return root;
  }

  // The number is padded to five digits, so name order equals creation order, as in p00002.jpg
  // before p00010.jpg.
  static void MakeFiles(const fs::path& folder, int count, const char* extension) {
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "p%05d.%s", i, extension);
      WriteText(folder / name, "");
    }
  }
};

// One row of the switch table: the four flags to set on the loader and the names it must then
// list, without slot 0.
struct SwitchCase {
  const char* label;
  bool ridNoImg, ridFolder, ridInvisible, ridDot;
  std::vector<std::string> expected;
};

TEST_F(LoaderTest, SwitchesKeepExactlyTheExpectedNamesInNameOrder) {
  const fs::path root = MakeSampleTree();
  // The expected order ignores case, which puts B.PNG between a.jpg and link. The link to a folder
  // counts as a folder and goes when folders are dropped. The invisible and dot switches act
  // apart: with only the dot switch on, hid.jpg is listed while .dot.jpg is not.
  const std::vector<SwitchCase> cases = {
      {"values on creation", false, false, true, true, {"a.jpg", "B.PNG", "link", "notes.txt", "sub"}},
      {"no non-pictures, folders stay", true, false, true, true, {"a.jpg", "B.PNG", "link", "sub"}},
      {"pictures only", true, true, true, true, {"a.jpg", "B.PNG"}},
      {"folders dropped", false, true, true, true, {"a.jpg", "B.PNG", "notes.txt"}},
      {"invisible kept, dot names dropped", false, false, false, true,
       {"a.jpg", "B.PNG", "hid.jpg", "link", "notes.txt", "sub"}},
      {"everything", false, false, false, false,
       {".dot.jpg", ".hidden", "a.jpg", "B.PNG", "hid.jpg", "link", "notes.txt", "sub"}},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.label);
    OrvelFolderLoader loader;
    loader.IsRidNoImgFile = c.ridNoImg;
    loader.IsRidFolder = c.ridFolder;
    loader.IsRidInvisible = c.ridInvisible;
    loader.IsRidDotFile = c.ridDot;
    EXPECT_EQ(Names(loader.Load(root)), c.expected);
    // GetChildren() must apply the same switches and order as Load().
    EXPECT_EQ(Names(loader.GetChildren(root)), c.expected);
  }
}

// These values lead to the first row of the switch table above: invisible and dot names are
// dropped, folders and non-pictures stay.
TEST_F(LoaderTest, ValuesOnCreation) {
  const auto loader = OrvelFolderLoader::CreateDefault();
  EXPECT_FALSE(loader->IsRidNoImgFile);
  EXPECT_FALSE(loader->IsRidFolder);
  EXPECT_TRUE(loader->IsRidInvisible);
  EXPECT_TRUE(loader->IsRidDotFile);
  EXPECT_FALSE(loader->IsRecursive);
}

// A missing folder, a plain file and an empty path are ordinary input, not failures. Each gives a
// list holding just slot 0, flat or recursive, and writes no log row.
TEST_F(LoaderTest, NothingToListGivesTheEmptyListAndNoLog) {
  WriteText(Work("plain.jpg"), "x");
  TestSupport::LoggedRows log;
  for (bool recursive : {false, true}) {
    OrvelFolderLoader loader;
    loader.IsRecursive = recursive;
    for (const fs::path& item : {Work("missing"), Work("plain.jpg"), fs::path()}) {
      SCOPED_TRACE(item.string());
      const auto items = loader.Load(item);
      ASSERT_EQ(items.size(), 1u);
      EXPECT_TRUE(items[0].empty());
      EXPECT_EQ(loader.LoadAsOrvelFile(item).size(), 1u);
    }
  }
  EXPECT_TRUE(log.Take().isEmpty());
}

// Hands out the given times in order, then the last one again.
class ScriptedClock : public Clock::Source {
 public:
  // Needs at least one time, since reading the front of an empty deque is undefined.
  explicit ScriptedClock(std::deque<int64_t> times) : times_(std::move(times)) {}
  int64_t Microseconds() override {
    const int64_t now = times_.front();
    // The last time stays in the queue, so any reading after the script has run out gives a span
    // of zero.
    if (times_.size() > 1) times_.pop_front();
    return now;
  }
  // Does not wait, so only the scripted readings move the time on.
  void SleepMicros(int64_t) override {}

 private:
  std::deque<int64_t> times_;
};

TEST_F(LoaderTest, OnlyListingsKeepingMoreThanAThousandItemsLogTheirTimings) {
  const fs::path folder = Work("many");
  MakeFiles(folder, 1000, "jpg");
  TestSupport::LoggedRows log;
  OrvelFolderLoader loader;
  // Exactly 1000 kept items plus slot 0. This is the largest listing that stays silent; one more
  // item brings the log row.
  EXPECT_EQ(loader.Load(folder).size(), 1001u);
  EXPECT_TRUE(log.Take().isEmpty());

  WriteText(folder / "one-more.txt", "");
  // Resolving takes 1.4 ms, listing 3.2 ms, filtering 5.6 ms.
  Clock::ScopedClock clock(std::make_shared<ScriptedClock>(std::deque<int64_t>{100000, 101400, 104600, 110200}));
  EXPECT_EQ(loader.Load(folder).size(), 1002u);
  // Four clock readings give three spans, which are rounded to the nearest millisecond rather than
  // cut off: 110200 - 104600 = 5600 microseconds is logged as 6ms. The count in the row leaves out
  // slot 0.
  EXPECT_EQ(log.Take(), QStringList{QStringLiteral("OrvelFolderLoader|load 1001 files. time=1ms / 3ms / 6ms")});

  // Dropped items do not count.
  loader.IsRidNoImgFile = true;
  // The folder still holds 1001 files, but one-more.txt is dropped as a non-picture. That leaves
  // 1000 kept items, back at the silent side of the limit.
  EXPECT_EQ(loader.Load(folder).size(), 1001u);
  EXPECT_TRUE(log.Take().isEmpty());
}

class ThrowingLoader : public OrvelFolderLoader {
 protected:
  // Fails in the listing step, which a test cannot easily provoke with a real folder.
  std::vector<Path> ListChildren(const Path&) override { throw IOException(QStringLiteral("disk gone")); }
};

// Load() must catch the exception itself: the caller gets the usual list with just slot 0, and the
// message of the exception ends up in a log row.
TEST_F(LoaderTest, AFailingListingIsLoggedAndGivesTheEmptyList) {
  TestSupport::LoggedRows log;
  ThrowingLoader loader;
  const auto items = loader.Load(work_.Path());
  EXPECT_EQ(items.size(), 1u);
  EXPECT_EQ(log.Take(), QStringList{QStringLiteral("!OrvelFolderLoader|Fail to load,disk gone")});
}

// A file appears right after the listing was taken.
class LateFileLoader : public OrvelFolderLoader {
 protected:
  // The real listing is taken first and the file written afterwards, so late.jpg is on disk during
  // the later steps of Load() but absent from the names they work on.
  std::vector<Path> ListChildren(const Path& folder) override {
    auto listing = OrvelFolderLoader::ListChildren(folder);
    FilesTest::WriteText(folder / "late.jpg", "x");
    return listing;
  }
};

// A folder that changes while it is being read is no error. The three listed items are returned,
// the late one is left out and nothing is logged.
TEST_F(LoaderTest, AFileAddedAfterTheListingLeavesTheListedItemsShown) {
  const fs::path folder = Work("busy");
  MakeFiles(folder, 3, "jpg");
  TestSupport::LoggedRows log;
  LateFileLoader loader;
  EXPECT_EQ(Names(loader.Load(folder)), (std::vector<std::string>{"p00000.jpg", "p00001.jpg", "p00002.jpg"}));
  EXPECT_TRUE(log.Take().isEmpty());
  EXPECT_TRUE(fs::exists(folder / "late.jpg"));
}

// The folder holds 6000 files, well past the limit, so the cut must show in the count. Which files
// remain is not checked.
TEST_F(LoaderTest, RecursiveLevelStopsAfter5001Files) {
  const fs::path folder = Work("big");
  MakeFiles(folder, 6000, "jpg");
  OrvelFolderLoader loader;
  loader.IsRecursive = true;
  EXPECT_EQ(loader.Load(folder).size(), 5002u);  // slot 0 and 5001 files
}

TEST_F(LoaderTest, RecursiveListsFilesOnlyAndRespectsVisibility) {
  const fs::path root = Work("rtree");
  fs::create_directories(root / "sub" / "deep");
  fs::create_directories(root / ".dotdir");
  fs::create_directories(root / "hiddir");
  WriteText(root / "a.jpg", "x");
  WriteText(root / "sub" / "c.gif", "x");
  WriteText(root / "sub" / "notes.txt", "x");
  WriteText(root / "sub" / "deep" / "d.jpg", "x");
  WriteText(root / ".dotdir" / "e.jpg", "x");
  WriteText(root / "hiddir" / "f.jpg", "x");
  WriteText(root / ".hidden", "hiddir\n");
  // Following this link without remembering visited folders would walk the tree again and again,
  // or list its files twice.
  fs::create_directory_symlink(root, root / "sub" / "back-to-root");  // a loop

  OrvelFolderLoader loader;
  loader.IsRecursive = true;
  loader.IsRidFolder = true;  // plays no part in the recursive listing
  // A folder named in .hidden takes its content with it, so hiddir/f.jpg is missing although the
  // file itself is not marked. Entries are ordered by their whole path, which puts sub/deep/d.jpg
  // ahead of sub/notes.txt.
  EXPECT_EQ(Relative(loader.Load(root), root),
            (std::vector<std::string>{"a.jpg", "sub/c.gif", "sub/deep/d.jpg", "sub/notes.txt"}));

  loader.IsRidNoImgFile = true;
  EXPECT_EQ(Relative(loader.Load(root), root), (std::vector<std::string>{"a.jpg", "sub/c.gif", "sub/deep/d.jpg"}));

  // Brings back hiddir/f.jpg, while .dotdir/e.jpg stays out because the dot switch is still on.
  loader.IsRidInvisible = false;
  EXPECT_EQ(Relative(loader.Load(root), root),
            (std::vector<std::string>{"a.jpg", "hiddir/f.jpg", "sub/c.gif", "sub/deep/d.jpg"}));

  // With all the filters that matter here off, .hidden itself is listed as a plain file, but the
  // folders still are not.
  loader.IsRidDotFile = false;
  loader.IsRidNoImgFile = false;
  const auto all = loader.Load(root);
  const std::vector<std::string> expected = {".dotdir/e.jpg", ".hidden", "a.jpg", "hiddir/f.jpg",
                                             "sub/c.gif", "sub/deep/d.jpg", "sub/notes.txt"};
  EXPECT_EQ(Relative(all, root), expected);
  for (size_t i = 1; i < all.size(); ++i) EXPECT_FALSE(fs::is_directory(all[i])) << all[i];
}

TEST_F(LoaderTest, RecursiveFollowsLinksToFoldersAndFiles) {
  const fs::path root = Work("links");
  const fs::path outside = Work("outside");
  fs::create_directories(root);
  fs::create_directories(outside);
  WriteText(outside / "o.jpg", "x");
  WriteText(outside / "p.jpg", "x");
  fs::create_directory_symlink(outside, root / "to-outside");
  fs::create_symlink(outside / "o.jpg", root / "file-link.jpg");
  // The recursive walk leaves out a link that leads nowhere, so the list below has slot 0 and two
  // files.
  fs::create_symlink(root / "nowhere", root / "dangling.jpg");
  OrvelFolderLoader loader;
  loader.IsRecursive = true;
  const auto items = loader.Load(root);
  ASSERT_EQ(items.size(), 3u);
  // A link to a file is listed under the path of the file it leads to, not under its own name.
  // That is how o.jpg can be recognised as already listed when the walk enters to-outside.
  EXPECT_EQ(items[1], fs::canonical(outside / "o.jpg"));  // through file-link.jpg
  // Inside to-outside; o.jpg, listed already, once.
  EXPECT_EQ(items[2].filename(), "p.jpg");
}

// A volume whose server stopped answering, mounted inside the walked folder: the walk on the
// main thread lists the rest without waiting on it, and the volume's files once it answers.
TEST_F(LoaderTest, RecursiveWalkOnTheMainThreadDoesNotWaitOnAVolumeThatDoesNotAnswer) {
  const fs::path served = Work("served");
  fs::create_directories(served / "deep");
  WriteText(served / "b.jpg", "x");
  WriteText(served / "deep" / "c.jpg", "x");
  const fs::path root = Work("walk");
  fs::create_directories(root);
  WriteText(root / "a.jpg", "x");
  TestSupport::StoppableBindfs fuse(served, root / "share");
  // Not every machine allows the mount, so the test is skipped with the reason instead of failing.
  if (!fuse.Mounted()) GTEST_SKIP() << fuse.WhyNot();
  OrvelFolderLoader loader;
  loader.IsRecursive = true;
  // The volume must stop answering before the walk begins, so that the walk runs into it.
  fuse.Stop();
  std::vector<std::string> stopped;
  {
    // If the walk does block, the watchdog wakes the volume after 30 seconds. Load() can then
    // return and the test fails with a message instead of hanging.
    TestSupport::Watchdog dog([&] { fuse.Go(); }, std::chrono::seconds(30));
    stopped = Relative(loader.Load(root), root);
    dog.End();
    ASSERT_FALSE(dog.Fired()) << "the walk waited on the volume that does not answer";
  }
  EXPECT_EQ(stopped, std::vector<std::string>{"a.jpg"});

  fuse.Go();
  const std::vector<std::string> all{"a.jpg", "share/b.jpg", "share/deep/c.jpg"};
  std::vector<std::string> found;
  // The first listing after the volume answers again may still lack its files, so the folder is
  // listed repeatedly until both of them appear.
  EXPECT_TRUE(TestSupport::PumpUntil([&] {
    found = Relative(loader.Load(root), root);
    return found == all;
  })) << ::testing::PrintToString(found);
}

// A share mounted inside the walked folder and reached once more through links (to the share,
// to a folder in it, to a file in it, and a hard link on it): each file is listed once, whether
// the main thread walks (the share's part through the share's own thread) or a worker does.
TEST_F(LoaderTest, RecursiveWalkListsAFileReachedTwiceOnce) {
  const fs::path root = Work("twice");
  fs::create_directories(root / "share" / "deep");
  WriteText(root / "a.jpg", "x");
  WriteText(root / "share" / "b.jpg", "x");
  WriteText(root / "share" / "deep" / "c.jpg", "x");
  // A hard link has a path of its own and no target to resolve, so it can be recognised only by
  // the identity of the file. Only b.jpg is expected in the list.
  fs::create_hard_link(root / "share" / "b.jpg", root / "share" / "hard-b.jpg");
  fs::create_directory_symlink(root / "share", root / "to-share");
  fs::create_directory_symlink(root / "share" / "deep", root / "to-deep");
  fs::create_symlink(root / "share" / "deep" / "c.jpg", root / "to-c.jpg");
  fs::create_symlink(root / "a.jpg", root / "share" / "back-to-a.jpg");
  // Makes share look like an sshfs mount while it stays an ordinary local folder, so no real mount
  // is needed.
  const TestSupport::OwnMountTable table({{root / "share", "fuse.sshfs"}});
  // The files are expected under their direct paths, not under to-share, to-deep or to-c.jpg.
  const std::vector<std::string> once{"a.jpg", "share/b.jpg", "share/deep/c.jpg"};

  OrvelFolderLoader loader;
  loader.IsRecursive = true;
  std::vector<std::string> onMain;
  // The share answers: its walk comes within the first wait, or at a later listing.
  EXPECT_TRUE(TestSupport::PumpUntil([&] {
    onMain = Relative(loader.Load(root), root);
    // Waits for enough entries rather than for the exact list. With a duplicate the count passes
    // 3, the wait ends at once, and the comparison below fails showing the surplus entry.
    return onMain.size() >= once.size();
  })) << ::testing::PrintToString(onMain);
  EXPECT_EQ(onMain, once);

  std::vector<std::string> onWorker;
  // The thread is joined before onWorker is read. Here a single listing must be complete, without
  // the repeated tries the main thread needs.
  std::thread([&] { onWorker = Relative(loader.Load(root), root); }).join();
  EXPECT_EQ(onWorker, once);
}

TEST_F(LoaderTest, ReloadKeepsTheObjectsOfFilesStillThere) {
  const fs::path folder = Work("shown");
  fs::create_directories(folder);
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) WriteText(folder / name, "x");
  OrvelFolderLoader loader;
  const auto before = loader.LoadAsOrvelFile(folder);
  ASSERT_EQ(before.size(), 4u);
  EXPECT_EQ(before[0], nullptr);
  // The selection lives in the item object, so it survives a reload only if the object itself is
  // kept.
  before[2]->SetSelect(true);

  fs::remove(folder / "a.jpg");
  WriteText(folder / "ab.jpg", "x");
  const auto after = loader.ReloadAsOrvelFile(folder, before);
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[0], nullptr);
  EXPECT_EQ(after[1]->TrueFolderItem(), folder / "ab.jpg");
  // The item for the new ab.jpg must not be a recycled one. The list before still holds all the
  // old objects, so none of their addresses can have been given out again.
  for (const auto& old : before) EXPECT_NE(after[1], old);
  EXPECT_EQ(after[2], before[2]);
  EXPECT_TRUE(after[2]->IsSelected());
  EXPECT_EQ(after[3], before[3]);
  EXPECT_FALSE(after[3]->IsSelected());
}

// The items of a listing take their storage from the loader's pool; the slots of items gone
// serve the next listing, and an item outlives its loader.
TEST_F(LoaderTest, ListingsReuseTheSlotsOfItemsGone) {
  const fs::path folder = Work("pooled");
  fs::create_directories(folder);
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) WriteText(folder / name, "x");
  // The target is missing on purpose: unlike the recursive walk, the flat listing keeps a dangling
  // link.
  fs::create_symlink("nowhere", folder / "d-link");
  auto loader = std::make_shared<OrvelFolderLoader>();
  const std::shared_ptr<FileItemPool> pool = loader->ItemPool();
  auto items = loader->LoadAsOrvelFile(folder);
  ASSERT_EQ(items.size(), 5u);
  // Three files and the link take a slot each; the null entry at index 0 takes none.
  EXPECT_EQ(pool->SlotsInUse(), 4u);
  // Keeps bare addresses for comparison only. They are not dereferenced once the items are gone.
  std::set<const OrvelFile*> used;
  for (size_t i = 1; i < items.size(); ++i) used.insert(items[i].get());

  // Drops the last references to the items, which must give all four slots back at once. The next
  // listing then has to land on the same addresses.
  items = OrvelFolderLoader::FileList{};
  EXPECT_EQ(pool->SlotsInUse(), 0u);
  items = loader->LoadAsOrvelFile(folder);
  ASSERT_EQ(items.size(), 5u);
  for (size_t i = 1; i < items.size(); ++i) EXPECT_TRUE(used.count(items[i].get())) << i;
  EXPECT_EQ(items[4]->DisplayName(), "d-link");  // a link to nothing is an item like any other
  EXPECT_TRUE(items[4]->Exists());

  // Holds one item past both its list and its loader. One slot stays in use, and the item still
  // knows its path.
  const std::shared_ptr<OrvelFile> kept = items[2];
  items.clear();
  loader.reset();
  EXPECT_EQ(pool->SlotsInUse(), 1u);
  EXPECT_EQ(kept->TrueFolderItem(), folder / "b.jpg");
}

TEST_F(LoaderTest, ReloadFollowsAMovedFileThroughItsAliasString) {
  const fs::path folder = Work("moves");
  fs::create_directories(folder);
  for (const char* name : {"a.jpg", "b.jpg"}) WriteText(folder / name, "x");
  OrvelFolderLoader loader;
  const auto before = loader.LoadAsOrvelFile(folder);
  ASSERT_EQ(before.size(), 3u);
  // The alias string is made before the rename and is what ties the old object to the new name.
  // The object moves from index 1 to 2, because c.jpg sorts after b.jpg.
  before[1]->CreateAlias();
  fs::rename(folder / "a.jpg", folder / "c.jpg");
  const auto after = loader.ReloadAsOrvelFile(folder, before);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[1], before[2]);
  EXPECT_EQ(after[2], before[1]);
  EXPECT_EQ(after[2]->TrueFolderItem(), folder / "c.jpg");
}

// Without an alias string only the path can match, and it is compared with case. After the rename
// from x.jpg to X.jpg the file therefore gets a new object.
TEST_F(LoaderTest, ReloadMatchesPathsExactly) {
  const fs::path folder = Work("cases");
  fs::create_directories(folder);
  WriteText(folder / "x.jpg", "x");
  OrvelFolderLoader loader;
  const auto before = loader.LoadAsOrvelFile(folder);
  fs::rename(folder / "x.jpg", folder / "X.jpg");
  const auto after = loader.ReloadAsOrvelFile(folder, before);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_NE(after[1], before[1]);
  // With no earlier items to match, a reload lists the folder like a first load.
  EXPECT_EQ(loader.ReloadAsOrvelFile(folder, {}).size(), 2u);
}

class DesktopLoader : public OrvelDesktopFolderLoader {
 public:
  using OrvelDesktopFolderLoader::OrvelDesktopFolderLoader;
  std::vector<Path> volumes;

 protected:
  // Replaces the machine's real volumes by the test's list, so the result does not depend on what
  // is mounted.
  std::vector<Path> Volumes() override { return volumes; }
};

class ComputerLoader : public OrvelComputerFolderLoader {
 public:
  using OrvelComputerFolderLoader::OrvelComputerFolderLoader;
  std::vector<Path> volumes;

 protected:
  std::vector<Path> Volumes() override { return volumes; }
};

// Volumes come first and in the order given, so vol2 stays ahead of vol1. The empty path and the
// dot name .vol3 are left out. Dropping folders removes the desktop's own folder but not the
// volumes, although they are folders too.
TEST_F(LoaderTest, DesktopListsTheVisibleVolumesFirst) {
  const fs::path desktop = Work("Desktop");
  fs::create_directories(desktop / "folder");
  WriteText(desktop / "a.jpg", "x");
  for (const char* name : {"vol1", "vol2", ".vol3"}) fs::create_directories(Work(name));
  const std::vector<fs::path> volumes = {Work("vol2"), fs::path(), Work(".vol3"), Work("vol1")};

  for (bool ridFolder : {false, true}) {
    SCOPED_TRACE(ridFolder);
    OrvelFolderLoader switches;
    switches.IsRidFolder = ridFolder;
    // The new loader takes over the switches of the one passed in, as the next check shows.
    DesktopLoader loader(&switches);
    EXPECT_EQ(loader.IsRidFolder, ridFolder);
    loader.volumes = volumes;
    const std::vector<std::string> expected =
        ridFolder ? std::vector<std::string>{"vol2", "vol1", "a.jpg"}
                  : std::vector<std::string>{"vol2", "vol1", "a.jpg", "folder"};
    EXPECT_EQ(Names(loader.Load(desktop)), expected);
    EXPECT_EQ(loader.LoadAsOrvelFile(desktop).size(), expected.size() + 1);
  }
}

// The folder passed in plays no part: an empty, missing, plain-file or real path all give the two
// volumes. Switches that drop folders or walk recursively change nothing either, and a null
// pointer for the switches is accepted.
TEST_F(LoaderTest, ComputerListsTheSameVolumesWhateverItIsGiven) {
  fs::create_directories(Work("vol1"));
  fs::create_directories(Work("vol2"));
  WriteText(Work("plain.jpg"), "x");
  OrvelFolderLoader picky;
  picky.IsRidFolder = true;
  picky.IsRecursive = true;
  for (const OrvelFolderLoader* switches : std::vector<const OrvelFolderLoader*>{nullptr, &picky}) {
    ComputerLoader loader(switches);
    loader.volumes = {Work("vol1"), Work("vol2")};
    for (const fs::path& folder : {fs::path(), Work("missing"), Work("plain.jpg"), work_.Path()})
      EXPECT_EQ(Names(loader.Load(folder)), (std::vector<std::string>{"vol1", "vol2"}));
  }
}

}  // namespace
