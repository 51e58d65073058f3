/*
 * Runs the history search and the folder search through the interface they share: a query and a
 * limit are set, then DoSearch answers items. The history is filled through HistorySearch::Add,
 * while the folder search works on real files in a temporary folder opened by OrvelFolderMng.
 * History, preferences and folder caches belong to the whole process, so the fixture clears them
 * to keep one test from seeing another's state.
 */
#include "search/CrDirSearchProvider.h"
#include "search/HisSearchProvider.h"
#include "search/HistorySearch.h"

#include "core/AppPref.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "files/SpFolders.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using Paths = std::vector<fs::path>;

// Keeps order and duplicates, so that comparing with an expected vector also checks the order of
// the results.
Paths PathsOf(const SearchProvider::Results& results) {
  Paths paths;
  for (const auto& item : results) paths.push_back(item->FolderItem());
  return paths;
}

class SearchProviderTest : public testing::Test {
 protected:
  // The body runs after the members are built, so the caches are discarded with the temporary
  // folders already in place. The destructor's body likewise runs before those folders go.
  SearchProviderTest() {
    SpFolders::DiscardCaches();
    HistorySearch::ResetForTest();
  }
  ~SearchProviderTest() override {
    HistorySearch::ResetForTest();
    AppPref::DiscardAppPref();
    SpFolders::DiscardCaches();
  }
  fs::path Folder(const std::string& name) const {
    const fs::path folder = tree_.Path() / name;
    fs::create_directories(folder);
    return folder;
  }
  // Puts the file in the subfolder "dir", which the folder tests open, whereas Folder creates its
  // folders directly in the tree.
  fs::path File(const std::string& name) const {
    const fs::path file = tree_.Path() / "dir" / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
    return file;
  }

  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  TestSupport::ScopedTempDir data_{"XDG_DATA_HOME"};
  TestSupport::ScopedTempDir tree_;
};

TEST_F(SearchProviderTest, HistoryAnswersTheOldestExistingMatchesUpToTheLimit) {
  // Twelve matches recorded oldest first, plus a non-match; the oldest match is then deleted.
  Paths matches;
  for (int i = 0; i < 12; ++i) {
    matches.push_back(Folder("trip" + std::to_string(i)));
    HistorySearch::Add(matches.back());
  }
  HistorySearch::Add(Folder("other"));
  fs::remove(matches[0]);

  HisSearchProvider provider;
  provider.SetQuery(QStringLiteral("TRIP"));
  // With trip0 gone, trip1 to trip11 are left, and the limit of 10 cuts off trip11, the newest.
  provider.SetMaxResult(10);
  // The deleted folder takes no place: the next ten oldest come, oldest first.
  EXPECT_EQ(PathsOf(provider.DoSearch()), Paths(matches.begin() + 1, matches.begin() + 11));

  // Zero and negative numbers both mean no limit: twelve matches less the deleted one are 11.
  for (const int64_t max : {0, -1}) {
    provider.SetMaxResult(max);
    EXPECT_EQ(provider.DoSearch().size(), 11u) << max;
  }
  provider.SetMaxResult(1);
  EXPECT_EQ(PathsOf(provider.DoSearch()), Paths{matches[1]});

  // Each search makes new objects, plain items rather than folders.
  const auto again = provider.DoSearch();
  // The items in again stay alive during the second search, so a new object cannot reuse their
  // address and the pointers are bound to differ.
  EXPECT_NE(again[0], provider.DoSearch()[0]);
  EXPECT_EQ(std::dynamic_pointer_cast<OrvelFolder>(again[0]), nullptr);

  provider.SetQuery(QString());
  EXPECT_TRUE(provider.DoSearch().empty());
}

TEST_F(SearchProviderTest, CaseOnlyQueryChangeKeepsTheStoredText) {
  HisSearchProvider history;
  CrDirSearchProvider folder(nullptr);
  // The casts give both list elements one type; without them the type of the list could not be
  // deduced.
  for (SearchProvider* provider : {static_cast<SearchProvider*>(&history), static_cast<SearchProvider*>(&folder)}) {
    provider->SetQuery(QStringLiteral("Trip"));
    provider->SetQuery(QStringLiteral("tRIP"));
  }
  // The second text differs from the first only in case, so SetQuery leaves the stored one;
  // "trips" below is a real change and replaces it.
  EXPECT_EQ(history.Query(), QStringLiteral("Trip"));
  EXPECT_EQ(folder.Query(), QStringLiteral("Trip"));
  folder.SetQuery(QStringLiteral("trips"));
  EXPECT_EQ(folder.Query(), QStringLiteral("trips"));
  // The folder provider keeps its query decomposed.
  folder.SetQuery(QStringLiteral("caf\u00e9"));
  EXPECT_EQ(folder.Query(), QStringLiteral("cafe\u0301"));
}

TEST_F(SearchProviderTest, FolderMatchesNamesInAnyCaseAndComposition) {
  const fs::path hit = File("xABCy.jpg");
  File("a bc.jpg");
  // The file name is stored composed, so the decomposed and upper-case queries below hit it only
  // if both sides are brought to a common form.
  const fs::path composed = File(QFile::encodeName(QStringLiteral("caf\u00e9.jpg")).toStdString());
  const auto folder = OrvelFolderMng::NewOrvelFolder(tree_.Path() / "dir");

  struct Case {
    QString query;
    Paths expected;
  };
  const Case cases[] = {
      {QStringLiteral("abc"), {hit}},
      {QStringLiteral("a bc"), {tree_.Path() / "dir" / "a bc.jpg"}},
      {QStringLiteral("caf\u00e9"), {composed}},   // form C typed
      {QStringLiteral("cafe\u0301"), {composed}},  // form D typed
      {QStringLiteral("CAF\u00c9"), {composed}},
      {QStringLiteral("zzz"), {}},
      {QString(), {}},
  };
  for (const Case& c : cases) {
    // Each case needs a new provider, because a query that differs from the last one only in case
    // would not be stored.
    CrDirSearchProvider provider(folder);
    provider.SetQuery(c.query);
    EXPECT_EQ(PathsOf(provider.DoSearch()), c.expected) << c.query.toStdString();
  }

  CrDirSearchProvider none(nullptr);
  none.SetQuery(QStringLiteral("abc"));
  EXPECT_TRUE(none.DoSearch().empty());
}

TEST_F(SearchProviderTest, FolderAnswersItsOwnItemsInFolderOrderUpToTheLimit) {
  for (int i = 0; i < 50; ++i) {
    char name[32];
    // Two digits make the order by name equal to the order by number, pic02 before pic10, and
    // zz-other.jpg comes after all of them.
    std::snprintf(name, sizeof name, "pic%02d.jpg", i);
    File(name);
  }
  File("zz-other.jpg");
  const auto folder = OrvelFolderMng::NewOrvelFolder(tree_.Path() / "dir");
  CrDirSearchProvider provider(folder);
  provider.SetQuery(QStringLiteral("PIC"));
  provider.SetMaxResult(20);
  const auto results = provider.DoSearch();
  ASSERT_EQ(results.size(), 20u);
  // Contents are numbered from 1 and results from 0. The comparison is between pointers, so the
  // provider has to answer the folder's own objects, not new ones as the history does.
  for (int64_t n = 1; n <= 20; ++n) EXPECT_EQ(results[n - 1], folder->GetContentsAtNum(n)) << n;

  // A listed item whose file is gone is left out and takes no place.
  fs::remove(results[0]->FolderItem());
  provider.SetMaxResult(0);
  const auto rest = provider.DoSearch();
  ASSERT_EQ(rest.size(), 49u);
  // The folder still lists the deleted file as number 1, so the first of the 49 answers is its
  // number 2.
  EXPECT_EQ(rest[0], folder->GetContentsAtNum(2));
}

}  // namespace
