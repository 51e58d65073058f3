// The application's own menu commands and its view of the front window.
#include "app/AppMenuHandlers.h"
#include "app/AppServices.h"
#include "app/Menu.h"
#include "app/OrvelApp.h"
#include "app/WinAboutOrvel.h"

#include "viewer/ViewerCommandsSupport.h"

#include "core/LogMng.h"
#include "fileops/ViewerOptionalFuncsInterface.h"
#include "files/OrvelPickUpFolder.h"
#include "messages/MC.h"
#include "osbridge/TrashPlaces.h"
#include "viewer/OrvelViewersMng.h"
#include "picview/WinMPicViewer.h"
#include "support/TestSupport.h"
#include "widgets/MenuModel.h"
#include "widgets/WindowOrder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QHash>
#include <QStandardPaths>
#include <QTranslator>
#include <QUrl>

#include <filesystem>
#include <map>
#include <stdexcept>

namespace AppMenuCommandsTesting {

namespace fs = std::filesystem;

// Gives chosen catalogue keys another text, as an installed translation would.
class KeyTranslator : public QTranslator {
 public:
  explicit KeyTranslator(QHash<QString, QString> texts) : texts_(std::move(texts)) {}
  // A QTranslator with nothing loaded reports itself empty, and installTranslator then returns
  // false, so the override declares that there is content.
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override {
    // A key that is not in the table gives a null string, as does a lookup in another context. Qt
    // then goes on to the next translator or the source text, so only the chosen keys change.
    return QByteArrayView(context) == "MC" ? texts_.value(QString::fromLatin1(source)) : QString();
  }

 private:
  QHash<QString, QString> texts_;
};

// A window that fails to show.
class FailingWindow : public QWidget {
 public:
  // show() ends in this virtual call, so showing throws however it is asked for, while hiding
  // still works. A test that needs the window shown once calls QWidget::setVisible by its
  // qualified name to get past the override.
  void setVisible(bool visible) override {
    if (visible) throw std::runtime_error("cannot show");
    QWidget::setVisible(visible);
  }
};

using ReachFunction = std::function<void(const char* item)>;

// Stands in for the preferences window. It reports the menu item's own name, so the table test can
// look the call up under the name of the command it ran.
class RecordingPrefs : public PrefsService {
 public:
  explicit RecordingPrefs(ReachFunction reach) : reach_(std::move(reach)) {}
  bool IsAvailable() const override { return true; }
  void ShowPreferences() override { reach_("MAppPref"); }

 private:
  ReachFunction reach_;
};

// Three commands share this service, so each method reports a different name. A command wired to
// the wrong method shows up as a count under another key.
class RecordingReports : public ReportsService {
 public:
  explicit RecordingReports(ReachFunction reach) : reach_(std::move(reach)) {}
  bool IsAvailable() const override { return true; }
  void SendComment() override { reach_("HelpSendComment"); }
  void CheckVersion() override { reach_("AppleVerCheck"); }
  void ShowMemoryWindow() override { reach_("ShowMemWin"); }

 private:
  ReachFunction reach_;
};

class RecordingSandbox : public SandboxService {
 public:
  explicit RecordingSandbox(ReachFunction reach) : reach_(std::move(reach)) {}
  bool IsAvailable() const override { return true; }
  void OpenSandbox() override { reach_("OptionOpenSandbox"); }

 private:
  ReachFunction reach_;
};

// Replaces the services behind the commands with recorders and keeps what they received in the
// members below. The recorders capture this fixture, so the destructor must take them out before
// the members go.
class AppMenuCommandsTest : public ViewerTest::ViewerCommandsFixture {
 protected:
  AppMenuCommandsTest() {
    WindowOrder::Install();
    // Discarded here and again in the destructor, so that special folders cached by one test are
    // not handed to the next.
    SpFolders::DiscardCaches();
    scopes_.push_back(TestSupport::InstallOpenFolderItem(&OrvelViewersMng::OpenFolderItemByKind));
    // The windows of later libraries record the item that reached them.
    const auto reach = [this](const char* item) { slotCalls_[item]++; };
    auto slideshow = std::make_shared<TestSupport::FakeSlideshow>();
    slideshow->settings = [reach] { reach("SlidePrefe"); };
    auto output = std::make_shared<TestSupport::FakePictureOutput>();
    output->pageSetup = [reach] { reach("FilePaper"); };
    output->clipboardWindow = [reach] { reach("EditClipBoard"); };
    auto search = std::make_shared<TestSupport::FakeSearch>();
    // The fake reads chosenFolder_ when the selector opens, so a test may set it at any time
    // before running the command. An empty path plays a cancelled selector.
    search->openSelector = [this](QWidget*, const Path& base) {
      selectorBases_.push_back(base);
      return chosenFolder_;
    };
    scopes_.push_back(SlideshowService::Install(slideshow));
    scopes_.push_back(PictureOutputService::Install(output));
    scopes_.push_back(SearchService::Install(search));
    scopes_.push_back(PrefsService::Install(std::make_shared<RecordingPrefs>(reach)));
    scopes_.push_back(ReportsService::Install(std::make_shared<RecordingReports>(reach)));
    scopes_.push_back(SandboxService::Install(std::make_shared<RecordingSandbox>(reach)));
    // Records the item and the heading instead of opening the rename sheet. Nothing is renamed, so
    // a new item keeps the name it was created with.
    scopes_.push_back(ViewerOptionalFuncsInterface::ReplaceEditName(
        [this](const std::shared_ptr<ViewerWindowIF>&, const std::shared_ptr<OrvelFile>& item, const QString& head) {
          renames_.push_back({item->FolderItem(), head});
        }));
    // The address is kept and no browser is started. The returned flag tells the command whether a
    // program took the address.
    WinAboutOrvel::SetUrlOpener([this](const QUrl& address) {
      opened_.push_back(address);
      return browserFound_;
    });
    // The commands for the desktop and the trash are expected to open viewers on folders, so these
    // are made before any command runs.
    fs::create_directories(home_.Path() / "Desktop");
    fs::create_directories(TrashPlaces::HomeTrash() / "files");
  }

  // Windows are closed first, then the scopes are popped from the back, so the service installed
  // last is withdrawn first. The URL opener and the log flag are static and would otherwise
  // outlast the test, the opener with a pointer to a destroyed fixture.
  ~AppMenuCommandsTest() override {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<WinAboutOrvel*>(widget) || qobject_cast<WinMPicViewer*>(widget)) widget->close();
    while (!scopes_.empty()) scopes_.pop_back();
    WinAboutOrvel::SetUrlOpener(nullptr);
    LogMng::LogMng_ShouldShowLog = false;
    SpFolders::DiscardCaches();
  }

  // The folder of the viewer opened last.
  static Path NewestViewerFolder() {
    // Without a viewer the result is an empty path, so a comparison with an expected folder fails
    // instead of index -1 being asked for.
    const int64_t count = FolderViewerMng::ViewerMng_CountViewer();
    return count > 0 ? FolderViewerMng::ViewerMng_GetViewerAtIndex(count - 1)->Folder()->FolderItem() : Path();
  }

  // The class is matched by its meta-object name, which also accepts subclasses. A window that
  // exists but is hidden does not count.
  static bool IsShown(const char* className) {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->inherits(className) && widget->isVisible()) return true;
    return false;
  }

  // Keyed by menu item name. The table test clears it before each command, so a count belongs to
  // one command only.
  std::map<std::string, int> slotCalls_;
  std::vector<ServiceScope> scopes_;
  // The folder each opening of the selector started from, in order of the calls.
  std::vector<Path> selectorBases_;
  Path chosenFolder_;
  std::vector<std::pair<Path, QString>> renames_;
  std::vector<QUrl> opened_;
  bool browserFound_ = true;
};

// Runs the commands one by one from the same start, with no viewer open and no recorded calls.
// Each row names the one effect expected, and the checks also require that the other kinds of
// effect did not happen.
TEST_F(AppMenuCommandsTest, WithNoWindowOpenEachCommandReachesItsTargetOnceAndGivesItsResult) {
  chosenFolder_ = MakeFolder("chosen");
  const Path pickups = SpFolders::Pickups();
  const Path desktop = QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)).toStdString();
  const Path favourites = SpFolders::Favorite()->FolderItem();
  // In a fresh pickups folder the first new pickup takes the default name without a number. For
  // the numbered form see the test of free names below.
  const Path newPickup = pickups / (MC::DefaultPickupName() + QStringLiteral(".pickup")).toStdString();

  // Window means exactly one new viewer, Slot means one call into a recorder, and Other means an
  // effect that the row checks with its own function.
  enum class Reach { Window, Slot, Other };
  struct Case {
    const char* name;
    bool result;
    Reach reach;
    Path folder;                        // Window: what the one new window shows
    std::function<bool()> reached = {};  // Other: whether the command took effect
  };
  const std::vector<Case> cases = {
      {"FileNew", false, Reach::Window, FolderViewerMng::ViewerMng_HomeFolder()},
      {"FileNewPick", false, Reach::Window, newPickup},
      {"ViewGoHome", true, Reach::Window, FolderViewerMng::ViewerMng_HomeFolder()},
      {"ViewPickupFolder", true, Reach::Window, pickups},
      {"ViewGoFolder", true, Reach::Window, chosenFolder_},
      {"ViewDesktop", true, Reach::Window, desktop},
      {"SlidePrefe", false, Reach::Slot, {}},
      {"WindowShowAll", false, Reach::Other, {}, [] { return WindowOrder::FrontToBack().empty(); }},
      {"ShowLog", false, Reach::Other, {}, [] { return LogMng::LogMng_ShouldShowLog.load(); }},
      {"ShowMemWin", false, Reach::Slot, {}},
      {"ViewComputer", true, Reach::Window, FolderViewerMng::ViewerMng_Computerfolder()},
      {"MAppPref", false, Reach::Slot, {}},
      {"ShowCashView", false, Reach::Other, {}, [] { return IsShown("WinMPicViewer"); }},
      {"FilePaper", false, Reach::Slot, {}},
      {"ViewFavoriteFolder", true, Reach::Window, favourites},
      {"EditClipBoard", false, Reach::Slot, {}},
      {"AppleAbout", false, Reach::Other, {}, [] { return IsShown("WinAboutOrvel"); }},
      {"ViewCustomiseToolBar", true, Reach::Window, SpFolders::ToolBarScripts()},
      {"OptionOpenOrvelLib", true, Reach::Window, SpFolders::AppDataFolder()},
      {"OptionOpenSandbox", true, Reach::Slot, {}},
      {"AppleVerCheck", true, Reach::Slot, {}},
      {"HelpSendComment", true, Reach::Slot, {}},
      {"HelpShowWeb", true, Reach::Other, {}, [this] { return opened_.size() == 1; }},
      {"ViewGoTrash", true, Reach::Window, TrashPlaces::HomeTrash() / "files"},
  };
  // A row lost or added by mistake changes the count and stops the test before it can pass with a
  // command left out.
  ASSERT_EQ(cases.size(), 24u);
  AppMenuHandlers::Install();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Viewers left by the previous row would spoil the count below, which must be 1 for a Window
    // row and 0 for the rest.
    ViewerTest::CloseAllViewers();
    slotCalls_.clear();
    const QString name = QString::fromLatin1(c.name);
    // Through the table the start-up registers, as a chosen item with no window in front.
    EXPECT_EQ(OrvelApp::RunAppMenuAction(name), c.result);
    EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), c.reach == Reach::Window ? 1 : 0);
    if (c.reach == Reach::Window) {
      EXPECT_EQ(NewestViewerFolder(), c.folder);
    }
    // The sum covers the calls under any name, so a command that reached its own slot and another
    // one as well gives 2 and fails.
    int slotTotal = 0;
    for (const auto& [slot, calls] : slotCalls_) slotTotal += calls;
    EXPECT_EQ(slotTotal, c.reach == Reach::Slot ? 1 : 0);
    if (c.reach == Reach::Slot) {
      // Indexing a missing key creates it with 0, so a call recorded under another name fails here
      // as 0 against 1.
      EXPECT_EQ(slotCalls_[c.name], 1);
    }
    if (c.reached) {
      EXPECT_TRUE(c.reached());
    }
  }
  // The home page alone: no version or anything of the user's in the address.
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0].scheme(), QStringLiteral("https"));
  EXPECT_TRUE(opened_[0].query().isEmpty());
  // A single entry shows that one command in the whole table opened the selector, and that it
  // started from the home folder.
  EXPECT_EQ(selectorBases_, std::vector<Path>{SpFolders::HomeFolder()});
}

TEST_F(AppMenuCommandsTest, AHomePageThatNoBrowserOpensIsToldNamingTheAddress) {
  browserFound_ = false;
  // The result is true although no program took the address, so it does not say whether the page
  // was opened. The alert does that.
  EXPECT_TRUE(AppMenuHandlers::Run(QStringLiteral("HelpShowWeb")));
  ASSERT_EQ(opened_.size(), 1u);
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, QStringLiteral("開くことのできるプログラムが見つかりませんでした"));
  EXPECT_EQ(dialogs_->alerts[0].explanation, opened_[0].toDisplayString());
}

// The default name is used while it is free, then a number is added before the extension:
// name.pickup, then name_2.pickup. The last part checks that a translated name cannot lead out of
// the pickups folder.
TEST_F(AppMenuCommandsTest, NewPickupsGetFreeNamesAndTheRenameSheetAndATranslatedPathIsRefused) {
  const Path pickups = SpFolders::Pickups();
  const QString body = MC::DefaultPickupName();
  EXPECT_FALSE(AppMenuHandlers::Run(QStringLiteral("FileNewPick")));
  EXPECT_FALSE(AppMenuHandlers::Run(QStringLiteral("FileNewPick")));
  const Path first = pickups / (body + QStringLiteral(".pickup")).toStdString();
  const Path second = pickups / (body + QStringLiteral("_2.pickup")).toStdString();
  EXPECT_EQ(ViewerFolders(), (std::vector<Path>{first, second}));
  EXPECT_TRUE(fs::exists(first));
  EXPECT_TRUE(fs::exists(second));
  // The sheet was asked for each, headed for a new pickup; cancelling it (the fake does
  // nothing) keeps the default names.
  ASSERT_EQ(renames_.size(), 2u);
  EXPECT_EQ(renames_[0], std::make_pair(first, MC::NewPickupName_c()));
  EXPECT_EQ(renames_[1], std::make_pair(second, MC::NewPickupName_c()));

  ViewerTest::CloseAllViewers();
  // The number of entries before the refused command. Comparing it afterwards also catches a file
  // created under some unexpected name.
  const auto before = std::distance(fs::directory_iterator(pickups), fs::directory_iterator());
  // Joined to the pickups folder, this name would give ../x.pickup, a file beside that folder.
  // That is the path checked for absence below.
  KeyTranslator translation({{QStringLiteral("MC.DefaultPickupName"), QStringLiteral("../x")}});
  QCoreApplication::installTranslator(&translation);
  // Empties the log, so the one menu entry expected below can only come from the refused command.
  log_.Take();
  EXPECT_FALSE(AppMenuHandlers::Run(QStringLiteral("FileNewPick")));
  // Taken out before the checks, so the changed default name affects only the command just run.
  QCoreApplication::removeTranslator(&translation);
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 0);
  EXPECT_FALSE(fs::exists(pickups.parent_path() / "x.pickup"));
  EXPECT_EQ(std::distance(fs::directory_iterator(pickups), fs::directory_iterator()), before);
  EXPECT_EQ(log_.Take(QStringLiteral("!App:Menu|")).size(), 1);
}

TEST_F(AppMenuCommandsTest, TheFavouritesComeToFrontWhenShownElseOpenAsTheSharedObject) {
  AppMenuHandlers::Run(QStringLiteral("ViewFavoriteFolder"));
  ASSERT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);
  const auto shown = FolderViewerMng::ViewerMng_GetViewerAtIndex(0);
  // Compares the pointers, not the paths: the viewer must hold the very object SpFolders gives
  // out, and a second object for the same folder would fail. The cast only brings both sides to
  // one type.
  EXPECT_EQ(shown->Folder(), std::static_pointer_cast<OrvelFolder>(SpFolders::Favorite()));

  // Puts another viewer in front, so the command has something to change. The count staying at 2
  // afterwards shows that the existing favourites viewer was reused.
  const auto other = ViewerOn(MakeFolder("other"));
  other->ViewerWindow()->show();
  WindowOrder::BringToFront(other->ViewerWindow());
  EXPECT_TRUE(AppMenuHandlers::Run(QStringLiteral("ViewFavoriteFolder")));
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 2);
  ASSERT_FALSE(WindowOrder::FrontToBack().empty());
  EXPECT_EQ(WindowOrder::FrontToBack().front(), shown->ViewerWindow());
}

TEST_F(AppMenuCommandsTest, CancelledQuestionsOpenNothing) {
  // The empty path makes the fake selector act as cancelled. That cancellation raises no alert, so
  // the single alert counted below belongs to the library question.
  chosenFolder_.clear();
  EXPECT_TRUE(AppMenuHandlers::Run(QStringLiteral("ViewGoFolder")));
  dialogs_->alertAnswers = {AlertButton::Cancel};
  EXPECT_TRUE(AppMenuHandlers::Run(QStringLiteral("OptionOpenOrvelLib")));
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 0);
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, MC::Msg_App_OpenLib_q());
  EXPECT_EQ(dialogs_->alerts[0].iconIndex, 2);
}

TEST_F(AppMenuCommandsTest, AReadOnlyDataFolderIsExplainedThenOpened) {
  TestSupport::ScopedTmpfs volume;
  if (!volume.Mounted()) GTEST_SKIP() << volume.WhyNot();
  qputenv("XDG_DATA_HOME", QFile::encodeName(QString::fromStdString(volume.Path().string())));
  // Declared after the volume, so it is destroyed first: the variable points back to the usual
  // data folder before the temporary volume goes, even when an assertion ends the test early.
  TestSupport::OnExit restore([this] { qputenv("XDG_DATA_HOME", QFile::encodeName(QString::fromStdString(data_.Path().string()))); });
  // Asked for while the volume can still be written, so the folder is settled before the switch to
  // read-only.
  const Path library = SpFolders::AppDataFolder();
  ASSERT_FALSE(library.empty());
  ASSERT_TRUE(volume.MakeReadOnly());

  EXPECT_TRUE(AppMenuHandlers::Run(QStringLiteral("OptionOpenOrvelLib")));
  // The first alert is the question whether to open the folder, and the second explains the
  // missing permission. The folder is opened nevertheless.
  ASSERT_EQ(dialogs_->alerts.size(), 2u);
  EXPECT_EQ(dialogs_->alerts[1].message,
            MC::Msg_App_OpenLibNoParmission() + QChar(13) + MC::Msg_App_OpenLibNoParmissionDet());
  EXPECT_EQ(ViewerFolders(), std::vector<Path>{library});
  // The viewer shows a folder on the temporary volume, which is destroyed at the end of this
  // scope, before the fixture's destructor runs. It is therefore closed here.
  ViewerTest::CloseAllViewers();
}

TEST_F(AppMenuCommandsTest, ShowAllShowsHiddenWindowsKeepingTheOrderAndLogsAFailure) {
  QWidget a, b, c;
  // Each window is brought to the front in turn, so going through c, b, a leaves a in front, then
  // b, then c.
  for (QWidget* window : {&c, &b, &a}) {
    window->show();
    WindowOrder::BringToFront(window);
  }
  b.hide();
  EXPECT_FALSE(AppMenuHandlers::Run(QStringLiteral("WindowShowAll")));
  EXPECT_TRUE(b.isVisible());
  EXPECT_EQ(WindowOrder::FrontToBack(), (std::vector<QWidget*>{&a, &b, &c}));

  FailingWindow failing;
  // The qualified call skips the throwing override, so the window can be shown and take its place
  // in the window order. It is then hidden the same way, which leaves the command a window to show
  // and fail on.
  failing.QWidget::setVisible(true);
  WindowOrder::BringToFront(&failing);
  failing.QWidget::setVisible(false);
  log_.Take();
  EXPECT_FALSE(AppMenuHandlers::Run(QStringLiteral("WindowShowAll")));
  // The exception does not leave the command. It becomes one log line with the exception's text,
  // and the result is the same false as on success.
  EXPECT_EQ(log_.Take(QStringLiteral("!App:Menu|")), QStringList{QStringLiteral("!App:Menu|Exception:RuntimeException;cannot show")});
}

// The two kinds of window in front are treated differently: the search goes on past a tool window
// to the folder window, but a dialog ends it with null although the folder window is still open
// behind.
TEST_F(AppMenuCommandsTest, TheActiveDocumentWindowSkipsToolWindowsAndStopsAtADialog) {
  const auto viewer = ViewerOn(MakeFolder("shown"));
  QWidget* folderWindow = viewer->ViewerWindow();
  folderWindow->show();
  WindowOrder::BringToFront(folderWindow);
  QWidget tool(nullptr, Qt::Tool);
  tool.show();
  WindowOrder::BringToFront(&tool);
  EXPECT_EQ(AppMenuHandlers::GetActiveDocumentWindow(), folderWindow);

  QDialog dialog;
  dialog.show();
  WindowOrder::BringToFront(&dialog);
  EXPECT_EQ(AppMenuHandlers::GetActiveDocumentWindow(), nullptr);
}

TEST_F(AppMenuCommandsTest, ActiveFilesAreTheSelectionOrTheFolderOrThePictureViewersFile) {
  const Path folder = MakeFolder("files", {"a.png", "b.png", "c.png"});
  const auto viewer = ViewerOn(folder);
  viewer->ViewerWindow()->show();
  WindowOrder::BringToFront(viewer->ViewerWindow());
  ASSERT_NE(AppMenuHandlers::GetActiveFiles(), nullptr);
  // Nothing is selected yet, so the answer is the folder the viewer shows.
  EXPECT_EQ(AppMenuHandlers::GetActiveFiles()->GetFiles(), std::vector<Path>{folder});

  Select(viewer, {"a.png", "c.png"});
  // The file is removed after it was selected. The selection still named a.png and c.png, and only
  // the one still on disk is returned.
  fs::remove(folder / "a.png");
  EXPECT_EQ(AppMenuHandlers::GetActiveFiles()->GetFiles(), std::vector<Path>{folder / "c.png"});

  // A picture viewer window in front, showing no file, then failing.
  QWidget pictureWindow;
  Path pictureFile;
  bool fail = false;
  // Only this one widget counts as a picture viewer. Both functions read the locals by reference,
  // so changing pictureFile or fail changes the next answer.
  pictureWindows_->isPictureViewerWindow = [&](const QWidget* w) { return w == &pictureWindow; };
  pictureWindows_->fileOf = [&](const QWidget*) {
    if (fail) throw std::runtime_error("viewer gone");
    return pictureFile;
  };
  pictureWindow.show();
  WindowOrder::BringToFront(&pictureWindow);
  ASSERT_NE(AppMenuHandlers::GetActiveFiles(), nullptr);
  // A picture viewer without a file gives an empty list, not null. Null is what a failure gives,
  // as the end of the test shows, so callers can meet both.
  EXPECT_EQ(AppMenuHandlers::GetActiveFiles()->Count(), 0);
  pictureFile = folder / "b.png";
  EXPECT_EQ(AppMenuHandlers::GetActiveFiles()->GetFiles(), std::vector<Path>{pictureFile});

  fail = true;
  log_.Take();
  EXPECT_EQ(AppMenuHandlers::GetActiveFiles(), nullptr);
  EXPECT_EQ(log_.Take(QStringLiteral("!App|")), QStringList{QStringLiteral("!App|Exception:RuntimeException;viewer gone")});
}

}  // namespace AppMenuCommandsTesting
