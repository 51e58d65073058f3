/*
 * Runs OrvelFolder against real directories made under the fixture's work folder and checks when
 * it lists them, which positions answer, and how selection and focus follow changed contents. A
 * case builds a directory with MakeDir, opens it with MakeFile and touches it through Count or
 * GetContentsAtNum, which makes the folder list itself; the state before that first use is
 * therefore checked first. Positions count from 1, and a contents list carries a null entry at
 * index 0. Loaders derived from OrvelFolderLoader make a listing fail or wait, and LoggedRows
 * hands out the rows written since its last Take.
 */
#include "core/CallbackTarget.h"
#include "core/ClassRegistry.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/InputState.h"
#include "core/MivoCallback.h"
#include "files/FileTypeMng.h"
#include "files/OFList.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderLoader.h"
#include "osbridge/BasicFileInfo.h"
#include "support/FakeFileServices.h"
#include "support/LoggedRows.h"
#include "FilesTestSupport.h"

#include "FolderTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using FilesTest::SetMTime;
using FilesTest::WriteText;
using FilesTest::Counter;
using FilesTest::HookedFolder;

// Fails in the step that turns a directory into items, so a load ends with an exception before the
// folder has contents.
class ThrowingFolderLoader : public OrvelFolderLoader {
 public:
  // The text comes back in the logged row that AFailedLoadIsTriedAgainAtEveryUse counts, so the
  // two must change together.
  FileList LoadAsOrvelFile(const Path&) override { throw IOException(QStringLiteral("disk gone")); }
};

class FolderTest : public FilesTest::FilesFixture {
 protected:
  // The sink is set through a static call and outlives the fixture object, so TearDown has to take
  // it out again.
  void SetUp() override { ErrMng::SetSyslogSink([](int, const QString&) {}); }
  void TearDown() override { ErrMng::SetSyslogSink(nullptr); }

  // A folder "dir" under the work folder holding the named files.
  fs::path MakeDir(const std::vector<std::string>& names, const std::string& dir = "dir") {
    const fs::path folder = Work(dir);
    fs::create_directories(folder);
    // Each file holds its own name. Two calls with the same dir would mix their files, because
    // create_directories accepts a directory that exists.
    for (const auto& name : names) WriteText(folder / name, name);
    return folder;
  }
  // Count makes an unlisted folder list itself, so a check of IsItemLoaded has to come before a
  // call of this.
  static QStringList Names(OrvelFolder& folder) {
    QStringList names;
    for (int64_t i = 1; i <= folder.Count(); ++i)
      names << QString::fromStdString(folder.GetContentsAtNum(i)->FolderItem().filename().string());
    return names;
  }
};

TEST_F(FolderTest, LoadsOnFirstUseAndLogsTheSteps) {
  const fs::path dir = MakeDir({"b.jpg", "a.jpg", "c.jpg"});
  TestSupport::LoggedRows log;
  {
    // The folder lives in an inner block because its Close row is written when it goes away, and
    // Take below must see that row.
    auto folder = MakeFile<OrvelFolder>(dir);
    EXPECT_FALSE(folder->IsItemLoaded());
    // This is the first use, so the listing happens between the two checks of IsItemLoaded.
    EXPECT_EQ(folder->Count(), 3);
    EXPECT_TRUE(folder->IsItemLoaded());
    // Three files take positions 1 to 3; 0 and 4 are the nearest positions outside and give null.
    EXPECT_EQ(folder->GetContentsAtNum(0), nullptr);
    EXPECT_EQ(folder->GetContentsAtNum(4), nullptr);
    EXPECT_GT(folder->GetLastLoadTime(), 0);
  }
  // One Load pair for several uses: the calls after Count work on the listing it made.
  EXPECT_EQ(log.Take(), (QStringList{"OrvelFolder|dirOpen", "OrvelFolder|dir:Load", "OrvelFolder|dir:Load完了,count=3",
                                     "OrvelFolder|dir:Close"}));
}

// The archive reader's folder is listed at once; in an unlisted restore it is listed on first
// use, with the same contents.
TEST_F(FolderTest, ARestoredFolderListsAtOnceUnlessTheRestoreLeavesItUnlisted) {
  const fs::path dir = MakeDir({"b.jpg", "a.jpg"});
  // The loop finds the class by its id in ClassRegistry, so it has to be registered first.
  OrvelFolder::RegisterClass();
  // The folder that made the archive is a temporary gone after this statement; the restored ones
  // have just the bytes to go by.
  const QByteArray archive = MakeFile<OrvelFolder>(dir)->Archive();
  for (const bool unlisted : {false, true}) {
    auto folder = std::dynamic_pointer_cast<OrvelFolder>(ClassRegistry::FindById(OrvelFolder::kClassId)->factory());
    ASSERT_TRUE(folder);
    {
      // The scope works by existing while InitWithArchive runs. The optional lets one loop body
      // run with and without it, and the block ends it before Names asks for the contents.
      std::optional<OrvelFolder::UnlistedRestore> scope;
      if (unlisted) scope.emplace();
      folder->InitWithArchive(archive);
    }
    // Checked before Names, which would list the folder and hide the difference between the two
    // rounds.
    EXPECT_EQ(folder->IsItemLoaded(), !unlisted) << unlisted;
    EXPECT_EQ(folder->FolderItem(), dir);
    EXPECT_EQ(Names(*folder), (QStringList{"a.jpg", "b.jpg"})) << unlisted;
  }
  EXPECT_FALSE(OrvelFolder::UnlistedRestore::Active());
}

TEST_F(FolderTest, ASelectionLeftForTheListingIsMadeAtTheFirstUse) {
  const fs::path dir = MakeDir({"a.jpg", "b.jpg", "c.jpg"});
  for (const bool listedBefore : {false, true}) {
    auto folder = MakeFile<OrvelFolder>(dir);
    // In the second round the listing is made beforehand, so SelectWhenListed meets a folder that
    // has its items already.
    if (listedBefore) folder->Count();
    folder->SelectWhenListed(2);
    // SelectWhenListed must not list by itself. GetFocusedNum on the next line is the first use
    // that does, and it already answers with the selection left for it.
    EXPECT_EQ(folder->IsItemLoaded(), listedBefore);
    EXPECT_EQ(folder->GetFocusedNum(), 2) << listedBefore;
    EXPECT_EQ(folder->SelectionIndex(), std::vector<int64_t>{2}) << listedBefore;
  }
}

TEST_F(FolderTest, MissingFolderAndPlaceholderStayEmptyWithoutLoading) {
  TestSupport::LoggedRows log;
  {
    // One folder has a path that does not exist, the other has no path at all; both must act the
    // same.
    auto missing = MakeFile<OrvelFolder>(Work("gone"));
    auto placeholder = MakeFile<OrvelFolder>();
    for (OrvelFolder* folder : {missing.get(), placeholder.get()}) {
      EXPECT_EQ(folder->Count(), 0);
      EXPECT_EQ(folder->GetContentsAtNum(1), nullptr);
    }
    WriteText(Work("x.jpg"), "x");
    auto item = MakeFile<OrvelFile>(Work("x.jpg"));
    EXPECT_FALSE(placeholder->IsChild(*item));
  }
  const QStringList rows = log.Take();
  EXPECT_FALSE(rows.join('\n').contains(":Load"));
  // One Close row for each of the two folders, with "NOT Found" where a directory's name would
  // stand.
  EXPECT_EQ(rows.count("OrvelFolder|NOT Found:Close"), 2);
}

TEST_F(FolderTest, AFailedLoadIsTriedAgainAtEveryUse) {
  const fs::path dir = MakeDir({"a.jpg"});
  TestSupport::LoggedRows log;
  auto folder = MakeFile<OrvelFolder>(dir, std::make_shared<ThrowingFolderLoader>());
  // Drops the rows written while opening, so the count below is that of the two uses.
  log.Take();
  EXPECT_EQ(folder->Count(), 0);
  // A failed load leaves the folder unlisted, and that is why the next Count tries again instead
  // of answering from an empty list.
  EXPECT_FALSE(folder->IsItemLoaded());
  EXPECT_EQ(folder->Count(), 0);
  EXPECT_EQ(log.Take().count("!OrvelFolder|dir:Exception:IOException;disk gone"), 2);
}

// Lists as the default loader does, once let go: the listing waits inside until then.
class HeldFolderLoader : public OrvelFolderLoader {
 public:
  // Runs on the thread that lists. It reports its entry under the mutex and then waits; wait gives
  // the mutex back, so the test can set released meanwhile. The block ends before the real
  // listing, which therefore runs without the lock.
  PathList Load(const Path& folder) override {
    {
      std::unique_lock lock(mutex);
      entered = true;
      changed.notify_all();
      // The predicate covers a spurious wakeup as well as a release that came before the wait
      // began.
      changed.wait(lock, [this] { return released; });
    }
    return OrvelFolderLoader::Load(folder);
  }
  // Guards entered and released; changed signals both of them.
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool released = false;
};

// Whether the thread tid of this process sleeps now (a wait, never a run).
bool Sleeping(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The thread's name stands in parentheses and may hold a ')' itself, so the last one is sought.
  // The state letter follows after a space: in "71 (a) b) S 1" it is the S at close + 2.
  const size_t close = line.rfind(')');
  // If the thread has ended there is no line to read, rfind finds nothing and the answer is false.
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

TEST_F(FolderTest, AUseWhileAnotherThreadListsTheFolderFirstGetsThatListing) {
  const fs::path dir = MakeDir({"b.jpg", "a.jpg", "c.jpg"});
  auto loader = std::make_shared<HeldFolderLoader>();
  auto folder = MakeFile<OrvelFolder>(dir, loader);
  std::thread first([&] { folder->Count(); });
  {
    std::unique_lock lock(loader->mutex);
    // Starts the second use once the first thread is inside the loader, so that the two really
    // overlap.
    loader->changed.wait(lock, [&] { return loader->entered; });
  }
  std::atomic<pid_t> tid{0};
  // -1 stands for no answer yet. An early answer of 0 from a half-listed folder would end the wait
  // below and then fail the check for 3.
  std::atomic<int64_t> seen{-1};
  std::thread second([&] {
    // Stored before Count, which may block, so the main thread can look up this thread's state.
    tid = pid_t(::gettid());
    seen = folder->Count();
  });
  // The second use has its answer, or waits for the listing under way.
  while (seen.load() < 0 && (tid.load() == 0 || !Sleeping(tid.load()))) std::this_thread::yield();
  {
    // Set under the mutex: otherwise the change could fall between the loader's look at released
    // and its sleep, and the notification would be lost.
    std::lock_guard lock(loader->mutex);
    loader->released = true;
  }
  loader->changed.notify_all();
  first.join();
  second.join();
  EXPECT_EQ(seen.load(), 3);
  EXPECT_EQ(Names(*folder), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
}

TEST_F(FolderTest, SelectionAndFocus) {
  // Names equal positions at first, so the lists below can be read as either until items are
  // removed.
  auto folder = MakeFile<OrvelFolder>(MakeDir({"1", "2", "3", "4", "5"}));
  folder->SetSelect(3, true);
  EXPECT_EQ(folder->GetFocusedNum(), 3);
  // Taking the selection away leaves the focus where it was; SelectNone further down clears both.
  folder->SetSelect(3, false);
  EXPECT_EQ(folder->GetFocusedNum(), 3);
  folder->SetSelect(9, true);  // no item there: nothing changes
  EXPECT_EQ(folder->GetFocusedNum(), 3);
  folder->SelectNone();
  EXPECT_EQ(folder->GetFocusedNum(), 0);

  folder->SetSelect(2, true);
  // SetSelect adds to the selection, so 2 and 4 are both selected, while the focus goes to the
  // later one, 4.
  folder->SetSelect(4, true);
  EXPECT_EQ(folder->SelectionIndex(), (std::vector<int64_t>{2, 4}));
  EXPECT_EQ(folder->Selection()->Count(), 2);
  folder->RemoveSelection();
  EXPECT_EQ(Names(*folder), (QStringList{"1", "3", "5"}));
  EXPECT_EQ(folder->GetFocusedNum(), 0);  // focus 4 no longer has an item

  folder->SetSelect(3, true);
  // Files "3" and "5" are left. The focus was position 3, which is now past the end, although its
  // item "5" is still listed.
  folder->RemoveItem(1);
  EXPECT_EQ(folder->GetFocusedNum(), 0);  // focus is a position: fewer than 3 items left
  folder->SelectAll();
  EXPECT_EQ(folder->SelectionIndex(), (std::vector<int64_t>{1, 2}));
}

TEST_F(FolderTest, TheFocusStaysOnItsItemWhenNewContentsMoveIt) {
  auto folder = MakeFile<OrvelFolder>(MakeDir({"c"}));
  // The same object goes into the new list below, which is how the folder can find its focused
  // item again.
  const std::shared_ptr<OrvelFile> c = folder->GetContentsAtNum(1);
  folder->SetSelect(1, true);
  const fs::path dir = folder->FolderItem();
  // The leading nullptr is the entry at index 0. With a and b before it, c moves from position 1
  // to 3 and the focus goes with it; in the second case c is not listed, so the focus falls to 0.
  const struct {
    const char* what;
    OrvelFolder::FileList contents;
    int64_t focused;
  } cases[] = {{"items listed before it", {nullptr, MakeFile<OrvelFile>(dir / "a"), MakeFile<OrvelFile>(dir / "b"), c}, 3},
               {"gone", {nullptr, MakeFile<OrvelFile>(dir / "a")}, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Both cases run on the same folder, so the second starts with the focus at 3.
    folder->SetContents(std::make_shared<OrvelFolder::FileList>(k.contents), false);
    EXPECT_EQ(folder->GetFocusedNum(), k.focused);
  }
}

TEST_F(FolderTest, AnItemFollowedToItsNewPathPassesOnItsSelectionAndFocus) {
  const struct {
    const char* what;
    std::vector<std::string> files;
    QStringList names;
  } cases[] = {{"the new path not listed yet", {"a.png", "b.png"}, {"a.jpg", "b.png"}},
               {"the new path listed already", {"a.jpg", "a.png", "b.png"}, {"a.jpg", "b.png"}}};
  int n = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // A new directory for each round, dir1 and dir2, keeps the first round's files out of the
    // second.
    auto folder = MakeFile<OrvelFolder>(MakeDir(k.files, "dir" + std::to_string(++n)));
    const int64_t png = folder->GetItemNum(QStringLiteral("a.png"), 1);
    ASSERT_GT(png, 0) << Names(*folder).join(",").toStdString();
    const std::shared_ptr<OrvelFile> old = folder->GetContentsAtNum(png);
    folder->SetSelect(png, true);
    const fs::path jpg = folder->FolderItem() / "a.jpg";
    // Does on disk what a conversion would: the new file appears and the old one goes. The folder
    // learns of it through FollowItem.
    WriteText(jpg, "new");
    fs::remove(old->FolderItem());
    ASSERT_TRUE(folder->FollowItem(old, jpg));
    QStringList names = Names(*folder);
    // Sorted, because where the followed item stands is not part of this check. When a.jpg was
    // listed already, its entry and that of a.png become one, so three names turn into two.
    names.sort();
    EXPECT_EQ(names, k.names);
    EXPECT_FALSE(old->IsSelected());
    const int64_t followed = folder->GetItemNum(QStringLiteral("a.jpg"), 1);
    EXPECT_EQ(folder->SelectionIndex(), std::vector<int64_t>{followed});
    EXPECT_EQ(folder->GetFocusedNum(), followed);
    EXPECT_FALSE(folder->FollowItem(old, jpg));  // no longer listed
  }
}

TEST_F(FolderTest, AddAndRemoveItemsInPlace) {
  auto folder = MakeFile<OrvelFolder>(MakeDir({"a", "b"}));
  auto list = std::make_shared<OFList>();
  list->AddFile(folder->GetContentsAtNum(1));
  // The null entry and the null list further down add nothing, so Count goes from 2 to 3.
  list->AddFile(nullptr);
  folder->AddItem(list);
  folder->AddItem(nullptr);
  EXPECT_EQ(folder->Count(), 3);
  // The shared pointers are equal: the same object stands at positions 1 and 3.
  EXPECT_EQ(folder->GetContentsAtNum(3), folder->GetContentsAtNum(1));
  EXPECT_EQ(folder->GetItemNum(folder->GetContentsAtNum(2)), 2);
  folder->RemoveItem(0);
  folder->RemoveItem(4);
  EXPECT_EQ(folder->Count(), 3);
  // Takes away the repeat at position 3 and leaves the first occurrence in place.
  folder->PrRemoveContentsAtNum(3);
  EXPECT_EQ(Names(*folder), (QStringList{"a", "b"}));
}

// Records which items had their pictures released.
class CountingFolderFile : public OrvelFile {
 public:
  // The log is borrowed and must outlive the item.
  CountingFolderFile(Path target, std::vector<int64_t>* log, int64_t num) : OrvelFile(std::move(target)), log_(log), num_(num) {}
  void ReleaseImg() override { log_->push_back(num_); }

 private:
  std::vector<int64_t>* log_;
  int64_t num_;
};

TEST_F(FolderTest, ReleaseImgClampsTheRange) {
  // The folder holds nine items. A first below 1 becomes 1, a last beyond 9 becomes 9, and a last
  // before the first is raised to it, so 5..2 releases just 5.
  const struct Case {
    int64_t first, last;
    std::vector<int64_t> released;
  } cases[] = {{5, 2, {5}}, {-3, 2, {1, 2}}, {8, 20, {8, 9}}, {3, 4, {3, 4}}};
  for (const Case& c : cases) {
    // Declared before the folder so that it is destroyed after the items that point to it.
    std::vector<int64_t> released;
    auto folder = MakeFile<OrvelFolder>();  // a placeholder: never loads over the given contents
    // A list of size 1 starts with the null entry at index 0, so the first push_back lands at
    // position 1.
    auto items = std::make_shared<OrvelFolder::FileList>(1);
    for (int64_t i = 1; i <= 9; ++i) items->push_back(MakeFile<CountingFolderFile>(Work(std::to_string(i)), &released, i));
    folder->SetContents(items, false);
    folder->ReleaseImg(c.first, c.last);
    EXPECT_EQ(released, c.released) << c.first << ".." << c.last;
  }
}

// Contents set on a folder not listed yet stand: a later Count does not list the folder over them.
TEST_F(FolderTest, SetContentsOnAnUnlistedFolderIsNotListedOver) {
  const fs::path dir = MakeDir({"c", "a", "b"});
  auto folder = MakeFile<OrvelFolder>(dir);
  auto items = std::make_shared<OrvelFolder::FileList>(1);
  items->push_back(MakeFile<OrvelFile>(dir / "b"));
  folder->SetContents(items, false);
  EXPECT_TRUE(folder->IsItemLoaded());
  // One item was set while the directory holds three files; 3 here would mean that a listing had
  // replaced the contents.
  EXPECT_EQ(folder->Count(), 1);
  EXPECT_EQ(Names(*folder), QStringList{"b"});
}

TEST_F(FolderTest, SetContentsFiresAndSortsOnRequest) {
  auto folder = MakeFile<HookedFolder>(MakeDir({"c", "a", "b"}));
  auto counter = std::make_shared<Counter>();
  ASSERT_EQ(folder->Count(), 3);

  // A null list is ignored: the three items are still there for GetContentsCopy, and changed
  // reaches just 1 with the next call.
  folder->SetContents(nullptr, false);
  folder->AddEventListener(counter->Listener(counter), "ContentsChanged");
  auto items = std::make_shared<OrvelFolder::FileList>(folder->GetContentsCopy());
  folder->SetContents(items, false);
  EXPECT_EQ(counter->hits, 1);
  EXPECT_EQ(folder->changed, 1);
  EXPECT_EQ(Names(*folder), (QStringList{"a", "b", "c"}));  // the loader lists in name order

  folder->SetSortOrder(OrvelFolder::kOrderDesc);
  // Added again because the first firing used up the earlier registration.
  folder->AddEventListener(counter->Listener(counter), "ContentsChanged");
  folder->SetContents(std::make_shared<OrvelFolder::FileList>(folder->GetContentsCopy()), true);
  EXPECT_EQ(counter->hits, 2);    // one-shot: called at the first firing only
  EXPECT_EQ(folder->changed, 3);  // once from inside the sort, once after it
  EXPECT_EQ(Names(*folder), (QStringList{"c", "b", "a"}));

  bool threw = false;
  // Contents may not be set or copied off the main thread. threw ends true just when both calls
  // throw: the first sets it, and a second call that returned normally would set it back. The join
  // makes reading it afterwards free of a race.
  std::thread([&] {
    try {
      folder->SetContents(std::make_shared<OrvelFolder::FileList>(1), false);
    } catch (const ThreadOperationUnsupportedException&) {
      threw = true;
    }
    try {
      folder->GetContentsCopy();
      threw = false;
    } catch (const ThreadOperationUnsupportedException&) {
    }
  }).join();
  EXPECT_TRUE(threw);
  // The list refused on the other thread had no items, so 3 shows that it was not taken over.
  EXPECT_EQ(folder->Count(), 3);
}

TEST_F(FolderTest, GetItemNumByNameComparesExactlyInFormD) {
  // The bytes C3 A9 are the composed form of the accented letter. The search below uses a plain e
  // with a combining accent and must still find the file at position 3.
  auto folder = MakeFile<OrvelFolder>(MakeDir({"A.jpg", "a.jpg", "caf\xC3\xA9.jpg"}));
  // The search starts at position 1 and passes over "A.jpg", which differs in case.
  EXPECT_EQ(folder->GetItemNum(QStringLiteral("a.jpg"), 1), 2);
  EXPECT_EQ(folder->GetItemNum(QStringLiteral("A.jpg"), 0), 1);
  // The second argument is where the search starts: from 2 on, the item at 1 is not seen.
  EXPECT_EQ(folder->GetItemNum(QStringLiteral("A.jpg"), 2), 0);
  EXPECT_EQ(folder->GetItemNum(QStringLiteral("cafe\u0301.jpg"), 1), 3);
  EXPECT_EQ(folder->GetItemNum(QStringLiteral("a.jpg"), 9), 0);
}

TEST_F(FolderTest, IsChildComparesPathsExactly) {
  const fs::path dir = MakeDir({"x.jpg", "sub/y.jpg"});
  fs::create_directories(dir / "sub");
  WriteText(dir / "sub" / "y.jpg", "y");
  auto folder = MakeFile<OrvelFolder>(dir);
  // A new object for the path, not the one in the listing, so the match can come from the path
  // alone.
  EXPECT_TRUE(folder->IsChild(*MakeFile<OrvelFile>(dir / "x.jpg")));
  EXPECT_FALSE(folder->IsChild(*MakeFile<OrvelFile>(dir / "sub" / "y.jpg")));
  EXPECT_FALSE(folder->IsChild(*MakeFile<OrvelFile>(dir / "X.jpg")));
  EXPECT_FALSE(folder->IsChild(*MakeFile<OrvelFile>(Work("elsewhere.jpg"))));
}

TEST_F(FolderTest, MoveFIntoAsksTheEngineToCopyOrMove) {
  const fs::path dir = MakeDir({"a", "b"});
  const fs::path other = MakeDir({"c"}, "other");
  auto folder = MakeFile<OrvelFolder>(dir);
  EXPECT_EQ(folder->MoveFInto({dir / "a"}), 1000);  // no engine installed

  struct Call {
    std::vector<fs::path> items;
    fs::path target;
    bool copy, rename, show;
  } seen{};
  const ServiceScope engine = TestSupport::InstallCopyMove(
      [&](const std::vector<fs::path>& items, const fs::path& target, bool copy, bool rename, bool show) {
        // Records what was asked; nothing is copied on disk, so the paths need not exist.
        seen = {items, target, copy, rename, show};
        // An arbitrary result that shows MoveFInto hands back the engine's own answer.
        return 7;
      });
  ScopedFakeInput input;
  // Control asks for a copy. Renaming is asked for when a copy lands in the folder its items came
  // from, where the names are taken; a copy from elsewhere and a move do without.
  const struct Case {
    Qt::KeyboardModifiers keys;
    fs::path from;
    bool copy, rename;
  } cases[] = {{Qt::ControlModifier, dir, true, true}, {Qt::ControlModifier, other, true, false}, {Qt::NoModifier, dir, false, false}};
  for (const Case& c : cases) {
    input->modifiers = c.keys;
    const std::vector<fs::path> items = {c.from / "a", c.from / "b"};
    EXPECT_EQ(folder->MoveFInto(items), 7);
    EXPECT_EQ(seen.items, items);
    EXPECT_EQ(seen.target, dir);
    EXPECT_EQ(seen.copy, c.copy);
    EXPECT_EQ(seen.rename, c.rename);
    EXPECT_TRUE(seen.show);
  }
}

}  // namespace
