/*
 * Drives the history of shown folders, a list held in static state and kept on disk in
 * ViewerHistory.pref, from filling and trimming to saving, loading and searching. A folder enters
 * through Add at index 0, SaveHistorySearch writes the list, and the first use after ResetForTest
 * loads it back, which is how the tests tell saved data from remembered data. Indexes run from
 * newest to oldest, while Search answers from oldest to newest.
 */
#include "search/HistorySearch.h"
#include "search/SearchRegistration.h"

#include "app/AppStepSlots.h"
#include "core/AppPref.h"
#include "core/Dictionary.h"
#include "core/DictionaryServices.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/PrefMng.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "osbridge/TrashPlaces.h"
#include "support/LoggedRows.h"
#include "support/TestSupport.h"
#include "viewer/FileMenuItem.h"
#include "viewer/OrvelViewersMng.h"
#include "viewer/ViewerServices.h"
#include "widgets/MenuModel.h"
#include "support/SyslogCapture.h"

#include <QFile>
#include <QMenu>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using Paths = std::vector<fs::path>;

class HistorySearchTest : public testing::Test {
 protected:
  // The history and the settings caches outlive a single test. The members are built before this
  // body runs, so the caches are dropped with the temporary directories already in place.
  HistorySearchTest() {
    SpFolders::DiscardCaches();
    HistorySearch::ResetForTest();
  }
  ~HistorySearchTest() override {
    HistorySearch::ResetForTest();
    AppPref::DiscardAppPref();
    SpFolders::DiscardCaches();
  }

  fs::path File() const { return SpFolders::AppPrefFolder() / "ViewerHistory.pref"; }
  fs::path Folder(const std::string& name) const {
    const fs::path folder = tree_.Path() / name;
    fs::create_directories(folder);
    return folder;
  }
  // The first Count() loads the history if nothing has used it yet, so calling this after
  // ResetForTest shows what the file holds.
  static Paths History() {
    Paths paths;
    for (int64_t i = 0; i < HistorySearch::Count(); ++i) paths.push_back(HistorySearch::GetPathAtIndex(i));
    return paths;
  }
  // Reads the file without going through HistorySearch, so that a mistake shared by its save and
  // its load can't hide. Gives null when the archive can't be decoded.
  std::shared_ptr<Dictionary> Stored() const {
    QFile in(QFile::decodeName(File().c_str()));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    const auto document = DictionaryServices::Dictionary_InitDictWithArchive(in.readAll());
    return document ? document->Lookup(Variant("ViewerHistory"), Variant()).ToDictionary() : nullptr;
  }
  // Writes the stored history as an older or damaged program might have left it.
  void Store(const std::shared_ptr<Dictionary>& root) const {
    PrefMng pm;
    pm.InitWithFolderItem(File());
    pm.SetPref(QStringLiteral("ViewerHistory"), Variant(root));
    pm.SavePref();
  }
  // Keys are 64-bit integers counted from 0, as in the saved lists, and the values stay raw bytes
  // so that a path need not be valid text.
  static std::shared_ptr<Dictionary> List(const std::vector<QByteArray>& texts) {
    auto list = Dictionary::Create();
    for (size_t i = 0; i < texts.size(); ++i) list->SetValue(Variant(int64_t(i)), Variant(texts[i]));
    return list;
  }

  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  TestSupport::ScopedTempDir data_{"XDG_DATA_HOME"};
  TestSupport::ScopedTempDir tree_;
  TestSupport::SyslogCapture syslog_;
};

// The first use starts an empty history without writing it: the first save writes the file.
TEST_F(HistorySearchTest, FirstUseStartsAnEmptyDocumentUnwrittenAndOutOfRangeGivesNil) {
  EXPECT_EQ(HistorySearch::Count(), 0);
  EXPECT_FALSE(fs::exists(File()));
  for (int64_t i : {int64_t(0), int64_t(-1), HistorySearch::Count()}) EXPECT_EQ(HistorySearch::GetPathAtIndex(i), fs::path());
  EXPECT_EQ(syslog_.LevelLines(), QStringList());
}

TEST_F(HistorySearchTest, ShowingAFolderAgainMovesItFirstAndTheOrderSurvivesASave) {
  const fs::path a = Folder("A"), b = Folder("B"), c = Folder("C");
  // Adding A, B, C, A leaves A, C, B: the second A moves the entry instead of adding another.
  for (const fs::path& folder : {a, b, c, a}) HistorySearch::Add(folder);
  HistorySearch::Add(b.native() + "/");  // the same folder spelt with a trailing slash
  EXPECT_EQ(History(), (Paths{b.native() + "/", a, c}));
  // Back to the plain spelling. An entry takes the spelling it was last added with, so this is the
  // one the file holds.
  HistorySearch::Add(b);
  HistorySearch::SaveHistorySearch();

  const auto root = Stored();
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->Value(Variant("Class:HistorySearch")).ToBoolean());
  for (const char* key : {"Version", "CompVer"}) {
    EXPECT_EQ(root->Value(Variant(key)).Kind(), VarKind::Int64) << key;
    EXPECT_EQ(root->Value(Variant(key)).ToInt64(), 102) << key;
  }
  const auto names = root->Value(Variant("NameList")).ToDictionary();
  const auto paths = root->Value(Variant("PathList")).ToDictionary();
  ASSERT_TRUE(names && paths);
  ASSERT_EQ(paths->Count(), 3);
  const Paths expected{b, a, c};
  for (int64_t i = 0; i < 3; ++i) {
    EXPECT_EQ(paths->Key(i).Kind(), VarKind::Int64);
    EXPECT_EQ(paths->Value(Variant(i)).ToText().toStdString(), expected[size_t(i)].native());
    EXPECT_EQ(names->Value(Variant(i)).ToString(), QString::fromStdString(expected[size_t(i)].filename().native()));
  }

  HistorySearch::ResetForTest();
  EXPECT_EQ(History(), expected);
  EXPECT_THROW(HistorySearch::Add(fs::path()), NilObjectException);
}

TEST_F(HistorySearchTest, ARunThatNeverLoadsLeavesTheFileUntouched) {
  HistorySearch::Add(Folder("A"));
  HistorySearch::SaveHistorySearch();
  // A file replaced by a new one would show another inode, and one rewritten in place another
  // modification time, so both are compared.
  struct stat before {};
  ASSERT_EQ(::stat(File().c_str(), &before), 0);
  // With nothing loaded there is nothing to save; writing an empty list here would wipe the stored
  // one.
  HistorySearch::ResetForTest();
  HistorySearch::SaveHistorySearch();
  struct stat after {};
  ASSERT_EQ(::stat(File().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

TEST_F(HistorySearchTest, PathsKeepTheirBytesAndNamesMatchInAnyCaseAndComposition) {
  const fs::path cafe = Folder("Caf\xc3\xa9");  // é composed, as typed on most systems
  // The byte 0xff can't occur in UTF-8, so this path survives only if it is stored and loaded as
  // bytes.
  const fs::path raw = Folder("raw\xff");
  // These stay two entries, because paths are compared with case although names are searched
  // without it.
  const fs::path upper = Folder("Foo"), lower = Folder("foo");
  const fs::path named = Folder("TRASH");
  const fs::path trash = TrashPlaces::HomeTrash();
  fs::create_directories(trash / "files");
  for (const fs::path& folder : {cafe, raw, upper, lower, named, trash, trash / "files"}) HistorySearch::Add(folder);
  HistorySearch::SaveHistorySearch();
  HistorySearch::ResetForTest();

  EXPECT_EQ(History(), (Paths{trash / "files", trash, named, lower, upper, raw, cafe}));
  // The stored name uses the composed letter. The queries try e with a combining accent, capitals,
  // and the accented letter alone, which matches as part of the name.
  for (const QString& query : {QStringLiteral("cafe\u0301"), QStringLiteral("CAF\u00c9"), QStringLiteral("\u00e9")}) {
    EXPECT_EQ(HistorySearch::Search(query, "name"), Paths{cafe}) << query.toStdString();
  }
  // The folder called files is found here too, so the name searched for inside the trash isn't
  // simply the last part of the path.
  EXPECT_EQ(HistorySearch::Search(MC::Trash(), "name"), (Paths{named, trash, trash / "files"}));
  EXPECT_EQ(HistorySearch::Search("raw", "auto"), Paths{raw});
}

TEST_F(HistorySearchTest, SearchMatchesNamesBeforePathsOldestFirstAndOnlyExistingFolders) {
  // The box folder lies inside red, so its path contains red while its name doesn't. That
  // separates name matches from path matches.
  const fs::path red = Folder("red"), box = Folder("red/box"), blue = Folder("blue"), gone = Folder("reddish");
  for (const fs::path& folder : {red, box, blue, gone}) HistorySearch::Add(folder);
  // A folder gone from the disk keeps its place in the history; Search leaves it out of its
  // answer.
  fs::remove(gone);
  EXPECT_EQ(HistorySearch::Count(), 4);
  EXPECT_EQ(HistorySearch::GetPathAtIndex(0), gone);

  struct Case {
    QString query;
    QString mode;
    Paths expected;
  };
  // In auto mode a name match ends the search: RED gives red alone, though the path of box matches
  // too. No name matches /red/, so paths are tried, and box is found through /red/box while the
  // path of red ends without a slash. An unknown mode or an empty query finds nothing, and dish
  // fits just the removed folder.
  const std::vector<Case> cases = {
      {"", "auto", {}},         {"", "name", {}},          {"", "path", {}},
      {"RED", "auto", {red}},   {"red", "NAME", {red}},    {"red", "path", {red, box}},
      {"box", "auto", {box}},   {"blu", "Path", {blue}},   {"red", "x", {}},
      {"/red/", "auto", {box}}, {"/red/", "name", {}},     {"dish", "auto", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HistorySearch::Search(c.query, c.mode), c.expected) << c.query.toStdString() << " " << c.mode.toStdString();
}

TEST_F(HistorySearchTest, StoredHistoriesLoadAsFarAsTheyCan) {
  const fs::path a = Folder("A"), b = Folder("B");
  const auto root = [&](std::initializer_list<std::pair<const char*, Variant>> values) {
    auto d = Dictionary::Create();
    d->SetValue(Variant("Class:HistorySearch"), Variant(true));
    for (const auto& [key, value] : values) d->SetValue(Variant(key), value);
    return d;
  };
  const QByteArray pa = QByteArray::fromStdString(a.native()), pb = QByteArray::fromStdString(b.native());
  const Variant v102(int64_t(102));
  const QString failed = "1006 [err] sender=HistorySearch,msg=保存されていた履歴情報の読み込みに失敗しました";
  const QString failedRow = "!HistorySearch|保存されていた履歴情報の読み込みに失敗しました";
  struct Case {
    const char* what;
    std::shared_ptr<Dictionary> stored;
    Paths expected;
    QStringList rows;
    QStringList syslog;
  };
  // Version 102 is the current format. With a CompVer of 103 the list stays empty and nothing is
  // logged; Version 101 logs a need for conversion, and a missing Version counts as 100. In the
  // gap case index 1 has a name but no path: entry 0 is kept and the failure reported. In the
  // empty texts case indexes 0 and 1 each lack one half and are skipped quietly, which leaves
  // index 2.
  const std::vector<Case> cases = {
      {"current", root({{"Version", v102}, {"CompVer", v102}, {"NameList", List({"A", "B"})}, {"PathList", List({pa, pb})}}),
       {a, b}, {}, {}},
      {"newer", root({{"Version", v102}, {"CompVer", Variant(int64_t(103))}, {"NameList", List({"A"})}, {"PathList", List({pa})}}),
       {}, {}, {}},
      {"older", root({{"Version", Variant(int64_t(101))}, {"NameList", List({"A"})}, {"PathList", List({pa})}}), {},
       {"HistorySearch.InitHistorySearch|Need to convert the contents : PrefVer=101"}, {}},
      {"unversioned", root({{"NameList", List({"A"})}, {"PathList", List({pa})}}), {},
       {"HistorySearch.InitHistorySearch|Need to convert the contents : PrefVer=100"}, {}},
      {"gap", root({{"Version", v102}, {"NameList", List({"A", "B"})}, {"PathList", List({pa})}}), {a}, {failedRow}, {failed}},
      {"no paths", root({{"Version", v102}, {"NameList", List({"A"})}}), {}, {failedRow}, {failed}},
      {"empty texts", root({{"Version", v102}, {"NameList", List({"", "B", "A"})}, {"PathList", List({pa, "", pa})}}),
       {a}, {}, {}},
      {"unmarked", [&] {
         auto d = root({{"Version", v102}, {"NameList", List({"A"})}, {"PathList", List({pa})}});
         d->Remove(Variant("Class:HistorySearch"));
         return d;
       }(), {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reset comes first so that History() below loads the file just stored, and the log starts
    // after Store so that rows from writing it don't count.
    HistorySearch::ResetForTest();
    syslog_.Clear();
    Store(c.stored);
    TestSupport::LoggedRows log;
    EXPECT_EQ(History(), c.expected);
    EXPECT_EQ(log.Take().filter("HistorySearch"), c.rows);
    EXPECT_EQ(syslog_.LevelLines(), c.syslog);
  }

  // Data of a newer format is replaced by the next save.
  HistorySearch::ResetForTest();
  Store(root({{"Version", v102}, {"CompVer", Variant(int64_t(103))}, {"NameList", List({"A"})}, {"PathList", List({pa})}}));
  // Add finds the newer data unusable and starts from an empty list, so the save writes B alone.
  HistorySearch::Add(b);
  HistorySearch::SaveHistorySearch();
  EXPECT_EQ(Stored()->Value(Variant("CompVer")).ToInt64(), 102);
  EXPECT_EQ(Stored()->Value(Variant("PathList")).ToDictionary()->Count(), 1);
}

// An entry under this key in the application preferences is removed when it carries the class mark
// and left alone when it doesn't. Its folders aren't taken over either way, so the count stays 0.
TEST_F(HistorySearchTest, TheOldApplicationPreferenceEntryIsDroppedOnlyWhenItIsTheHistorys) {
  for (const bool marked : {true, false}) {
    SCOPED_TRACE(marked);
    HistorySearch::ResetForTest();
    AppPref::DiscardAppPref();
    AppPref::InitAppPref();
    auto old = Dictionary::Create();
    if (marked) old->SetValue(Variant("Class:HistorySearch"), Variant(true));
    old->SetValue(Variant("NameList"), Variant(List({"A"})));
    old->SetValue(Variant("PathList"), Variant(List({QByteArray::fromStdString(Folder("A").native())})));
    AppPref::AppPref_SetDict("Class:HistorySearch", old);

    // Count() is the first use and triggers the removal, so it has to come before the checks on
    // the preferences.
    EXPECT_EQ(HistorySearch::Count(), 0);
    if (marked) {
      EXPECT_EQ(AppPref::AppPref_GetDict("Class:HistorySearch"), nullptr);
      EXPECT_EQ(AppPref::AppPref_GetPref("Class:HistorySearch"), " ");
    } else {
      EXPECT_EQ(AppPref::AppPref_GetDict("Class:HistorySearch"), old);
    }
  }
}

TEST_F(HistorySearchTest, OpeningTheSelectorKeepsTheNewest1001AndPicksTheForm) {
  struct Call {
    HistorySearch::SelectorForm form;
    QWidget* parent;
    fs::path base;
    // The history's length as the runner saw it, which proves that the trimming is done before the
    // selector opens.
    int64_t count;
  };
  std::vector<Call> calls;
  const fs::path chosen = Folder("chosen");
  ServiceScope runner = HistorySearch::SetSelectorRunner([&](HistorySearch::SelectorForm form, QWidget* parent, const fs::path& base) {
    calls.push_back({form, parent, base, HistorySearch::Count()});
    return chosen;
  });
  const fs::path base = Folder("base");
  for (const int64_t size : {1500, 1002, 1001}) {
    SCOPED_TRACE(size);
    HistorySearch::ResetForTest();
    for (int64_t i = 0; i < size; ++i) HistorySearch::Add(tree_.Path() / ("f" + std::to_string(i)));
    EXPECT_EQ(HistorySearch::Count(), size);  // Add never cuts
    calls.clear();
    EXPECT_EQ(HistorySearch::OpenSelector(nullptr, base), chosen);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].count, 1001);
    EXPECT_EQ(calls[0].form, HistorySearch::SelectorForm::Window);
    // Without a parent the selector is a window of its own and the base folder isn't passed on.
    EXPECT_EQ(calls[0].base, fs::path());
    EXPECT_EQ(HistorySearch::GetPathAtIndex(0), tree_.Path() / ("f" + std::to_string(size - 1)));
    // The oldest are cut: from 1500 entries, index 0 stays f1499 and index 1000, the last one
    // left, is f499.
    EXPECT_EQ(HistorySearch::GetPathAtIndex(1000), tree_.Path() / ("f" + std::to_string(size - 1001)));
  }
  QWidget window;
  calls.clear();
  EXPECT_EQ(HistorySearch::OpenSelector(&window, base), chosen);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].form, HistorySearch::SelectorForm::Sheet);
  EXPECT_EQ(calls[0].parent, &window);
  EXPECT_EQ(calls[0].base, base);

  // With no runner installed there is nobody to choose, so the answer is the empty path.
  runner.End();
  EXPECT_EQ(HistorySearch::OpenSelector(&window, base), fs::path());
}

// The library's service, as the start-up installs it: the recent-folders menu and the save step
// reach the history through it, and its go-to-folder command is on.
TEST_F(HistorySearchTest, TheServiceFeedsTheRecentMenuAndTheSaveStep) {
  ServiceScope scope = SearchService::Install(SearchRegistration::NewSearchService());
  EXPECT_TRUE(SearchService::Get()->IsAvailable());
  MenuModel& model = MenuModel::Shared();
  QMenu* go = model.AddMenu(QStringLiteral("MMove"), QStringLiteral("Go"));
  model.AddSubmenu(go, QStringLiteral("ViewRecentFolder"), MC::RecentFolder());
  // The menu model is shared by the whole process, so it is emptied on the way out, also when an
  // ASSERT leaves the test early.
  TestSupport::OnExit clear([] { MenuModel::Shared().Clear(); });

  const fs::path a = Folder("A"), b = Folder("B");
  SearchService::Get()->HistorySearchAdd(a);
  SearchService::Get()->HistorySearchAdd(b);
  OrvelViewersMng::CreateRecentMenu();
  Paths shown;
  for (QAction* entry : model.Submenu(QStringLiteral("ViewRecentFolder"))->actions())
    if (auto* item = dynamic_cast<FileMenuItem*>(entry)) shown.push_back(item->Item());
  EXPECT_EQ(shown, (Paths{b, a}));

  const AppStepSlots::Step save = AppStepSlots::SaveStep(QStringLiteral("SaveHistorySearch"));
  ASSERT_TRUE(save);
  save();
  // After the reset the two folders have to come from the file, which shows that the step wrote
  // it.
  HistorySearch::ResetForTest();
  EXPECT_EQ(SearchService::Get()->HistoryCount(), 2);
  EXPECT_EQ(SearchService::Get()->HistoryPathAtIndex(0), b);
}

}  // namespace
