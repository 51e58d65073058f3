/*
 * Checks sorting a folder's contents by the various keys and in both orders, including keys and
 * orders that are zero or unknown. Most tests write small files, sort through SortedNames and
 * compare the resulting names with the number of "ContentsChanged" events. The folder reads its
 * listing late, on first use, which lets a test add files after making the folder object. The last
 * tests cover when an item first looks at its file, and a sort called off the main thread, which
 * must change nothing.
 */
#include "core/CallbackTarget.h"
#include "core/ErrMng.h"
#include "core/MivoCallback.h"
#include "files/OFList.h"
#include "files/OrvelFolder.h"
#include "files/OrvelPickUpFolder.h"
#include "osbridge/BasicFileInfo.h"
#include "support/LoggedRows.h"
#include "FilesTestSupport.h"

#include "FolderTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

namespace fs = std::filesystem;
using FilesTest::SetMTime;
using FilesTest::WriteText;
using FilesTest::Counter;

class SortTest : public FilesTest::FilesFixture {
 protected:
  void SetUp() override { ErrMng::SetSyslogSink([](int, const QString&) {}); }
  void TearDown() override { ErrMng::SetSyslogSink(nullptr); }

  // A folder holding the named files, each with its name as its text.
  std::shared_ptr<OrvelFolder> Folder(const std::vector<std::string>& names, const std::string& dir = "dir") {
    // Tests that need several folders pass different names, since files written to the same folder
    // would mix.
    const fs::path folder = Work(dir);
    fs::create_directories(folder);
    for (const auto& name : names) WriteText(folder / name, name);
    return MakeFile<OrvelFolder>(folder);
  }
  static QStringList Names(OrvelFolder& folder) {
    QStringList names;
    for (int64_t i = 1; i <= folder.Count(); ++i)
      names << QString::fromStdString(folder.GetContentsAtNum(i)->FolderItem().filename().string());
    return names;
  }
  // Sorts and reports the order and how often "ContentsChanged" fired.
  static std::pair<QStringList, int> SortedNames(OrvelFolder& folder, int64_t key, int64_t order) {
    // Loads the listing before the listener is added, so that the counter sees only the events of
    // the sort.
    folder.Count();
    auto counter = std::make_shared<Counter>();
    folder.AddEventListener(MivoCallback::Create(counter, "Hit"), "ContentsChanged");
    folder.Sort(key, order);
    return {Names(folder), counter->hits};
  }
};

TEST_F(SortTest, NamesAndExtensions) {
  // Names are compared by character, so "img10" comes before "img9" because '1' is less than '9'.
  // Extensions ignore case, and a file without one comes first when ascending. For the size key
  // the name is also the content, so "b", "cc" and "aaa" are 1, 2 and 3 bytes long.
  const struct Case {
    std::vector<std::string> files;
    int64_t key, order;
    QStringList expected;
  } cases[] = {
      {{"b", "A", "c"}, OrvelFolder::kSortName, OrvelFolder::kOrderAsc, {"A", "b", "c"}},
      {{"b", "A", "c"}, OrvelFolder::kSortName, OrvelFolder::kOrderDesc, {"c", "b", "A"}},
      {{"img10", "img9"}, OrvelFolder::kSortName, OrvelFolder::kOrderAsc, {"img10", "img9"}},
      // The loader lists in name order; equal extensions keep it, reversed when descending.
      {{"z", "b.png", "a.jpg", "c.JPG"}, OrvelFolder::kSortExtension, OrvelFolder::kOrderAsc, {"z", "a.jpg", "c.JPG", "b.png"}},
      {{"z", "b.png", "a.jpg", "c.JPG"}, OrvelFolder::kSortExtension, OrvelFolder::kOrderDesc, {"b.png", "c.JPG", "a.jpg", "z"}},
      {{"aaa", "b", "cc"}, OrvelFolder::kSortSize, OrvelFolder::kOrderAsc, {"b", "cc", "aaa"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Numbering the folders case0, case1 and so on keeps the files of one case out of the next.
    auto folder = Folder(c.files, "case" + std::to_string(n++));
    const auto [names, fired] = SortedNames(*folder, c.key, c.order);
    EXPECT_EQ(names, c.expected) << c.key << "/" << c.order;
    EXPECT_EQ(fired, 1);
    // A successful sort also stores its key and order as the folder's own.
    EXPECT_EQ(folder->SortKey(), c.key);
    EXPECT_EQ(folder->SortOrder(), c.order);
  }
}

// Most entries take their name from the item the sort already resolved; one whose class names
// itself (a pickup drops ".pickup") is sorted by that name.
TEST_F(SortTest, NameKeyUsesTheNameAnEntryShows) {
  TestSupport::ScopedTempDir config("XDG_CONFIG_HOME");
  OrvelPickUpFolder::RegisterClass();
  const fs::path dir = Work("mixed");
  fs::create_directories(dir / "an-folder");
  WriteText(dir / "an-x", "x");
  // Contents are numbered from 1, so the list starts with a null entry that fills place 0.
  auto list = std::make_shared<OrvelFolder::FileList>(OrvelFolder::FileList{nullptr});
  list->push_back(MakeFile<OrvelFile>(dir / "an-x"));
  list->push_back(MakeFile<OrvelFolder>(dir / "an-folder"));
  list->push_back(MakeFile<OrvelPickUpFolder>(dir / "an.pickup"));
  auto folder = MakeFile<OrvelFolder>();
  folder->SetContents(list, false);
  folder->Sort(OrvelFolder::kSortName, OrvelFolder::kOrderAsc);
  // By file names "an-folder" < "an-x" < "an.pickup"; shown, the pickup is "an".
  EXPECT_EQ(Names(*folder), (QStringList{"an.pickup", "an-folder", "an-x"}));
}

// Sizes are those of what a link points to.
TEST_F(SortTest, SizeKeyFollowsLinks) {
  // Still unlisted at this point, so the files and links made below are part of its first listing.
  auto folder = Folder({});
  WriteText(Work("dir") / "a", std::string(10, 'a'));
  WriteText(Work("dir") / "b", std::string(1000, 'b'));
  fs::create_symlink("b", Work("dir") / "l");
  // A link to nothing has only its own size (that of the text it holds) and dates.
  fs::create_symlink("gone", Work("dir") / "d");
  const QStringList names = SortedNames(*folder, OrvelFolder::kSortSize, OrvelFolder::kOrderAsc).first;
  ASSERT_EQ(names.size(), 4);
  // "d" holds the four characters "gone", so it sorts before the 10 bytes of "a". "b" and the link
  // "l" both count as 1000 bytes and tie, so only the first two places are checked.
  EXPECT_EQ(names.mid(0, 2), (QStringList{"d", "a"}));
  // A date sort must not drop the link without a target either.
  EXPECT_EQ(SortedNames(*folder, OrvelFolder::kSortModified, OrvelFolder::kOrderAsc).first.size(), 4);
}

TEST_F(SortTest, OwnKeyAndOrderByNanosecondDates) {
  auto folder = Folder({"a", "b", "c"});
  const fs::path dir = Work("dir");
  // All three share the second 1000 and differ only in nanoseconds: 900, 500 and 100 give b, a, c
  // when descending. Comparing whole seconds would make them equal.
  SetMTime(dir / "a", 1000, 500);
  SetMTime(dir / "b", 1000, 900);  // newest, by nanoseconds
  SetMTime(dir / "c", 1000, 100);
  folder->SetSortKey(OrvelFolder::kSortModified);
  folder->SetSortOrder(OrvelFolder::kOrderDesc);
  // Zero for key and order means the folder's own, set just above, and the sort leaves them as
  // they are.
  EXPECT_EQ(SortedNames(*folder, 0, 0).first, (QStringList{"b", "a", "c"}));
  EXPECT_EQ(folder->SortKey(), OrvelFolder::kSortModified);
  EXPECT_EQ(folder->SortOrder(), OrvelFolder::kOrderDesc);
}

TEST_F(SortTest, PathKeyOrdersByFolderFirst) {
  auto folder = Folder({"b"}, "dir");
  auto other = Folder({"a"}, "other");
  auto list = std::make_shared<OFList>();
  // The folder now holds "dir/b" and "other/a". By path, "dir" comes before "other" and so "b" is
  // first; by name, "a" is first.
  list->AddFile(other->GetContentsAtNum(1));
  folder->AddItem(list);
  EXPECT_EQ(SortedNames(*folder, OrvelFolder::kSortPath, 1).first, (QStringList{"b", "a"}));
  EXPECT_EQ(SortedNames(*folder, OrvelFolder::kSortName, 1).first, (QStringList{"a", "b"}));
}

TEST_F(SortTest, LabelKey) {
  auto folder = Folder({"a", "b", "c"});
  BasicFileInfo::FInfo_SetFileLabel(Work("dir") / "a", 5);
  BasicFileInfo::FInfo_SetFileLabel(Work("dir") / "b", 2);
  // Labels need extended attributes. If the 5 does not read back, the file system has none and the
  // sort cannot be checked.
  if (BasicFileInfo::FInfo_GetFileLabel(Work("dir") / "a") != 5) GTEST_SKIP() << "no user extended attributes here";
  // "c" has no label and comes before the labels 2 and 5.
  EXPECT_EQ(SortedNames(*folder, OrvelFolder::kSortLabel, 1).first, (QStringList{"c", "b", "a"}));
}

TEST_F(SortTest, RandomKeyKeepsEveryItem) {
  auto folder = Folder({"a", "b", "c", "d", "e"});
  const auto [names, fired] = SortedNames(*folder, OrvelFolder::kSortRandom, 1);
  // The random order cannot be predicted, so a sorted copy shows that no item was lost or doubled.
  QStringList sorted = names;
  sorted.sort();
  EXPECT_EQ(sorted, (QStringList{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(folder->SortKey(), OrvelFolder::kSortRandom);
}

TEST_F(SortTest, RefusedAndDefaultedKeys) {
  TestSupport::LoggedRows log;
  auto folder = Folder({"b", "a"});
  folder->SetSortOrder(OrvelFolder::kOrderDesc);
  folder->Count();
  // Throws away the rows written so far, because the check below expects the sort's row alone.
  log.Take();
  // Key 2 is not a sort key, so the sort is refused: no event fires, and the folder's own key and
  // order stay. The names are still in listing order, since the descending order set above was
  // never applied.
  const auto [names, fired] = SortedNames(*folder, 2, 1);
  EXPECT_EQ(names, (QStringList{"a", "b"}));
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(folder->SortKey(), OrvelFolder::kSortName);
  EXPECT_EQ(folder->SortOrder(), OrvelFolder::kOrderDesc);
  EXPECT_EQ(log.Take(), QStringList{"!OrvelFolder.Sort|unknown sort key : 2"});

  // With the folder's own values at zero as well, a sort with 0, 0 has nothing to use. It falls
  // back to name and ascending, logs both choices and stores them.
  folder->SetSortKey(0);
  folder->SetSortOrder(0);
  EXPECT_EQ(SortedNames(*folder, 0, 0).first, (QStringList{"a", "b"}));
  EXPECT_EQ(folder->SortKey(), OrvelFolder::kSortName);
  EXPECT_EQ(folder->SortOrder(), OrvelFolder::kOrderAsc);
  const QStringList rows = log.Take();
  EXPECT_TRUE(rows.contains("!OrvelFolder.Sort|default sort key is none. use 'Name' as default."));
  EXPECT_TRUE(rows.contains("!OrvelFolder.Sort|default sort order is none. use 'Asc' as default."));
}

TEST_F(SortTest, DeletedFilesDropOutAndEmptyFoldersStillFire) {
  auto folder = Folder({"a", "b", "c"});
  folder->Count();
  // Removed after the listing, so the folder still holds an item for "b" when the sort begins.
  fs::remove(Work("dir") / "b");
  // "a" and "c" are one byte each; the tie keeps them in listing order.
  EXPECT_EQ(SortedNames(*folder, OrvelFolder::kSortSize, 1), std::make_pair(QStringList{"a", "c"}, 1));

  fs::create_directories(Work("empty"));
  auto empty = MakeFile<OrvelFolder>(Work("empty"));
  // Nothing is there to sort, but listeners still get their one event.
  EXPECT_EQ(SortedNames(*empty, OrvelFolder::kSortName, 1), std::make_pair(QStringList{}, 1));
}

// A listed item looks at its file once: the sort after the listing takes that look for it, and
// one that no sort reached looks when first asked. Either way a later change is reported.
TEST_F(SortTest, ListedItemsTakeTheirFirstLookOnce) {
  auto folder = Folder({"a", "b"});
  ASSERT_EQ(folder->Count(), 2);
  const auto unsorted = folder->GetContentsAtNum(1);
  SetMTime(Work("dir") / "a", 2000, 7);
  // The date was changed after the listing, yet the item reports the new one: 2000 seconds and 7
  // nanoseconds. It had not looked at the file before this call.
  EXPECT_DOUBLE_EQ(unsorted->GetLastUpdateTime(), 2000.000000007);
  // The call above was the first look, so nothing has changed since.
  EXPECT_FALSE(unsorted->Update());
  SetMTime(Work("dir") / "a", 2001, 0);
  EXPECT_TRUE(unsorted->Update());

  SetMTime(Work("dir") / "b", 3000, 0);
  // This sort is the first look for "b" and records 3000 seconds exactly, which the later 1
  // nanosecond is compared with.
  folder->Sort(OrvelFolder::kSortName, OrvelFolder::kOrderAsc);
  const auto sorted = folder->GetContentsAtNum(2);
  SetMTime(Work("dir") / "b", 3000, 1);  // a nanosecond later than the sort saw
  EXPECT_TRUE(sorted->Update());
  // The first Update recorded the new time, so the same change is not reported twice.
  EXPECT_FALSE(sorted->Update());
}

TEST_F(SortTest, OnAWorkerFailsAndChangesNothing) {
  TestSupport::LoggedRows log;
  auto folder = Folder({"b", "a"});
  folder->Count();
  log.Take();
  // Joined at once, so the checks below never run alongside the sort. The failure has to end
  // inside Sort as a log row, because an exception leaving a thread's function ends the whole
  // program.
  std::thread([&] { folder->Sort(OrvelFolder::kSortName, OrvelFolder::kOrderDesc); }).join();
  EXPECT_EQ(Names(*folder), (QStringList{"a", "b"}));
  // The refused sort must not leave its descending order behind as the folder's own.
  EXPECT_EQ(folder->SortOrder(), OrvelFolder::kOrderAsc);
  const QStringList rows = log.Take();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0].startsWith("!OrvelFolder.Sort|Fail to sort : Exception:ThreadOperationUnsupportedException;"))
      << rows[0].toStdString();
}

}  // namespace
