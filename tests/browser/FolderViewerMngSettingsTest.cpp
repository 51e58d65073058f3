/*
 * Drives the folder-window module through start, save and shut-down and checks which settings,
 * windows and home folder survive. State passes from one run to the next only through the
 * preference store: a test either lets a real save fill it or writes a record there itself, then
 * starts the module and looks at the open windows, the static settings and the log rows. The
 * fixture's Quit and Start also go through the preference file, so the preferences must be loaded
 * before the module starts. Module state is static and outlives a test, which is why the fixture
 * puts it back.
 */
#include "browser/FolderViewerMngSettings.h"

#include "app/AppMenuHandlers.h"

#include "viewer/FolderViewerMng.h"
#include "viewer/ItemStatusTable.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerTestSupport.h"
#include "viewer/ViewerWindowStatus.h"

#include "core/AppPref.h"
#include "core/CoreTestSupport.h"
#include "core/DictionaryServices.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "files/SpFolders.h"
#include "osbridge/VolumeFacts.h"
#include "support/FakeViewerServices.h"
#include "support/HeldVolume.h"
#include "support/OwnMountTable.h"
#include "support/PipeWatchdog.h"
#include "support/ScriptedDialogs.h"
#include "support/SpecialFiles.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>

#include <atomic>
#include <stdexcept>
#include <thread>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Serves twice: as the preference key under which the settings record is stored, and as an entry
// inside that record which marks it as belonging to this module.
const QString kRecord = QStringLiteral("Class:FolderViewerMng");
// Holds a dictionary with the integer keys 0, 1, 2 and so on, one text archive per window in
// window order.
const QString kSaved = QStringLiteral("FolderViewerMng:SavedViewers");
// After a full save without default states this preference is a single blank; if the save never
// got that far it reads as an empty string.
const QString kDefaults = QStringLiteral("FolderViewerMng:DefaultViewerStates");
// Logged once for each saved window that could not be brought back, so tests can count failures as
// well as check for their absence.
const QString kRestoreFailed = QStringLiteral("!ViewerMng(Folder)|保存された一覧ビューアの復元に失敗しました");

// Each test begins with preferences loaded but the module not started, so it can prepare the store
// before it calls the start-up itself.
class FolderViewerMngSettingsTest : public ViewerTest::ViewerFixture {
 protected:
  FolderViewerMngSettingsTest() {
    SpFolders::DiscardCaches();
    AppPref::InitAppPref();
    // Alerts are answered without a person, so a test that provokes an error does not wait on a
    // dialog.
    dialogs_->answerAlert = [](const AlertRequest&) { return AlertButton::Cancel; };  // Continue
    ErrMng::SetQuitHook([this](int) { ++quits_; });
  }
  // The order matters: the save hook goes first so no later step can run it, windows close while
  // the module still lists them, and the preferences are dropped before the caches. The home
  // folder is set after the caches are discarded, so it is looked up afresh.
  ~FolderViewerMngSettingsTest() override {
    FolderViewerMng::SetSaveStepHook(nullptr);
    CloseAll();
    FolderViewerMng::TerminateFolderViewerMng();
    AppPref::DiscardAppPref();
    SpFolders::DiscardCaches();
    ErrMng::SetQuitHook(nullptr);
    FolderViewerMng::SetHomeFolder(SpFolders::HomeFolder());
    settings_.Restore();
  }

  // The module's settings as a test found them; start-up and stored records change them.
  struct Settings {
    // These initializers read the live static values when the fixture object is built, before its
    // constructor body runs. A new module setting that start-up changes needs a line here and one
    // in Restore, or it leaks into later tests.
    bool saveStates = FolderViewerMng::ShouldSaveViewerStates;
    bool spring = FolderViewerMng::ShouldUseSpringFolder;
    bool singleView = FolderViewerMng::ShouldUseSingleViewOnOpen;
    bool pdf = FolderViewerMng::ShouldLoadPDF;
    bool previewResource = FolderViewerMng::ShouldCreatePreviewResource;
    bool dataFork = FolderViewerMng::ShouldLoadPreviewFromDataFork;
    int64_t animation = FolderViewerMng::OpeningAnimationType;
    int64_t sizeLimit = FolderViewerMng::PreviewLimitFileSizeByte;
    bool skipNonImages = FolderViewerMng::ShouldSkipViewNonImgThumb;
    bool previewFolders = FolderViewerMng::ShouldLoadPreviewFolder;
    void Restore() const {
      FolderViewerMng::ShouldSaveViewerStates = saveStates;
      FolderViewerMng::ShouldUseSpringFolder = spring;
      FolderViewerMng::ShouldUseSingleViewOnOpen = singleView;
      FolderViewerMng::ShouldLoadPDF = pdf;
      FolderViewerMng::ShouldCreatePreviewResource = previewResource;
      FolderViewerMng::ShouldLoadPreviewFromDataFork = dataFork;
      FolderViewerMng::OpeningAnimationType = animation;
      FolderViewerMng::PreviewLimitFileSizeByte = sizeLimit;
      FolderViewerMng::ShouldSkipViewNonImgThumb = skipNonImages;
      FolderViewerMng::ShouldLoadPreviewFolder = previewFolders;
    }
  };
  const Settings settings_;

  // Returns a copy of the list that shares ownership of the windows, so callers can close them, or
  // empty the module's list, without upsetting the loop or losing the objects.
  static std::vector<std::shared_ptr<ViewerInterface>> Viewers() {
    std::vector<std::shared_ptr<ViewerInterface>> viewers;
    for (int64_t i = 0; i < FolderViewerMng::ViewerMng_CountViewer(); ++i)
      viewers.push_back(FolderViewerMng::ViewerMng_GetViewerAtIndex(i));
    return viewers;
  }
  static void CloseAll() {
    for (const auto& viewer : Viewers()) viewer->Close();
    // Qt carries out deleteLater only when such events are delivered, and no event loop runs here,
    // so they are flushed by hand for all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Quit (the store written to its file) and start again from that file.
  void Restart() {
    Quit();
    Start();
  }
  // Follows the order of a real quit. The save must come while the windows are still open and
  // listed, and the preference file is written after the module has put its records in the store.
  void Quit() {
    // Taken before the shut-down, because that empties the module's list and the windows could
    // then no longer be found to close them.
    const auto viewers = Viewers();
    FolderViewerMng::SaveFolderViewerMng();
    AppPref::SaveAppPref();
    FolderViewerMng::TerminateFolderViewerMng();
    for (const auto& viewer : viewers) viewer->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Drops the copy in memory, so the next start has to read what was really written to the file.
    AppPref::DiscardAppPref();
    SpFolders::DiscardCaches();
  }
  void Start() {
    // Must come first: the module's start-up reads its record and the saved windows from the
    // loaded preferences.
    AppPref::InitAppPref();
    FolderViewerMng::InitFolderViewerMng();
  }

  fs::path ToolBarFolder() { return SpFolders::AppPrefFolder() / "FolderViewerToolBar"; }
  // The toolbar folder holding one plain file, to see whether the start-up empties it.
  fs::path SeedToolBar() {
    fs::create_directories(ToolBarFolder());
    const fs::path item = ToolBarFolder() / "item";
    // Opening for writing creates the file, and the temporary QFile closes it again at the end of
    // the statement.
    QFile(QString::fromUtf8(item.c_str())).open(QIODevice::WriteOnly);
    return item;
  }
  // Gives the folder of the window's current tab, so its result changes when a test switches tabs.
  static fs::path FolderOf(const std::shared_ptr<ViewerInterface>& viewer) {
    return viewer->Folder()->FolderItem();
  }
  // The table of the window's tabs; its indexes count from 0, unlike the item numbers of a folder,
  // which count from 1.
  static std::shared_ptr<ItemStatusTable> Tabs(const std::shared_ptr<ViewerInterface>& viewer) {
    return viewer->Status()->StatusTable();
  }
  // Counts rows equal to the whole text; a row that merely contains it does not count.
  int Rows(const QStringList& rows, const QString& row) { return static_cast<int>(rows.count(row)); }

  TestSupport::ScopedDialogs dialogs_;
  // Raised by the quit hook set in the constructor, so a test can tell that an error did not end
  // the program.
  int quits_ = 0;
};

TEST_F(FolderViewerMngSettingsTest, FirstStartTakesTheStartUpValuesAndOpensTheHomeFolder) {
  const fs::path item = SeedToolBar();
  // Each setting is given a value other than its start-up value, for example 7 where 0 is
  // expected, so a check below can pass only if the start-up itself wrote the setting.
  FolderViewerMng::ShouldSaveViewerStates = false;
  FolderViewerMng::ShouldUseSpringFolder = false;
  FolderViewerMng::ShouldSkipViewNonImgThumb = true;
  FolderViewerMng::ShouldUseSingleViewOnOpen = true;
  FolderViewerMng::ShouldLoadPreviewFolder = false;
  FolderViewerMng::ShouldLoadPDF = false;
  FolderViewerMng::ShouldCreatePreviewResource = true;
  FolderViewerMng::ShouldLoadPreviewFromDataFork = false;
  FolderViewerMng::OpeningAnimationType = 1;
  FolderViewerMng::PreviewLimitFileSizeByte = 7;

  FolderViewerMng::InitFolderViewerMng();

  EXPECT_TRUE(FolderViewerMng::ShouldSaveViewerStates);
  EXPECT_TRUE(FolderViewerMng::ShouldUseSpringFolder);
  EXPECT_FALSE(FolderViewerMng::ShouldSkipViewNonImgThumb);
  EXPECT_FALSE(FolderViewerMng::ShouldUseSingleViewOnOpen);
  EXPECT_TRUE(FolderViewerMng::ShouldLoadPreviewFolder);
  EXPECT_TRUE(FolderViewerMng::ShouldLoadPDF);
  EXPECT_FALSE(FolderViewerMng::ShouldCreatePreviewResource);
  EXPECT_TRUE(FolderViewerMng::ShouldLoadPreviewFromDataFork);
  EXPECT_EQ(FolderViewerMng::OpeningAnimationType, 0);
  EXPECT_EQ(FolderViewerMng::PreviewLimitFileSizeByte, 0);
  // With no stored record there is no matching version either, so the start empties the toolbar
  // folder.
  EXPECT_FALSE(fs::exists(item));
  EXPECT_FALSE(FolderViewerMng::DefaultViewerStates());
  const QStringList rows = log_.Take();
  EXPECT_FALSE(rows.contains("ViewerMng|標準のビューア状態を読み込みました"));
  ASSERT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);
  EXPECT_EQ(FolderOf(FolderViewerMng::ViewerMng_GetViewerAtIndex(0)), SpFolders::HomeFolder());
}

TEST_F(FolderViewerMngSettingsTest, QuitStoresTheRecordAndTheWindowsThatTheNextStartRestores) {
  const fs::path a = MakeFolder("a");
  const fs::path b = MakeFolder("b");
  const fs::path c = MakeFolder("c");
  auto first = FolderViewerMng::OpenNewFolderViewer(a);
  auto second = FolderViewerMng::OpenNewFolderViewer(c);
  ASSERT_TRUE(first && second);
  first->OpenTab(OrvelFolderMng::NewOrvelFolderForMainView(b));
  first->OpenTab(OrvelFolderMng::NewOrvelFolderForMainView(c));
  // Leaves the middle one of the tabs a, b, c current. A restore that simply chose the first or
  // the last tab would then be noticed.
  Tabs(first)->ChangeStack(1);
  // Taking the log also empties it, so the count further down covers the save alone.
  log_.Take();

  FolderViewerMng::SaveFolderViewerMng();

  const auto record = AppPref::AppPref_GetDict(kRecord);
  ASSERT_TRUE(record);
  QStringList keys;
  for (int64_t i = 0; i < record->Count(); ++i) keys << record->Key(i).ToString();
  // The comparison covers the order of the keys as well as their names, so a setting added to the
  // record must be added here at the same place.
  EXPECT_EQ(keys, (QStringList{"Class:FolderViewerMng", "Version", "CompVer", "ShouldCreatePreviewResource",
                               "ShouldLoadPDF", "ShouldLoadPreviewFromDataFork", "ShouldSaveViewerStates",
                               "OpeningAnimationType", "ShouldUseSpringFolder", "ShouldSkipViewNonImgThumb",
                               "ShouldUseSingleViewOnOpen", "PreviewLimitFileSizeByte",
                               "ShouldLoadPreviewFolder", "HomeFolder"}));
  // Version and CompVer are separate numbers: the first decides at the next start whether the
  // toolbar folder is kept, the second whether the record is read at all.
  EXPECT_EQ(record->Value("Version").ToInt64(), 102);
  EXPECT_EQ(record->Value("CompVer").ToInt64(), 100);
  EXPECT_EQ(record->Value("HomeFolder").ToText(), QByteArray::fromStdString(SpFolders::HomeFolder().native()));
  const auto saved = AppPref::AppPref_GetDict(kSaved);
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->Count(), 2);
  EXPECT_EQ(saved->Key(0).ToInt64(), 0);
  EXPECT_EQ(saved->Key(1).ToInt64(), 1);
  EXPECT_TRUE(saved->ValueAt(0).IsText());
  // The single blank is what a save writes when no default window state has been set.
  EXPECT_EQ(AppPref::AppPref_GetPref(kDefaults), " ");
  EXPECT_EQ(Rows(log_.Take(), "ViewerMng|ビューア状態を保存しました"), 1);

  Restart();

  const auto viewers = Viewers();
  // The windows come back in the order they were saved: first the one with three tabs, then the
  // one showing c.
  ASSERT_EQ(viewers.size(), 2u);
  EXPECT_EQ(Tabs(viewers[0])->StackCount(), 3);
  EXPECT_EQ(Tabs(viewers[0])->CrIndex(), 1);
  EXPECT_EQ(FolderOf(viewers[0]), b);
  EXPECT_EQ(Tabs(viewers[1])->StackCount(), 1);
  EXPECT_EQ(FolderOf(viewers[1]), c);
  EXPECT_FALSE(log_.Take().contains(kRestoreFailed));
}

// A window restored at start on a share that has not answered yet stays on its folder, however
// often its updater looks meanwhile: a quit then saves that folder, and once the share answers
// the window lists it.
TEST_F(FolderViewerMngSettingsTest, AWindowRestoredOnAShareThatHasNotAnsweredKeepsItsFolder) {
  const fs::path share = MakeFolder("share");
  const fs::path photos = MakeFolder("share/photos", {"1.jpg"});
  TestSupport::OwnMountTable table({{share, "fuse.sshfs"}});
  // Waits until the share has answered once, so the window is first opened and saved on a folder
  // whose volume is known.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return VolumeFacts::Stat(photos).has_value(); }));
  CloseAll();
  ASSERT_TRUE(FolderViewerMng::OpenNewFolderViewer(photos));
  Quit();
  // The next start: the share, mounted anew, has said nothing yet.
  table.Set({{share, "fuse.sshfs", 77}});
  {
    // Keeps the share silent until the end of this block. The start, the updater's ticks and the
    // second quit all have to happen inside it, or the test would not cover a share that has yet
    // to answer.
    TestSupport::HeldVolume held(share);
    ASSERT_TRUE(held.Hangs());
    Start();
    ASSERT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);
    const auto restored = FolderViewerMng::ViewerMng_GetViewerAtIndex(0);
    ViewerContentsUpdater* updater = restored->ViewerWindow()->Updater();
    // From here the test runs the updater itself, so the number of looks at the folder does not
    // depend on timing.
    updater->SetManualTicks(true);
    for (int tick = 0; tick < 3; ++tick) updater->Event_Action();
    EXPECT_EQ(FolderOf(restored), photos);
    // This is the save that matters: had the window moved to another folder while the share was
    // silent, that folder would now be in the file.
    Quit();
  }
  Start();
  ASSERT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);
  const auto again = FolderViewerMng::ViewerMng_GetViewerAtIndex(0);
  EXPECT_EQ(FolderOf(again), photos) << "the quit saved another folder";
  // The listing may arrive some time after the window opens, so events are pumped until the one
  // picture shows up.
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return again->Folder()->Count() == 1; }));
}

// A preference file as the program wrote it at quit (one window of 896 x 640 with the sidebar
// hidden and two tabs, the second current): what users have on disk must keep coming back.
TEST_F(FolderViewerMngSettingsTest, AStoredFileFromAnEarlierBuildRestoresItsWindow) {
  // The fixture has already loaded preferences, so they are dropped before the stored file is put
  // in place; the following load then reads that file.
  AppPref::DiscardAppPref();
  fs::copy_file(ORVEL_SAVED_PREF, SpFolders::AppPrefFolder() / "orvel5.pref", fs::copy_options::overwrite_existing);
  AppPref::InitAppPref();
  FolderViewerMng::InitFolderViewerMng();

  const auto viewers = Viewers();
  ASSERT_EQ(viewers.size(), 1u);
  const auto status = viewers[0]->Status();
  EXPECT_EQ(status->GetContainerRect(), (Coordinates::sRect{0, 20, 896, 640}));
  EXPECT_FALSE(status->SidebarVisible);
  // The sidebar keeps a width even while it is hidden.
  EXPECT_EQ(status->SidebarWidth, 240);
  EXPECT_TRUE(status->TabbarVisible);
  EXPECT_TRUE(status->ToolbarVisible);
  EXPECT_EQ(status->PreviewboxSize, 250);
  EXPECT_EQ(Tabs(viewers[0])->StackCount(), 2);
  EXPECT_EQ(Tabs(viewers[0])->CrIndex(), 1);
  EXPECT_TRUE(FolderViewerMng::ShouldSaveViewerStates);
  EXPECT_FALSE(log_.Take().contains(kRestoreFailed));
}

// A restored tab's folder is listed once, when the tab is first shown, not while the windows
// are restored.
// A restored tab's folder is listed once, when the tab is first shown, not while the windows
// are restored; a tab in the single-picture view then selects and focuses its picture.
TEST_F(FolderViewerMngSettingsTest, ARestoredTabListsItsFolderOnceWhenFirstShown) {
  for (const bool singleView : {false, true}) {
    SCOPED_TRACE(singleView ? "single view" : "grid");
    CloseAll();
    const fs::path a = MakeFolder("a", {"1.jpg"});
    const fs::path b = MakeFolder("b", {"2.jpg", "3.jpg"});
    const auto viewer = FolderViewerMng::OpenNewFolderViewer(a);
    ASSERT_TRUE(viewer);
    viewer->OpenTab(OrvelFolderMng::NewOrvelFolderForMainView(b));
    // The tab just opened is the current one, so these two values belong to folder b and not to a.
    viewer->Status()->GetStatus()->SingleView = singleView;
    viewer->Status()->GetStatus()->FirstIndex = 1;
    // Makes a current before the quit, so b is restored as a tab that is not on show.
    Tabs(viewer)->ChangeStack(0);
    Restart();
    // Read before the tab is switched: a row found here would mean the folder was listed during
    // the restore. Taking the rows also lets the later count start from zero.
    const int listedAtRestore = Rows(log_.Take(), "OrvelFolder|b:Load");

    ASSERT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);
    const auto restored = FolderViewerMng::ViewerMng_GetViewerAtIndex(0);
    ASSERT_EQ(Tabs(restored)->StackCount(), 2);
    EXPECT_EQ(FolderOf(restored), a);
    Tabs(restored)->ChangeStack(1);
    const std::shared_ptr<OrvelFolder> shown = restored->Folder();
    EXPECT_EQ(shown->FolderItem(), b);
    EXPECT_EQ(listedAtRestore, 0);
    // Has to be checked before Count, since asking for the count is what loads the items.
    EXPECT_FALSE(shown->IsItemLoaded());
    ASSERT_EQ(shown->Count(), 2);  // as the tab's panel lists it
    EXPECT_EQ(shown->GetContentsAtNum(1)->FolderItem(), b / "2.jpg");
    EXPECT_EQ(shown->GetContentsAtNum(2)->FolderItem(), b / "3.jpg");
    EXPECT_EQ(Rows(log_.Take(), "OrvelFolder|b:Load"), 1);
    // FirstIndex counts from 0 and item numbers from 1, so the stored 1 gives item 2, which is
    // 3.jpg. In the grid nothing is focused, shown as 0, and the selection is empty.
    EXPECT_EQ(shown->GetFocusedNum(), singleView ? 2 : 0);
    EXPECT_EQ(shown->SelectionIndex(), singleView ? std::vector<int64_t>{2} : std::vector<int64_t>{});
  }
}

// A folder's listing keeps one rule however its window was opened: a pipe and a socket beside a
// picture are listed by a window opened from the Go menu's "go to folder", and by the same
// window restored at the next start.
TEST_F(FolderViewerMngSettingsTest, ARestoredWindowListsWhatTheGoToFolderCommandListed) {
  const fs::path folder = MakeFolder("mixed", {"pic.jpg"});
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  ASSERT_TRUE(TestSupport::MakeSocket(folder / "socket"));
  // Opening a pipe for reading normally blocks until a writer appears. The watchdog notices such
  // an open, so a listing that tries to read the pipe is reported at the end.
  const TestSupport::PipeWatchdog watchdog(folder / "pipe");
  const auto listed = [](const std::shared_ptr<ViewerInterface>& viewer) {
    std::vector<fs::path> items;
    const std::shared_ptr<OrvelFolder> shown = viewer->Folder();
    for (int64_t i = 1; i <= shown->Count(); ++i) items.push_back(shown->GetContentsAtNum(i)->FolderItem());
    return items;
  };
  const std::vector<fs::path> all{folder / "pic.jpg", folder / "pipe", folder / "socket"};
  // Stands in for the folder selector and answers at once with the prepared folder; the scope
  // below keeps it installed until the test ends.
  auto search = std::make_shared<TestSupport::FakeSearch>();
  search->openSelector = [&folder](QWidget*, const fs::path&) { return folder; };
  ServiceScope searchScope = SearchService::Install(search);
  ASSERT_TRUE(AppMenuHandlers::Run(QStringLiteral("ViewGoFolder")));
  ASSERT_EQ(Viewers().size(), 1u);
  EXPECT_EQ(listed(Viewers()[0]), all);

  Restart();
  ASSERT_EQ(Viewers().size(), 1u);
  EXPECT_EQ(FolderOf(Viewers()[0]), folder);
  EXPECT_EQ(listed(Viewers()[0]), all);
  EXPECT_FALSE(watchdog.Fired()) << "a listing waited on the pipe";
}

// A record as stored by a version of the program: which settings are read, whether the toolbar
// folder is emptied.
TEST_F(FolderViewerMngSettingsTest, VersionRules) {
  // In each case, taken says whether the stored settings are used and emptied whether the toolbar
  // folder loses its file. The two are independent: an older record is read and the folder is
  // emptied all the same.
  struct Case {
    const char* name;
    bool marked;
    const char* compVer;  // nullptr: missing
    const char* version;  // nullptr: missing
    bool taken;
    bool emptied;
  };
  // A record is read only if it is marked and its CompVer is acceptable: 100 passes, while 101 or
  // none at all is refused. The toolbar folder survives only when the record is read and its
  // Version is 102; a Version of 101 or a missing one still empties it.
  const Case cases[] = {
      {"this version", true, "100", "102", true, false},
      {"older version", true, "100", "101", true, true},
      {"too new a reader", true, "101", "102", false, true},
      {"no CompVer", true, nullptr, "102", false, true},
      {"not marked", false, "100", "102", false, true},
      {"no Version", true, "100", nullptr, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CloseAll();
    // Seeded anew in every round, because most cases remove the file.
    const fs::path item = SeedToolBar();
    const auto record = Dictionary::Create();
    if (c.marked) record->SetValue(kRecord, true);
    if (c.version) record->SetValue("Version", QByteArray(c.version).toLongLong());
    if (c.compVer) record->SetValue("CompVer", QByteArray(c.compVer).toLongLong());
    // The start-up value is true, so a false afterwards can only have come from the stored record.
    // It also shows that a refused record leaves the start-up value in force, even after a round
    // that read false.
    record->SetValue("ShouldLoadPDF", false);
    AppPref::AppPref_SetDict(kRecord, record);
    log_.Take();

    FolderViewerMng::InitFolderViewerMng();

    EXPECT_EQ(FolderViewerMng::ShouldLoadPDF, !c.taken);
    EXPECT_EQ(fs::exists(item), !c.emptied);
    EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);
    const QStringList rows = log_.Take();
    // The missing Version is logged but does not stop the settings from being read.
    EXPECT_EQ(Rows(rows, "!ViewerMng|no Version in the stored settings"), c.version ? 0 : 1);
  }
}

TEST_F(FolderViewerMngSettingsTest, StoredValuesReadBackAndMissingOnesKeepTheirStartUpValues) {
  const auto record = Dictionary::Create();
  record->SetValue(kRecord, true);
  record->SetValue("Version", 102);
  record->SetValue("CompVer", 100);
  record->SetValue("OpeningAnimationType", 1);
  record->SetValue("ShouldSkipViewNonImgThumb", true);
  record->SetValue("ShouldSaveViewerStates", false);
  AppPref::AppPref_SetDict(kRecord, record);

  FolderViewerMng::InitFolderViewerMng();

  // The exception among the stored values: the record holds 1, yet the setting is 0 after the
  // start, and the next save writes that 0 back.
  EXPECT_EQ(FolderViewerMng::OpeningAnimationType, 0);
  EXPECT_TRUE(FolderViewerMng::ShouldSkipViewNonImgThumb);
  EXPECT_FALSE(FolderViewerMng::ShouldSaveViewerStates);
  EXPECT_TRUE(FolderViewerMng::ShouldLoadPreviewFolder);
  EXPECT_EQ(FolderViewerMng::PreviewLimitFileSizeByte, 0);
  FolderViewerMng::SaveFolderViewerMng();
  EXPECT_EQ(AppPref::AppPref_GetDict(kRecord)->Value("OpeningAnimationType").ToInt64(), 0);
  EXPECT_TRUE(AppPref::AppPref_GetDict(kRecord)->Value("ShouldSkipViewNonImgThumb").ToBoolean());
}

TEST_F(FolderViewerMngSettingsTest, StoredHomeFolder) {
  const fs::path chosen = MakeFolder("chosen");
  const fs::path deleted = MakeFolder("deleted");
  fs::remove(deleted);
  const fs::path file = MakeFolder("f", {"plain"}) / "plain";
  struct Case {
    QByteArray stored;
    fs::path expected;
  };
  // Only a path to an existing folder is accepted. A deleted folder, a plain file and text that is
  // no usable path all leave the user's real home folder in force.
  const Case cases[] = {
      {QByteArray::fromStdString(chosen.native()), chosen},
      {QByteArray::fromStdString(deleted.native()), SpFolders::HomeFolder()},
      {QByteArray::fromStdString(file.native()), SpFolders::HomeFolder()},
      {"Macintosh HD:Users:x:", SpFolders::HomeFolder()},  // the old colon form means nothing here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.toStdString());
    CloseAll();
    FolderViewerMng::SetHomeFolder(SpFolders::HomeFolder());  // whatever came before
    const auto record = Dictionary::Create();
    record->SetValue(kRecord, true);
    record->SetValue("Version", 102);
    record->SetValue("CompVer", 100);
    record->SetValue("HomeFolder", c.stored);
    AppPref::AppPref_SetDict(kRecord, record);

    FolderViewerMng::InitFolderViewerMng();
    EXPECT_EQ(FolderViewerMng::ViewerMng_HomeFolder(), c.expected);
    FolderViewerMng::SaveFolderViewerMng();
    // The save writes the folder actually in use, so an unusable stored path is replaced in the
    // record.
    EXPECT_EQ(AppPref::AppPref_GetDict(kRecord)->Value("HomeFolder").ToText(),
              QByteArray::fromStdString(c.expected.native()));
  }
}

TEST_F(FolderViewerMngSettingsTest, DefaultWindowStateIsStoredAndAppliedAtTheNextStart) {
  auto viewer = FolderViewerMng::OpenNewFolderViewer(MakeFolder("a"));
  ASSERT_TRUE(viewer);
  viewer->Status()->ContainerWidth = 700;
  FolderViewerMng::ViewerMng_SetDefaultViewerStates(viewer);
  // Moved away from 700 after the state was captured, so a 700 after the restart must come from
  // the stored state.
  ViewerWindowStatus::DefaultContainerWidth = 980;
  log_.Take();

  Restart();

  ASSERT_TRUE(FolderViewerMng::DefaultViewerStates());
  EXPECT_EQ(ViewerWindowStatus::DefaultContainerWidth, 700);
  EXPECT_EQ(Rows(log_.Take(), "ViewerMng|標準のビューア状態を読み込みました"), 1);

  // An empty dictionary is kept but not applied.
  ViewerWindowStatus::DefaultContainerWidth = 980;
  FolderViewerMng::SetDefaultViewerStates(Dictionary::Create());
  Restart();
  ASSERT_TRUE(FolderViewerMng::DefaultViewerStates());
  EXPECT_EQ(FolderViewerMng::DefaultViewerStates()->Count(), 0);
  EXPECT_EQ(ViewerWindowStatus::DefaultContainerWidth, 980);
  EXPECT_EQ(Rows(log_.Take(), "ViewerMng|標準のビューア状態を読み込みました"), 0);
}

TEST_F(FolderViewerMngSettingsTest, SavedWindowsThatCannotBeRestoredAreLeftOut) {
  const fs::path a = MakeFolder("a");
  const fs::path c = MakeFolder("c");
  auto viewer = FolderViewerMng::OpenNewFolderViewer(a);
  ASSERT_TRUE(viewer);
  // Builds the same kind of text that a save stores for a window, so it can be placed in the saved
  // list by hand.
  const QByteArray stateA = DictionaryServices::Dictionary_Description(viewer->GetArchiveViewer(true));
  // The same window is sent on to c, which gives a second valid archive without opening another
  // window.
  viewer->Open(OrvelFolderMng::NewOrvelFolderForMainView(c));
  const QByteArray stateC = DictionaryServices::Dictionary_Description(viewer->GetArchiveViewer(true));
  struct Case {
    const char* name;
    Variant second;
    int64_t windows;
    int failures;
  };
  const Case cases[] = {
      {"damaged archive", Variant(stateA.left(9)), 2, 1},
      {"not a string", Variant(int64_t{5}), 2, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CloseAll();
    const auto saved = Dictionary::Create();
    // The bad entry sits between two good ones. If the restore stopped at the first failure, the
    // window on c would be lost and the count would be 1 instead of 2.
    saved->SetValue(0, stateA);
    saved->SetValue(1, k.second);
    saved->SetValue(2, stateC);
    AppPref::AppPref_SetDict(kSaved, saved);
    log_.Take();

    FolderViewerMng::InitFolderViewerMng();

    const auto viewers = Viewers();
    ASSERT_EQ(static_cast<int64_t>(viewers.size()), k.windows);
    EXPECT_EQ(FolderOf(viewers[0]), a);
    EXPECT_EQ(FolderOf(viewers[1]), c);
    EXPECT_EQ(Rows(log_.Take(), kRestoreFailed), k.failures);
  }

  CloseAll();
  // A list that exists but is empty is treated like no list: one window opens on the home folder.
  AppPref::AppPref_SetDict(kSaved, Dictionary::Create());
  FolderViewerMng::InitFolderViewerMng();
  ASSERT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);
  EXPECT_EQ(FolderOf(FolderViewerMng::ViewerMng_GetViewerAtIndex(0)), SpFolders::HomeFolder());
}

TEST_F(FolderViewerMngSettingsTest, WithSavingOffTheEarlierWindowsComeBackAtEveryStart) {
  const fs::path a = MakeFolder("a");
  ASSERT_TRUE(FolderViewerMng::OpenNewFolderViewer(a));
  Restart();  // saved with saving on
  ASSERT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);

  // Switches off the saving of windows only; the settings record is still written, which is how
  // this false survives the restart.
  FolderViewerMng::ShouldSaveViewerStates = false;
  ASSERT_TRUE(FolderViewerMng::OpenNewFolderViewer(MakeFolder("b")));
  log_.Take();
  Restart();
  EXPECT_EQ(Rows(log_.Take(), "ViewerMng|ビューア状態を保存しました"), 0);
  EXPECT_FALSE(FolderViewerMng::ShouldSaveViewerStates);
  ASSERT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);
  // The window on b was never saved, and the list from the earlier quit was left untouched, so a
  // returns.
  EXPECT_EQ(FolderOf(FolderViewerMng::ViewerMng_GetViewerAtIndex(0)), a);

  // A second round shows that restoring the windows does not use up the stored list.
  Restart();
  ASSERT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);
  EXPECT_EQ(FolderOf(FolderViewerMng::ViewerMng_GetViewerAtIndex(0)), a);
}

TEST_F(FolderViewerMngSettingsTest, ToolBarResetRemovesEntriesNotWhatTheyPointAt) {
  const fs::path linked = MakeFolder("linked", {"one", "two"});
  const fs::path target = MakeFolder("t", {"file"}) / "file";
  fs::create_directories(ToolBarFolder() / "full");
  QFile(QString::fromUtf8((ToolBarFolder() / "full" / "kept").c_str())).open(QIODevice::WriteOnly);
  fs::create_directory_symlink(linked, ToolBarFolder() / "folder link");
  fs::create_symlink(target, ToolBarFolder() / "alias");
  log_.Take();

  FolderViewerMng::InitFolderViewerMng();

  std::error_code error;
  // Looks at the link itself. A plain exists would follow it and so could not tell a removed link
  // from one whose target is gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(ToolBarFolder() / "folder link", error)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(ToolBarFolder() / "alias", error)));
  EXPECT_TRUE(fs::exists(linked / "one"));
  EXPECT_TRUE(fs::exists(linked / "two"));
  EXPECT_TRUE(fs::exists(target));
  // A real folder with contents is not emptied: it stays, and that is logged.
  EXPECT_TRUE(fs::exists(ToolBarFolder() / "full" / "kept"));
  EXPECT_EQ(log_.Take("!ViewerMng|fail to remove toolbar item").size(), 1);
}

TEST_F(FolderViewerMngSettingsTest, TerminateEmptiesTheListAndRunsTheReleaseHooksOnce) {
  auto a = FolderViewerMng::OpenNewFolderViewer(MakeFolder("a"));
  auto b = FolderViewerMng::OpenNewFolderViewer(MakeFolder("b"));
  ASSERT_TRUE(a && b);
  FolderViewerMng::ViewerMng_SetDefaultViewerStates(a);
  int released = 0;
  // The hook refers to a local variable, which is fine because the first shut-down runs it and
  // drops it; the fixture's later shut-down no longer calls it.
  FolderViewerMng::AddReleaseHook([&released] { ++released; });

  FolderViewerMng::TerminateFolderViewerMng();
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 0);
  EXPECT_FALSE(FolderViewerMng::DefaultViewerStates());
  EXPECT_EQ(released, 1);
  FolderViewerMng::TerminateFolderViewerMng();
  EXPECT_EQ(released, 1);
  // The windows outlive the module's list, so the fixture could not find them any more and they
  // are closed here.
  a->Close();
  b->Close();
}

TEST_F(FolderViewerMngSettingsTest, AFailedSaveAlertsLeavesTheLockAndKeepsWhatWasWritten) {
  ASSERT_TRUE(FolderViewerMng::OpenNewFolderViewer(MakeFolder("a")));
  // Throws at step 1, which lies after the settings record has been stored and before the window
  // list is.
  FolderViewerMng::SetSaveStepHook([](int step) {
    if (step == 1) throw std::runtime_error("disk gone");
  });

  FolderViewerMng::SaveFolderViewerMng();

  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_TRUE(dialogs_->alerts[0].explanation.contains("ViewerMng_ERROR@Terminate: Exception:RuntimeException;disk gone"))
      << dialogs_->alerts[0].explanation.toStdString();
  EXPECT_EQ(quits_, 0);
  EXPECT_TRUE(AppPref::AppPref_GetDict(kRecord));
  EXPECT_FALSE(AppPref::AppPref_GetDict(kSaved));
  // An empty string, not the single blank of a finished save: this step was never reached.
  EXPECT_EQ(AppPref::AppPref_GetPref(kDefaults), "");

  std::atomic<bool> entered{false};
  // The lock is tried from a second thread, so a save that left it held would make that thread
  // wait and the flag would stay false.
  std::thread other([&entered] {
    FolderViewerMng::Signal();
    entered = true;
    FolderViewerMng::Release();
  });
  const bool free = TestSupport::PumpUntil([&entered] { return entered.load(); });
  if (!free) FolderViewerMng::Release();  // let the thread end before failing
  other.join();
  EXPECT_TRUE(free);
}

}  // namespace
