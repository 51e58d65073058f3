#include "app/AppLifeCycle.h"

#include "app/App.h"
#include "app/AppRegistration.h"
#include "app/AppStepSlots.h"
#include "app/RunningInstance.h"
#include "app/WinAboutOrvel.h"
#include "browser/BrowserRegistration.h"
#include "browser/FolderViewerMngSettings.h"
#include "browser/WinTabFolderView.h"
#include "core/AppPref.h"
#include "core/Clock.h"
#include "core/DialogService.h"
#include "core/Dictionary.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/InputState.h"
#include "core/LogMng.h"
#include "core/MPicMng.h"
#include "core/WinOrvelLog.h"
#include "files/OrvelPickUpFolder.h"
#include "files/OrvelViewersMng.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "picview/WinMPicViewer.h"
#include "support/FakeViewerServices.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "support/WindowManager.h"
#include "tasks/AppQuitLocker.h"
#include "tasks/Task.h"
#include "tasks/TaskMng.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/OrvelViewersMng.h"
#include "themes/OrvelThemeMng.h"
#include "viewer/ViewerBaseWindow.h"
#include "viewer/ViewerServices.h"
#include "widgets/WindowOrder.h"

#include <gtest/gtest.h>
#include <functional>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <thread>
#include <vector>

inline void PrintTo(const QStringList& rows, std::ostream* out) { *out << rows.join(QStringLiteral(" / ")).toStdString(); }
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

namespace fs = std::filesystem;

std::vector<ViewerBaseWindow*> VisibleViewerWindows() {
  std::vector<ViewerBaseWindow*> windows;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* viewer = dynamic_cast<ViewerBaseWindow*>(window); viewer && viewer->isVisible()) windows.push_back(viewer);
  return windows;
}

bool GreetingShown() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (qobject_cast<WinAboutOrvel*>(window) && window->isVisible()) return true;
  return false;
}

// One launch after another in fresh XDG folders, with the real component steps of the
// libraries below the shell, scripted keys, dialogs and error report, and the end of the loop
// recorded instead of taken.
class AppLifeCycleTest : public testing::Test {
 protected:
  void SetUp() override {
    // The toolbar folder and favourites of this test's settings folder. One kept from an earlier
    // test, whose folder is gone, is looked for by its inode number, which another folder may
    // have now (this test's home, which the first start's emptying of the toolbar then empties).
    SpFolders::DiscardCaches();
    qputenv("ORVEL_DATA_DIR", ORVEL_SHIPPED_DATA);
    AppRegistration::Register();
    BrowserRegistration::Register();
    FolderViewerMng::SetHomeFolder(home.Path());
    DialogService::Install(dialogs);
    ErrMng::SetSyslogSink([](int, const QString&) {});
    ErrMng::SetExceptionReportHook([this](const std::exception_ptr&) {
      reportsWithFile.push_back(fs::exists(PrefFile()));
      return false;
    });
    AppLifeCycle::SetExitFunction([this](int status) { exits.push_back(status); });
    WinOrvelLog::SetRowProbe([this](const LogMng::LogEntry& row) { Keep(row); });
    NewRun();
  }

  void TearDown() override {
    AppLifeCycle::ResetForTesting();
    LogMng::LogMng_ShouldShowLog = false;
    LogMng::DiscardPending();
    CloseWindows();
    FolderViewerMng::TerminateFolderViewerMng();
    AppPref::DiscardAppPref();
    SpFolders::DiscardCaches();  // saved while this test's folders are still there
    AppLifeCycle::ResetForTesting();
    AppLifeCycle::SetExitFunction(nullptr);
    AppLifeCycle::SetOpeningOptionDialog(nullptr);
    App::SetQuitProcedure(nullptr);
    OrvelThemeMng::ResetForTesting();
    qunsetenv("ORVEL_DATA_DIR");
    ErrMng::SetExceptionReportHook(nullptr);
    ErrMng::SetSyslogSink(nullptr);
    DialogService::Install(nullptr);
    WinOrvelLog::SetRowProbe(nullptr);
    MPicMng::SetIsDebug(false);
    LogMng::LogMng_ShouldShowLog = false;
  }

  // Call with the life cycle reset: the checks that closing queues then find no run to end.
  // The log window too, once the rows queued for it have arrived.
  static void CloseWindows() {
    QCoreApplication::processEvents();
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible()) window->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // A new process as far as the program can tell: no windows, no store in memory, nothing
  // started, logging off. Arguments as on the command line.
  void NewRun(const QStringList& arguments = {}) {
    AppLifeCycle::ResetForTesting();
    CloseWindows();
    FolderViewerMng::TerminateFolderViewerMng();
    AppPref::DiscardAppPref();
    AppLifeCycle::Install(arguments);
    LogMng::LogMng_ShouldShowLog = false;
    LogMng::DiscardPending();
    rows.clear();
    exits.clear();
  }

  // Opens documents as a start with them on its command line does, or as a later start hands
  // them over once this one has started; the one alert that tells what did not open.
  std::optional<AlertRequest> OneAlertOpening(const std::vector<fs::path>& documents, bool handedOver) {
    QStringList arguments;
    for (const fs::path& document : documents) arguments << QString::fromStdString(document.native());
    dialogs->alerts.clear();
    NewRun(handedOver ? QStringList() : arguments);
    if (handedOver) {
      AppLifeCycle::InitOrvel();
      AppLifeCycle::OpenHandedOver(documents);
    } else {
      AppLifeCycle::Open(arguments);
    }
    if (!TestSupport::PumpUntil([this] { return !dialogs->alerts.empty(); }, 60000)) return std::nullopt;
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs->alerts.size(), 1u) << "more than one alert";
    return dialogs->alerts.front();
  }

  // The rows logged since the last call, as "sender|message" ("!" before error rows).
  // Also those that the log window took while the loop ran.
  QStringList Rows() {
    for (const LogMng::LogEntry& row : LogMng::TakePending()) Keep(row);
    return std::exchange(rows, {});
  }
  void Keep(const LogMng::LogEntry& row) {
    rows << (row.IsError ? QStringLiteral("!") : QString()) + row.Sender + QLatin1Char('|') + row.Msg;
  }
  static QStringList From(const QStringList& rows, const QString& sender) {
    QStringList picked;
    for (const QString& row : rows)
      if (row.section(QLatin1Char('|'), 0, 0) == sender) picked << row.section(QLatin1Char('|'), 1);
    return picked;
  }

  fs::path PrefFile() const { return config.Path() / "com.vantelo.orvel5" / "orvel5.pref"; }

  // The preference file as the next launch reads it.
  static QString StoredPref(const QString& key) {
    AppPref::DiscardAppPref();
    AppPref::InitAppPref();
    const QString value = AppPref::AppPref_GetPref(key);
    AppPref::DiscardAppPref();
    return value;
  }

  // Settings as an earlier version left them: the stored version and the folder settings.
  // A later start (one that restores no window) with the given arguments; the titles of the
  // folder windows it opened.
  QStringList StartedWindows(const QStringList& arguments) {
    // Documents open by their kind, as the registration has it: a folder in a folder window.
    const ServiceScope opener = TestSupport::InstallOpenFolderItem(&OrvelViewersMng::OpenFolderItemByKind);
    NewRun(arguments);
    StoreEarlierSettings("512", Variant(int64_t{32768}));
    AppLifeCycle::Open(arguments);
    QCoreApplication::processEvents();
    QStringList titles;
    for (ViewerBaseWindow* window : VisibleViewerWindows()) titles << window->windowTitle();
    EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), titles.size());
    return titles;
  }

  void StoreEarlierSettings(const QString& version, const Variant& previewMinSize) {
    AppPref::InitAppPref();
    auto folder = Dictionary::Create();
    folder->SetValue(QStringLiteral("Class:OrvelFolder"), true);
    folder->SetValue(QStringLiteral("Info:LeastVer"), int64_t{100});
    folder->SetValue(QStringLiteral("LoadPreviewWithGCDMinSize"), previewMinSize);
    AppPref::AppPref_SetDict(QStringLiteral("Class:OrvelFolder"), folder);
    AppPref::AppPref_SetPref(QStringLiteral("AppPref:LastOpenVer"), version);
    // The store stays in memory as it is: start-up's own InitAppPref step would read the file.
    noPrefInit.End();
    noPrefInit = AppStepSlots::SetInitStep(QStringLiteral("InitAppPref"), nullptr);
  }

  // The folder windows the registration installs go when the test ends.
  ServiceScope windowsBefore = FolderWindowsService::Install(FolderWindowsService::Get());
  ServiceScope noPrefInit;

  TestSupport::ScopedTempDir config{"XDG_CONFIG_HOME"};
  TestSupport::ScopedTempDir data{"XDG_DATA_HOME"};
  TestSupport::ScopedTempDir cache{"XDG_CACHE_HOME"};
  TestSupport::ScopedTempDir home;
  ScopedFakeInput keys;
  std::shared_ptr<TestSupport::ScriptedDialogs> dialogs = std::make_shared<TestSupport::ScriptedDialogs>();
  QStringList rows;
  std::vector<int> exits;
  std::vector<bool> reportsWithFile;
};

const QStringList kStartUpRows = {
    "起動処理を開始します",          "初期化：オルベル基本サービス", "初期化：オルベルサブシステム",
    "初期化：オルベルビューア",      "初期化：オルベルアプリケーション", "初期化処理を完了しました",
};
const QStringList kQuitRows = {"終了手続きを開始します", "終了手続きを完了しました", "関連情報の破棄完了を待って終了します"};
const QStringList kAcceptedQuitRows = {"アプリケーションの終了が要求されました", "アプリケーションの終了要求を受理しました",
                                       "各モジュールに設定保存を要求します", "設定をファイルに保存します"};

TEST_F(AppLifeCycleTest, FirstLaunchGreetsOpensHomeAndTheQuitSavesForTheSecondLaunch) {
  NewRun({"--log"});
  AppLifeCycle::InitOrvel();
  QStringList rows = Rows();
  EXPECT_EQ(From(rows, "OrvelApp"), kStartUpRows);
  EXPECT_EQ(rows.filter(QRegularExpression("^!App")), QStringList());
  EXPECT_TRUE(AppLifeCycle::PrIsInited());
  ASSERT_EQ(VisibleViewerWindows().size(), 1u);
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);
  auto* folderWindow = dynamic_cast<WinTabFolderView*>(VisibleViewerWindows().front());
  ASSERT_NE(folderWindow, nullptr);
  const std::vector<QWidget*> order = WindowOrder::FrontToBack();
  EXPECT_NE(std::find(order.begin(), order.end(), folderWindow), order.end());
  EXPECT_EQ(OrvelThemeMng::GetThemeNameAtIndex(OrvelThemeMng::GetCrThemeIndex()), "default");
  WinAboutOrvel* greeting = WinAboutOrvel::Instance();
  EXPECT_TRUE(greeting->isVisible());
  EXPECT_TRUE(greeting->STVerInfo()->text().startsWith("Welcome to Orvel !"));
  EXPECT_FALSE(greeting->STWait()->isVisible());

  App::RequestQuit();
  rows = Rows();
  EXPECT_EQ(From(rows, "App"), kAcceptedQuitRows);
  EXPECT_EQ(From(rows, "OrvelApp"), kQuitRows);
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_TRUE(AppLifeCycle::PrIsQuitting());
  EXPECT_EQ(StoredPref("AppPref:LastOpenVer"), "512");

  NewRun();
  AppLifeCycle::InitOrvel();
  EXPECT_FALSE(GreetingShown());
  // Restored by the folder viewers' own step, not by the activation that follows start-up.
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(VisibleViewerWindows().size(), 1u);
}

TEST_F(AppLifeCycleTest, VersionUpLowersOnlyTheOldPreviewThresholdAndGreetsWithBothVersions) {
  struct Case {
    QString stored;
    int64_t before;
    int64_t after;
  };
  for (const Case& c : {Case{"475", 200000, 131072}, Case{"475", 131072, 131072}, Case{"475", 32768, 32768},
                        Case{"476", 200000, 200000}}) {
    SCOPED_TRACE((c.stored + " " + QString::number(c.before)).toStdString());
    NewRun({"--log"});
    StoreEarlierSettings(c.stored, c.before);
    AppLifeCycle::InitOrvel();
    const QStringList migrated = From(Rows(), "App.OnVersionUp");
    if (c.before != c.after)
      EXPECT_EQ(migrated, QStringList{"Update LoadPreviewWithGCDMinSize 200000 to 131072"});
    else
      EXPECT_TRUE(migrated.isEmpty());
    const QString oldVersion = c.stored.at(0) + QString(".") + c.stored.at(1) + "." + c.stored.at(2);
    EXPECT_TRUE(WinAboutOrvel::Instance()->STVerInfo()->text().contains(oldVersion + " → 5.1.2"));
    App::RequestQuit();
    AppPref::DiscardAppPref();
    AppPref::InitAppPref();
    const auto folder = AppPref::AppPref_GetDict("Class:OrvelFolder");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->Value("LoadPreviewWithGCDMinSize").ToInt64(), c.after);
    noPrefInit.End();
  }
}

TEST_F(AppLifeCycleTest, AFailingComponentStepIsLoggedOnceAndStartUpGoesOn) {
  ServiceScope failing =
      AppStepSlots::SetInitStep("InitOrvelThemeMng", [] { throw IOException("theme folder unreadable"); });
  NewRun({"--log"});
  AppLifeCycle::InitOrvel();
  const QStringList rows = Rows();
  EXPECT_EQ(rows.filter(QRegularExpression("^!App")),
            QStringList{"!App.InitOrvel:InitOrvelThemeMng|Exception:IOException;theme folder unreadable"});
  EXPECT_EQ(From(rows, "OrvelApp"), kStartUpRows);
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);
}

// A first run's favourites file is written (and synced to the disk) only after the first folder
// window has painted (the greeting paints before it): neither waits for it.
TEST_F(AppLifeCycleTest, AFirstRunWritesItsFavouritesAfterTheFirstPaint) {
  const fs::path favourites =
      PrefFile().parent_path() / QFile::encodeName(MC::Favorite() + QStringLiteral(".pickup")).toStdString();
  ASSERT_FALSE(fs::exists(favourites));
  // Whether the favourites file was there at the first paint of a shown folder window.
  std::optional<bool> thereAtFirstPaint;
  class PaintWatcher : public QObject {
   public:
    explicit PaintWatcher(std::function<void()> onPaint) : onPaint_(std::move(onPaint)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
      const QWidget* window = static_cast<QWidget*>(watched)->window();
      if (window->isVisible() && dynamic_cast<const ViewerBaseWindow*>(window)) onPaint_();
      return false;
    }
    std::function<void()> onPaint_;
  } watcher([&] {
    if (!thereAtFirstPaint) thereAtFirstPaint = fs::exists(favourites);
  });
  qApp->installEventFilter(&watcher);
  AppLifeCycle::InitOrvel();
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return fs::exists(favourites); }));
  qApp->removeEventFilter(&watcher);
  ASSERT_TRUE(thereAtFirstPaint.has_value());
  EXPECT_FALSE(*thereAtFirstPaint);
}

// A run that no window painted tidies up after a while (its favourites written then); ended
// before that, it leaves nothing to come in the next run, whose settings folder is another.
TEST_F(AppLifeCycleTest, ARunEndedBeforeItsTidyingLeavesItToNoOtherRun) {
  NewRun({QString::fromStdString((home.Path() / "missing.jpg").native())});
  AppLifeCycle::Open({QString::fromStdString((home.Path() / "missing.jpg").native())});  // no window paints
  NewRun();
  SpFolders::DiscardCaches();
  const TestSupport::ScopedTempDir next("XDG_CONFIG_HOME");
  const fs::path settings = next.Path() / "com.vantelo.orvel5";
  // Past the time the tidying waits at most for a paint.
  TestSupport::PumpFor(3000);
  std::error_code none;
  EXPECT_FALSE(fs::exists(settings, none) && !fs::is_empty(settings, none)) << "the ended run wrote into the next one's settings";
}

// The settings, the theme's style and the favourites cut in half: one plain notice once the
// first window is open, a copy of each kept, and the run goes on with defaults; nothing
// recommends quitting. (The toolbar's places, which this window does not load here, are told
// the same way: see the toolbar's own tests.)
TEST_F(AppLifeCycleTest, DamagedSettingsFilesAreToldInOneNoticeAndStartUpGoesOn) {
  AppLifeCycle::InitOrvel();
  QCoreApplication::processEvents();
  App::RequestQuit();
  SpFolders::DiscardCaches();  // the favourites save as they go: before the damage, not over it
  const fs::path favourites =
      PrefFile().parent_path() / QFile::encodeName(MC::Favorite() + QStringLiteral(".pickup")).toStdString();
  const std::vector<fs::path> files = {PrefFile(), SpFolders::Theme() / "default" / "style.ppref", favourites};
  for (const fs::path& file : files) {
    QFile in(QFile::decodeName(file.c_str()));
    ASSERT_TRUE(in.open(QIODevice::ReadWrite)) << file;
    ASSERT_TRUE(in.resize(in.size() / 2)) << file;
  }
  dialogs->notices.clear();

  NewRun();
  AppLifeCycle::InitOrvel();
  // Told once the first window has painted.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !dialogs->notices.empty(); }));
  ASSERT_EQ(dialogs->notices.size(), 1u);
  EXPECT_EQ(dialogs->notices[0].message, MC::Msg_App_DamagedSettings());
  EXPECT_TRUE(dialogs->alerts.empty());
  EXPECT_TRUE(reportsWithFile.empty());
  EXPECT_EQ(exits, std::vector<int>{});
  EXPECT_EQ(VisibleViewerWindows().size(), 1u);
  EXPECT_EQ(OrvelThemeMng::GetThemeNameAtIndex(OrvelThemeMng::GetCrThemeIndex()), "default");
  for (const fs::path& file : files) {
    bool kept = false;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
      kept = kept || entry.path().filename().native().rfind(file.filename().native() + ".damaged-", 0) == 0;
    EXPECT_TRUE(kept) << file;
  }
}

TEST_F(AppLifeCycleTest, AFailingVersionUpSkipsTheRestReportsOnceAndTheActivationOpensHome) {
  // Damaged settings: the threshold holds a dictionary instead of a number.
  StoreEarlierSettings("475", Variant(Dictionary::Create()));
  ErrMng::Guarded(&AppLifeCycle::InitOrvel);
  EXPECT_TRUE(AppLifeCycle::PrIsInited());
  EXPECT_EQ(reportsWithFile.size(), 1u);
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);
  EXPECT_EQ(VisibleViewerWindows().size(), 1u);
}

TEST_F(AppLifeCycleTest, AStartOnAFolderOpensThatFolderAlone) {
  const fs::path pictures = home.Path() / "Pictures";
  fs::create_directories(pictures);
  EXPECT_EQ(StartedWindows({QString::fromStdString(pictures.string())}), QStringList{"Pictures"});
}

// A folder a window shows already, named again by a later start (with a trailing slash too, and
// twice): it comes forward in that window, never in a second one.
TEST_F(AppLifeCycleTest, AFolderNamedAgainOnTheCommandLineOpensNoSecondWindow) {
  const ServiceScope opener = TestSupport::InstallOpenFolderItem(&OrvelViewersMng::OpenFolderItemByKind);
  const QString shown = QString::fromStdString(home.Path().string());
  for (const QStringList& arguments : {QStringList{shown}, QStringList{shown + "/", shown}}) {
    SCOPED_TRACE(arguments.join(" ").toStdString());
    NewRun();
    AppLifeCycle::InitOrvel();  // the home folder's window
    QCoreApplication::processEvents();
    ASSERT_EQ(VisibleViewerWindows().size(), 1u);
    AppLifeCycle::OpenHandedOver(AppLifeCycle::Documents(arguments));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(VisibleViewerWindows().size(), 1u);
    EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);
  }
}

TEST_F(AppLifeCycleTest, AStartOnNothingOpensTheHome) {
  EXPECT_EQ(StartedWindows({}), QStringList{QFile::decodeName(home.Path().filename().c_str())});
}

TEST_F(AppLifeCycleTest, SpaceAndAltShowTheOptionsFirstThenLogging) {
  keys->space = true;
  keys->modifiers = Qt::AltModifier;
  int shown = 0;
  AppLifeCycle::SetOpeningOptionDialog([&] {
    ++shown;
    EXPECT_FALSE(LogMng::LogMng_ShouldShowLog);
    return int64_t{0};
  });
  AppLifeCycle::InitOrvel();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(From(Rows(), "OrvelApp"), kStartUpRows);
}

TEST_F(AppLifeCycleTest, ResetDeletesTheSettingsFolderButNotWhatALinkInItPointsTo) {
  AppPref::InitAppPref();
  AppPref::SaveAppPref();
  AppPref::DiscardAppPref();
  const fs::path settings = PrefFile().parent_path();
  const fs::path outside = home.Path() / "kept.txt";
  {
    QFile file(QString::fromStdString(outside.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
  }
  fs::create_symlink(outside, settings / "link");
  NewRun({"--startup-options"});
  AppLifeCycle::SetOpeningOptionDialog([] { return int64_t{1}; });
  AppLifeCycle::InitOrvel();
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_FALSE(fs::is_symlink(settings / "link"));
  // The defaults of a first launch follow.
  EXPECT_TRUE(WinAboutOrvel::Instance()->STVerInfo()->text().startsWith("Welcome to Orvel !"));
  EXPECT_TRUE(AppLifeCycle::PrIsInited());
}

TEST_F(AppLifeCycleTest, UninstallTrashesOnlyThePerUserDataAndQuitsWithoutSaving) {
  const fs::path settings = SpFolders::AppPrefFolder();
  const fs::path userData = data.Path() / "orvel";
  fs::create_directories(userData / "OrvelLibrary");
  AppLifeCycle::SetOpeningOptionDialog([] { return int64_t{2}; });

  // The default answer keeps everything and launches.
  NewRun({"--startup-options"});
  AppLifeCycle::InitOrvel();
  EXPECT_TRUE(fs::exists(settings));
  EXPECT_TRUE(fs::exists(userData));
  EXPECT_TRUE(AppLifeCycle::PrIsInited());
  EXPECT_TRUE(exits.empty());
  ASSERT_FALSE(dialogs->AlertMessages().isEmpty());
  EXPECT_EQ(dialogs->AlertMessages().front(), MC::Msg_App_DeletePrefs());
  EXPECT_EQ(dialogs->alerts.front().actionCaption, MC::Execute());
  EXPECT_EQ(dialogs->alerts.front().cancelCaption, MC::Cancel());
  EXPECT_TRUE(dialogs->alerts.front().destructive) << "Return and Escape both keep everything";

  NewRun({"--startup-options"});
  fs::remove(PrefFile());
  dialogs->alerts.clear();
  dialogs->alertAnswers = {AlertButton::Action};  // "Execute"
  const fs::path executableFolder = fs::read_symlink("/proc/self/exe").parent_path();
  AppLifeCycle::InitOrvel();
  EXPECT_FALSE(fs::exists(settings));
  EXPECT_FALSE(fs::exists(userData));
  EXPECT_TRUE(fs::exists(data.Path() / "Trash" / "files" / "com.vantelo.orvel5"));
  EXPECT_TRUE(fs::exists(data.Path() / "Trash" / "files" / "orvel" / "OrvelLibrary"));
  EXPECT_TRUE(fs::exists(executableFolder));
  EXPECT_EQ(dialogs->AlertMessages(), QStringList({MC::Msg_App_DeletePrefs(), MC::Msg_App_DeletePrefs_FailDeleteApp(),
                                         MC::Msg_App_DeleteFinished()}));
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_FALSE(AppLifeCycle::PrIsInited());
  App::RequestQuit();
  EXPECT_FALSE(fs::exists(PrefFile()));
}

TEST_F(AppLifeCycleTest, DebugToolsTurnOnLoggingAndThePictureMemoryViewer) {
  NewRun({"--startup-options"});
  AppLifeCycle::SetOpeningOptionDialog([] { return int64_t{3}; });
  AppLifeCycle::InitOrvel();
  EXPECT_TRUE(LogMng::LogMng_ShouldShowLog);
  EXPECT_TRUE(MPicMng::IsDebug());
  EXPECT_TRUE(WinMPicViewer::Instance()->isVisible());
  EXPECT_EQ(From(Rows(), "OrvelApp").value(0), "起動処理を開始します");
}

TEST_F(AppLifeCycleTest, QuittingFromTheOptionsWritesNothing) {
  struct Case {
    const char* name;
    std::function<int64_t()> dialog;
  };
  const std::vector<Case> cases = {
      {"Quit button", [] { return int64_t{-1}; }},
      {"quit request while the window is up",
       [] {
         App::RequestQuit();
         return int64_t{0};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewRun({"--startup-options", "--log"});
    fs::remove(PrefFile());
    AppLifeCycle::SetOpeningOptionDialog(c.dialog);
    AppLifeCycle::InitOrvel();
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_FALSE(AppLifeCycle::PrIsInited());
    EXPECT_TRUE(Rows().filter("起動処理を開始します").isEmpty());
    EXPECT_FALSE(fs::exists(PrefFile()));
  }
}

// Time moves only through the quit's own sleeps; a token may be dropped once a time has passed.
class TokenClock : public Clock::FakeClock {
 public:
  void SleepMicros(int64_t micros) override {
    FakeClock::SleepMicros(micros);
    if (releaseAfter >= 0 && Slept() >= releaseAfter) token.reset();
  }
  std::shared_ptr<AppQuitLocker> token;
  int64_t releaseAfter = -1;
};

TEST_F(AppLifeCycleTest, TheQuitWaitsForTokensAtMostEightSeconds) {
  const QString waiting = "終了を妨げている処理の完了を待っています...";
  const QString forced = "終了を妨げている処理が完了しないため、強制的に終了します";
  struct Case {
    bool token;
    int64_t releaseAfter;
    QStringList rows;
    int64_t slept;
  };
  const std::vector<Case> cases = {
      {false, -1, kQuitRows, 0},
      {true, 3'000'000, {kQuitRows[0], waiting, kQuitRows[1], kQuitRows[2]}, 3'000'000},
      {true, -1, {kQuitRows[0], waiting, forced, kQuitRows[1], kQuitRows[2]}, 8'010'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.releaseAfter);
    auto clock = std::make_shared<TokenClock>();
    Clock::ScopedClock scoped(clock);
    NewRun({"--log"});
    AppLifeCycle::InitOrvel();
    if (c.token) clock->token = AppQuitLocker::Create("thumbnail");
    // A folder window's update may still be ending on a worker, and the quit's wait for the
    // workers runs on this clock, which moves only when slept: the workers end first here, so
    // that what is slept and logged is the wait for the tokens alone.
    TaskMng::ShutdownAll();
    Rows();
    const int64_t sleptBefore = clock->Slept();
    clock->releaseAfter = c.releaseAfter < 0 ? -1 : sleptBefore + c.releaseAfter;
    App::RequestQuit();
    EXPECT_EQ(From(Rows(), "OrvelApp"), c.rows);
    EXPECT_EQ(clock->Slept() - sleptBefore, c.slept);
    EXPECT_EQ(exits, std::vector<int>{0});
  }
}

// Stands in for a read from a disk that does not answer: it waits, deaf to a cancel, for a gate
// only the test opens. Committing first, it stands for a write already begun.
class StuckTask : public Task {
 public:
  void Commits() { commits_ = true; }
  void OpenGate() { gate_.set_value(); }
  std::atomic<bool> entered{false};

 protected:
  Variant RunTask(const Variant&) override {
    if (commits_) CommitRun();
    entered = true;
    opened_.wait();
    return Variant();
  }

 private:
  bool commits_ = false;
  std::promise<void> gate_;
  std::shared_future<void> opened_ = gate_.get_future().share();
};

// Opens a stuck task's gate once the quit has waited past its bound on the clock's time.
class GateClock : public Clock::FakeClock {
 public:
  void SleepMicros(int64_t micros) override {
    FakeClock::SleepMicros(micros);
    if (!task || openAfter < 0 || Slept() < openAfter) return;
    const std::shared_ptr<StuckTask> opened = std::exchange(task, nullptr);
    opened->OpenGate();
    // It ends at this time of the quit's clock, however long its worker takes to get there.
    while (!opened->IsFinished()) std::this_thread::yield();
  }
  std::shared_ptr<StuckTask> task;
  int64_t openAfter = -1;
};

// A worker that never gets what it waits for does not hold the quit: the quit ends once its
// bound (3 s on the program's clock) has passed, with status 0 and the settings saved, and the
// worker is left to the process's end. A write already begun is given a few seconds more: one
// that ends within them ends done, one that does not is left as well, told by its name. The
// display's loss saves, ends the workers and ends with status 0 the same way.
TEST_F(AppLifeCycleTest, AQuitEndsWithinItsBoundLeavingAStuckWorkerButFinishingABegunWrite) {
  const QString left = "終了しない処理を残して終了します";
  const QString cut = "TaskMng|The quit cut a write that had begun and did not end: 書き込み";
  struct Case {
    const char* name;
    bool commits;
    int64_t openAfter;  // on the quit's clock; -1: not while the quit runs
    bool displayGoes;
  };
  for (const Case& c : {Case{"stuck read", false, -1, false}, Case{"begun write", true, 4'000'000, false},
                        Case{"begun write that does not end", true, -1, false},
                        Case{"stuck read as the display goes", false, -1, true}}) {
    SCOPED_TRACE(c.name);
    NewRun({"--log"});
    AppLifeCycle::InitOrvel();
    const auto task = MakeTask<StuckTask>();
    task->SetTaskName(QStringLiteral("書き込み"));
    if (c.commits) task->Commits();
    const auto manager = std::make_shared<TaskMng>(1);
    manager->AddTask(task);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return task->entered.load(); }));
    Rows();
    const int64_t abandonedBefore = TaskMng::AbandonedCount();
    const bool ends = c.openAfter >= 0;
    const int64_t bound = 3'000'000 + (c.commits ? TaskMng::kBegunWriteGraceMicros : 0);
    {
      auto clock = std::make_shared<GateClock>();
      Clock::ScopedClock scoped(clock);
      // A begun write is let through a second after the bound; a stuck one never while the quit runs.
      if (ends) {
        clock->task = task;
        clock->openAfter = c.openAfter;
      }
      if (c.displayGoes)
        qWarning("The X11 connection broke (error 1). Did the X11 server die?");
      else
        App::RequestQuit();
      if (ends) {
        EXPECT_GE(clock->Slept(), c.openAfter);
      } else {
        // The bound passed, and nothing more.
        EXPECT_GE(clock->Slept(), bound);
        EXPECT_LT(clock->Slept(), bound + 100'000);
      }
    }
    const QStringList allRows = Rows();
    const QStringList rows = From(allRows, "OrvelApp");
    EXPECT_EQ(TaskMng::AbandonedCount() - abandonedBefore, ends ? 0 : 1);
    EXPECT_EQ(rows.contains(left), !ends);
    // A begun write that was cut is named; nothing else is.
    const bool named = std::any_of(allRows.begin(), allRows.end(), [&](const QString& row) { return row.startsWith(cut); });
    EXPECT_EQ(named, c.commits && !ends) << allRows.join(u'\n').toStdString();
    if (ends) {
      EXPECT_TRUE(task->IsFinished());
      EXPECT_TRUE(task->Outcome().IsDone());
    }
    // The display's loss ends the process at once, with the quit's status, not Qt's 1.
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(StoredPref("AppPref:LastOpenVer"), "512");
    // The test's own end: the stuck worker is let go and ends.
    if (!ends) {
      EXPECT_FALSE(task->IsFinished());
      task->OpenGate();
      EXPECT_TRUE(TestSupport::PumpUntil([&] { return task->IsFinished() && !manager->IsRunning(); }));
    }
  }
}

// Picture viewers as their manager lists them; a closed one leaves the list.
struct FakePictureViewers : PictureWindowsService {
  explicit FakePictureViewers(std::vector<bool> refusing) : refuses(std::move(refusing)) {}
  std::vector<bool> refuses;  // oldest first
  int closed = 0;
  int64_t CountViewer() const override { return int64_t(refuses.size()); }
  bool CloseViewerAt(int64_t index) override {
    if (refuses[size_t(index)]) return false;
    refuses.erase(refuses.begin() + index);
    ++closed;
    return true;
  }
};

TEST_F(AppLifeCycleTest, APictureViewerThatRefusesCancelsTheQuitAndNothingIsSaved) {
  struct Case {
    std::vector<bool> refuses;
    int closed;
  };
  for (const Case& c : {Case{{false, true}, 0}, Case{{true, false}, 1}}) {
    SCOPED_TRACE(c.closed);
    NewRun({"--log"});
    AppLifeCycle::InitOrvel();
    auto viewers = std::make_shared<FakePictureViewers>(c.refuses);
    ServiceScope viewersScope = PictureWindowsService::Install(viewers);
    Rows();
    // A first start has written no settings file yet: none is written now either.
    const auto stamp = [this] {
      std::error_code none;
      const auto time = fs::last_write_time(PrefFile(), none);
      return none ? fs::file_time_type{} : time;
    };
    const auto written = stamp();
    App::RequestQuit();
    EXPECT_EQ(viewers->closed, c.closed);
    EXPECT_EQ(From(Rows(), "App"), QStringList({"アプリケーションの終了が要求されました",
                                                "アプリケーションの終了はユーザーによってキャンセルされました"}));
    EXPECT_TRUE(exits.empty());
    EXPECT_EQ(stamp(), written);
    EXPECT_EQ(StoredPref("AppPref:LastOpenVer"), "");
    EXPECT_FALSE(AppLifeCycle::PrIsQuitting());
  }
}

TEST_F(AppLifeCycleTest, AfterACancelledOrFailedQuitTheNextRequestIsDecidedAgainAndAfterAnAcceptedOneIgnored) {
  NewRun({"--log"});
  AppLifeCycle::InitOrvel();
  auto viewers = std::make_shared<FakePictureViewers>(std::vector<bool>{true});
  ServiceScope viewersScope = PictureWindowsService::Install(viewers);
  App::RequestQuit();
  EXPECT_TRUE(exits.empty());

  struct ThrowingViewers : PictureWindowsService {
    int64_t CountViewer() const override { return 1; }
    bool CloseViewerAt(int64_t) override { throw IOException("viewer gone"); }
  };
  {
    ServiceScope throwingScope = PictureWindowsService::Install(std::make_shared<ThrowingViewers>());
    EXPECT_THROW(AppLifeCycle::RequestQuit(), IOException);
  }
  EXPECT_TRUE(exits.empty());
  EXPECT_TRUE(AppLifeCycle::PrIsInited());

  viewers->refuses = {false};
  Rows();
  App::RequestQuit();
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_TRUE(AppLifeCycle::PrIsQuitting());
  EXPECT_TRUE(AppLifeCycle::PrIsInited());
  EXPECT_EQ(From(Rows(), "App").mid(0, 4), kAcceptedQuitRows);
  App::RequestQuit();
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_TRUE(From(Rows(), "App").isEmpty());
}

TEST_F(AppLifeCycleTest, AFailingSaveRowLosesNeitherTheLaterRowsNorTheFile) {
  int laterRows = 0;
  auto renamer = std::make_shared<TestSupport::FakeRenamer>();
  renamer->saveRenamer = [] { throw IOException("disk full"); };
  auto search = std::make_shared<TestSupport::FakeSearch>();
  search->saveHistory = [&laterRows] { ++laterRows; };
  ServiceScope renamerScope = RenamerService::Install(renamer);
  ServiceScope searchScope = SearchService::Install(search);
  NewRun({"--log"});
  AppLifeCycle::InitOrvel();
  Rows();
  App::RequestQuit();
  const QStringList rows = Rows();
  EXPECT_EQ(rows.filter(QRegularExpression("^!App")),
            QStringList{"!App.SaveOrvel:SaveRenamerMng|Exception:IOException;disk full"});
  EXPECT_EQ(laterRows, 1);
  // Reported once, after the file was written.
  EXPECT_EQ(reportsWithFile, std::vector<bool>{true});
  EXPECT_EQ(StoredPref("AppPref:LastOpenVer"), "512");
  EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(AppLifeCycleTest, ClosingTheLastFolderWindowAndSigtermQuitTheSameWay) {
  for (const bool bySignal : {false, true}) {
    SCOPED_TRACE(bySignal);
    NewRun({"--log"});
    AppLifeCycle::InitOrvel();
    ASSERT_EQ(VisibleViewerWindows().size(), 1u);
    // An about window left open keeps nothing running.
    WinAboutOrvel::Instance()->ShowAsNormalAbout();
    Rows();
    if (bySignal)
      std::raise(SIGTERM);
    else
      VisibleViewerWindows().front()->close();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !exits.empty(); }, 60000));
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(From(Rows(), "App"), kAcceptedQuitRows);
  }
}

TEST_F(AppLifeCycleTest, EveryDocumentArgumentOpensOnceTheLoopRuns) {
  std::vector<fs::path> opened;
  const ServiceScope opener = TestSupport::InstallOpenFolderItem([&opened](const fs::path& item) {
    opened.push_back(item);
    return OrvelViewersMng::OpenResult::Handled;
  });
  const fs::path pictures = home.Path() / "Pictures";
  fs::create_directories(pictures);
  AppLifeCycle::Open({"--log", QString::fromStdString(pictures.string()), "--unknown"});
  EXPECT_TRUE(opened.empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(opened, std::vector<fs::path>{pictures});
  EXPECT_TRUE(LogMng::LogMng_ShouldShowLog);
}

// The command line's documents are its own bytes; after "--" every argument is one, a name that
// starts with "-" included.
TEST_F(AppLifeCycleTest, DocumentsAreTheArgumentsBytesAndEveryArgumentAfterTwoDashes) {
  const fs::path here = fs::current_path();
  EXPECT_EQ(AppLifeCycle::Documents(std::vector<QByteArray>{"--log", "/p/bad-\xff\xfe.jpg", "-x.jpg", "two\nlines.jpg",
                                                            "--", "-leading.jpg", "--log", "/p/half-\xe9.png"}),
            (std::vector<fs::path>{"/p/bad-\xff\xfe.jpg", here / "two\nlines.jpg", here / "-leading.jpg", here / "--log",
                                   "/p/half-\xe9.png"}));
}

// Documents that cannot be opened, however many, make one alert that lists each of them, from
// the command line as from a later start.
TEST_F(AppLifeCycleTest, DocumentsThatCannotOpenAreToldInOneAlertListingEach) {
  const ServiceScope opener = TestSupport::InstallOpenFolderItem(&OrvelViewersMng::OpenFolderItemByKind);
  std::vector<fs::path> missing;
  for (int i = 0; i < 5; ++i) missing.push_back(home.Path() / ("missing-" + std::to_string(i) + ".jpg"));
  for (const bool handedOver : {false, true}) {
    SCOPED_TRACE(handedOver ? "handed over" : "command line");
    const std::optional<AlertRequest> alert = OneAlertOpening(missing, handedOver);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message, MC::FillMsg(MC::Msg_Fail(), MC::Act_OpenFile()));
    ASSERT_EQ(alert->items.size(), 5);
    for (int i = 0; i < 5; ++i) {
      const QString name = QString::fromStdString(missing[i].native());
      EXPECT_TRUE(alert->items[i].startsWith(name + QStringLiteral(": "))) << alert->items[i].toStdString();
    }
  }
}

// Many names of a few folders, from the command line as from a later start: what is there opens
// (a folder, a pickup made on first use), and everything else is named in the one alert, in the
// order given, with the reason a lookup of that name alone gives (a name its folder does not
// hold, a folder that is not there, a file taken for a folder).
TEST_F(AppLifeCycleTest, ManyNamesOpenWhatIsThereAndTheAlertNamesEveryOtherInOrder) {
  const ServiceScope opener = TestSupport::InstallOpenFolderItem(&OrvelViewersMng::OpenFolderItemByKind);
  const fs::path shots = home.Path() / "shots";
  fs::create_directories(shots / "trip");
  std::ofstream(home.Path() / "notes.txt") << "not a folder";
  std::vector<fs::path> documents;
  QStringList refused;
  for (int i = 0; i < 40; ++i) {
    for (const fs::path& name : {shots / ("missing-" + std::to_string(i) + ".jpg"),
                                 home.Path() / "gone" / (std::to_string(i) + ".jpg"),
                                 home.Path() / "notes.txt" / (std::to_string(i) + ".jpg")}) {
      documents.push_back(name);
      refused << OrvelViewersMng::WhyCannotOpen(name).Text();
    }
    if (i == 10) documents.push_back(shots / "trip");
    if (i == 20) documents.push_back(shots / "new.pickup");
  }
  for (const bool handedOver : {false, true}) {
    SCOPED_TRACE(handedOver ? "handed over" : "command line");
    const std::optional<AlertRequest> alert = OneAlertOpening(documents, handedOver);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->explanation, MC::FillMsg(MC::Msg_Job_FailedItems(), QString::number(refused.size())));
    EXPECT_EQ(alert->items, refused);
    QStringList titles;
    for (ViewerBaseWindow* window : VisibleViewerWindows()) titles << window->windowTitle();
    EXPECT_TRUE(titles.contains(QStringLiteral("trip"))) << titles.join(", ").toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("new"))) << titles.join(", ").toStdString();
  }
}

// A later start's documents are taken while the program starts and runs, never once a quit has
// been let through: the program stops listening, and that start runs on its own.
TEST_F(AppLifeCycleTest, HandedOverDocumentsAreTakenUntilAQuitIsLetThrough) {
  NewRun();
  EXPECT_EQ(AppLifeCycle::TakesHandedOver(), RunningInstance::Taking::Yes);  // starting
  const fs::path settings = home.Path() / "settings";
  ASSERT_EQ(RunningInstance::HandOverOrListen(settings, {}, &AppLifeCycle::OpenHandedOver,
                                              &AppLifeCycle::TakesHandedOver),
            std::nullopt);
  ASSERT_TRUE(fs::exists(RunningInstance::SocketPath(settings)));
  AppLifeCycle::InitOrvel();
  EXPECT_EQ(AppLifeCycle::TakesHandedOver(), RunningInstance::Taking::Yes);  // running
  App::RequestQuit();
  ASSERT_EQ(exits, std::vector<int>{0});
  EXPECT_EQ(AppLifeCycle::TakesHandedOver(), RunningInstance::Taking::No);  // quitting
  EXPECT_FALSE(fs::exists(RunningInstance::SocketPath(settings)));
  NewRun();
  App::RequestQuit();  // before start-up has finished
  EXPECT_EQ(AppLifeCycle::TakesHandedOver(), RunningInstance::Taking::No);
}


// A later start made while the viewers asked whether to quit ran a second program on the same
// settings. It waits for the answer: taken when the quit is cancelled, not taken when it goes
// ahead, and then the socket goes once the quit has written the settings.
TEST_F(AppLifeCycleTest, ALaterStartWaitsForTheAnswerToTheQuitQuestion) {
  struct AskingViewers : PictureWindowsService {
    std::function<bool()> ask;
    bool closed = false;
    int64_t CountViewer() const override { return closed ? 0 : 1; }
    bool CloseViewerAt(int64_t) override { return closed = ask(); }
  };
  for (const bool quits : {false, true}) {
    SCOPED_TRACE(quits ? "the quit goes ahead" : "the quit is cancelled");
    NewRun();
    const fs::path settings = home.Path() / (quits ? "quits" : "stays");
    const fs::path socket = RunningInstance::SocketPath(settings);
    ASSERT_EQ(RunningInstance::HandOverOrListen(settings, {}, &AppLifeCycle::OpenHandedOver,
                                                &AppLifeCycle::TakesHandedOver),
              std::nullopt);
    AppLifeCycle::InitOrvel();
    auto viewers = std::make_shared<AskingViewers>();
    std::future<RunningInstance::HandOverResult> later;
    // The question runs its own event loop, as a modal one does; the later start comes meanwhile.
    viewers->ask = [&] {
      later = std::async(std::launch::async, [socket] { return RunningInstance::HandOver(socket, {}); });
      EXPECT_TRUE(TestSupport::PumpUntil(
          [] { return RunningInstance::Current() && RunningInstance::Current()->HeldExchanges() == 1; }, 60000));
      return quits;
    };
    ServiceScope viewersScope = PictureWindowsService::Install(viewers);
    App::RequestQuit();
    ASSERT_TRUE(later.valid());
    ASSERT_TRUE(TestSupport::PumpUntil(
        [&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    EXPECT_EQ(later.get(), quits ? RunningInstance::HandOverResult::NotTaken : RunningInstance::HandOverResult::Taken);
    EXPECT_EQ(exits, quits ? std::vector<int>{0} : std::vector<int>{});
    EXPECT_EQ(fs::exists(socket), !quits);
  }
}

// Under Xvfb (the app_x11 test), in a window manager's frame as on a desktop: a document path far
// wider than the screen, named on the command line, is told in the real alert with its line
// shortened to the alert as it is drawn, so that the start of the path, the file's name and the
// reason all show inside the alert and the alert inside the screen; in a one-file alert and in a
// list alike.
std::string Text(const QRect& r) {
  return std::to_string(r.left()) + "," + std::to_string(r.top()) + " to " + std::to_string(r.right()) + "," +
         std::to_string(r.bottom());
}

class AlertsX11 : public AppLifeCycleTest {
 protected:
  static void SetUpTestSuite() { manager_ = std::make_unique<TestSupport::WindowManager>(); }
  static void TearDownTestSuite() { manager_.reset(); }

  void SetUp() override {
    AppLifeCycleTest::SetUp();
    DialogService::Install(nullptr);  // the real alerts
  }

  // What the alert showed of the first failure, once it was on screen.
  struct Drawn {
    QString line;
    int advance = 0;  // the line's width in its widget's own font
    int room = 0;     // the width the widget draws text in
    QRect widget;     // the widget, in the alert's coordinates
    QRect alert;      // the alert's own rectangle
    QRect frame;      // the alert with its frame, on the screen
    QRect screen;
  };

  // The widths a message box is given by the program while its window is on the screen, each of
  // which the window manager is asked for and may show for a while.
  class WidthsOnScreen : public QObject {
   public:
    WidthsOnScreen() { qApp->installEventFilter(this); }
    ~WidthsOnScreen() override { qApp->removeEventFilter(this); }
    std::vector<int> widths;

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
      auto* box = qobject_cast<QMessageBox*>(watched);
      if (box && event->type() == QEvent::Resize && !event->spontaneous() && box->windowHandle() &&
          box->windowHandle()->isVisible())
        widths.push_back(static_cast<QResizeEvent*>(event)->size().width());
      return false;
    }
  };

  // Whether the alert is framed and drawn at the size it asked for. The box asks for a fixed
  // size; a window manager slowed by a loaded machine applies it, and frames the box, a while
  // after the box is exposed.
  static bool AtItsSize(const QWidget& box) {
    return TestSupport::WindowManager::PlaceOf(box).has_value() && box.size() == box.minimumSize();
  }
  // How long an alert on the screen is given to be framed and placed before it is read as it is.
  static constexpr int kPlacingMs = 20000;
  // The alert's frame where the X server has it; none before the window manager framed it.
  static QRect FrameOf(const QWidget& box) {
    const std::optional<TestSupport::WindowManager::Place> place = TestSupport::WindowManager::PlaceOf(box);
    return place ? place->frame : QRect();
  }

  static inline std::unique_ptr<TestSupport::WindowManager> manager_;
};

// The folder window, up and framed at the place and size asked, in front; the greeting closed.
// The window may still be taking its first size and place when it is asked for others (on a
// loaded machine its own steps can come after the test's): they are asked again until they hold.
ViewerBaseWindow* PlacedFolderWindow(const QRect& place) {
  if (WinAboutOrvel* greeting = WinAboutOrvel::Instance()) greeting->close();
  const std::vector<ViewerBaseWindow*> windows = VisibleViewerWindows();
  if (windows.size() != 1) return nullptr;
  ViewerBaseWindow* window = windows.front();
  for (int attempt = 0; attempt < 5; ++attempt) {
    window->setGeometry(place);
    WindowOrder::ShowInFront(window);
    if (TestSupport::PumpUntil(
            [&] {
              return TestSupport::WindowManager::Framed(*window) && window->geometry() == place &&
                     QApplication::activeWindow() == window;
            },
            10000))
      return window;
  }
  return nullptr;
}

// A document that cannot open, handed over by a later start while a folder window on the right
// half of the screen is in front: the refusal sits on that window, transient for it (the window
// manager keeps it over it, never over the program's hidden group window at the corner) and
// centred on it, its frame with its title bar on the screen.
TEST_F(AlertsX11, AnAlertSitsCentredOnTheWindowInFront) {
  constexpr int kCentredWithin = 40;  // pixels between the centres, across and down together
  if (!TestSupport::WindowManager::Runs()) GTEST_SKIP() << "no window manager (openbox) to frame the alert";
  const ServiceScope opener = TestSupport::InstallOpenFolderItem(&OrvelViewersMng::OpenFolderItemByKind);
  NewRun();
  AppLifeCycle::InitOrvel();
  QCoreApplication::processEvents();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  ViewerBaseWindow* folderWindow = PlacedFolderWindow(
      QRect(screen.center().x() - 80, screen.top() + 100, screen.width() / 2 + 40, screen.height() / 2));
  ASSERT_TRUE(folderWindow);

  struct Seen {
    QRect frame;
    QRect place;  // without the frame
    QRect screen;
    QWindow* owner = nullptr;
  };
  std::optional<Seen> seen;
  QTimer reader;
  reader.setInterval(10);
  QDeadlineTimer placing(QDeadlineTimer::Forever);  // set as the alert shows
  QObject::connect(&reader, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (seen || !box || !box->windowHandle()) return;
    // From the moment it shows: an alert never mapped fails the test rather than holding it.
    if (placing.isForever()) placing.setRemainingTime(kPlacingMs);
    if (!box->windowHandle()->isExposed() && !placing.hasExpired()) return;
    // The window manager may report a passing place while it frames the alert (the screen's
    // corner): the place is read once it is centred, or as it is when the wait is over. The frame
    // is the X server's: Qt's may be out of date.
    const QRect frame = FrameOf(*box);
    const bool centred =
        (box->geometry().center() - folderWindow->geometry().center()).manhattanLength() <= kCentredWithin;
    if ((!AtItsSize(*box) || !centred || !box->screen()->availableGeometry().contains(frame)) && !placing.hasExpired())
      return;
    seen = Seen{frame, box->geometry(), box->screen()->availableGeometry(), box->windowHandle()->transientParent()};
    box->close();
  });
  reader.start();
  AppLifeCycle::OpenHandedOver({home.Path() / "missing.jpg"});
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return seen.has_value(); }, 60000));
  reader.stop();
  EXPECT_EQ(seen->owner, folderWindow->windowHandle()) << "the alert is not the folder window's";
  EXPECT_TRUE(seen->screen.contains(seen->frame)) << "the alert spans " << Text(seen->frame) << ", the screen " << Text(seen->screen);
  const QPoint off = seen->place.center() - folderWindow->geometry().center();
  EXPECT_LE(off.manhattanLength(), kCentredWithin) << "the alert spans " << Text(seen->place) << ", the window " << Text(folderWindow->geometry());
}

// A folder handed over by a later start while the user is in a modal dialog of the folder window:
// the window of the folder handed over comes to the front, active, once the dialog closes (not
// while the dialog, which holds every click, is open: it would hide it).
TEST_F(AlertsX11, AWindowOpenedByAHandOverDuringADialogComesForwardWhenItCloses) {
  if (!TestSupport::WindowManager::Runs()) GTEST_SKIP() << "no window manager (openbox) to stack the windows";
  const ServiceScope opener = TestSupport::InstallOpenFolderItem(&OrvelViewersMng::OpenFolderItemByKind);
  const fs::path handed = home.Path() / "handed";
  fs::create_directories(handed);
  NewRun();
  AppLifeCycle::InitOrvel();
  QCoreApplication::processEvents();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  ViewerBaseWindow* folderWindow = PlacedFolderWindow(QRect(screen.left() + 40, screen.top() + 60, 700, 500));
  ASSERT_TRUE(folderWindow);

  QDialog dialog(folderWindow);
  dialog.resize(300, 200);
  QPointer<QWidget> opened;
  QTimer inside;
  inside.setInterval(20);
  QObject::connect(&inside, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget() != &dialog || !dialog.windowHandle()->isExposed()) return;
    inside.stop();
    AppLifeCycle::OpenHandedOver({handed});
    EXPECT_TRUE(TestSupport::PumpUntil([&] {
      for (ViewerBaseWindow* window : VisibleViewerWindows())
        if (window != folderWindow && window->windowHandle() && window->windowHandle()->isExposed()) opened = window;
      return bool(opened);
    }));
    QCoreApplication::processEvents();  // whatever the hand-over queued
    dialog.reject();
  });
  inside.start();
  dialog.exec();
  ASSERT_TRUE(opened);
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return QApplication::activeWindow() == opened; }))
      << "the window handed over did not come forward";
  EXPECT_EQ(WindowOrder::FrontToBack().front(), opened.data());
}

TEST_F(AlertsX11, ALongPathIsShortenedToTheAlertAsItIsDrawn) {
  if (!TestSupport::WindowManager::Runs()) GTEST_SKIP() << "no window manager (openbox) to frame the alert";
  const ServiceScope opener = TestSupport::InstallOpenFolderItem(&OrvelViewersMng::OpenFolderItemByKind);
  QString deep = QString::fromStdString(home.Path().native());
  while (deep.size() < 1641) deep += QStringLiteral("/folder%1").arg(deep.size());
  const QString file = deep + QStringLiteral("/missing.jpg");
  const QString other = QString::fromStdString((home.Path() / "a.jpg").native());
  const struct Case {
    const char* name;
    QStringList arguments;
  } cases[] = {{"one file", {file}}, {"a list", {file, other}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewRun(c.arguments);
    const WidthsOnScreen resized;
    std::optional<Drawn> drawn;
    // The alert is modal: it is read from within its own loop once it is on screen at the size it
    // asked for and the window manager has placed its frame there (or has given up moving it),
    // then closed.
    QTimer reader;
    reader.setInterval(10);
    QDeadlineTimer placing(QDeadlineTimer::Forever);  // set as the alert shows
    QObject::connect(&reader, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (drawn || !box || !box->windowHandle()) return;
      // From the moment it shows: an alert never mapped fails the test rather than holding it.
      if (placing.isForever()) placing.setRemainingTime(kPlacingMs);
      if (!box->windowHandle()->isExposed() && !placing.hasExpired()) return;
      if ((!AtItsSize(*box) || !box->screen()->availableGeometry().contains(FrameOf(*box))) && !placing.hasExpired())
        return;
      Drawn seen;
      QWidget* shows = nullptr;
      if (c.arguments.size() == 1) {
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        if (!label) return;
        shows = label;
        seen.line = label->text();
        seen.room = label->contentsRect().width();
      } else {
        auto* pane = box->findChild<QTextEdit*>();
        if (!pane) return;
        shows = pane->viewport();
        seen.line = pane->toPlainText().split(QLatin1Char('\n')).front();
        seen.room = pane->viewport()->width() - 2 * int(pane->document()->documentMargin());
      }
      seen.advance = QFontMetrics(shows->font()).horizontalAdvance(seen.line);
      seen.widget = QRect(shows->mapTo(box, QPoint(0, 0)), shows->size());
      seen.alert = box->rect();
      seen.frame = FrameOf(*box);
      seen.screen = box->screen()->availableGeometry();
      drawn = seen;
      box->close();
    });
    reader.start();
    AppLifeCycle::Open(c.arguments);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return drawn.has_value(); }, 60000));
    reader.stop();
    const std::string line = drawn->line.toStdString();
    EXPECT_TRUE(drawn->line.startsWith(deep.left(20))) << line;
    EXPECT_TRUE(drawn->line.contains(QStringLiteral("/missing.jpg: "))) << line;
    // The reason follows the name whole.
    EXPECT_FALSE(drawn->line.section(QStringLiteral("/missing.jpg: "), 1).contains(QChar(0x2026))) << line;
    EXPECT_LE(drawn->advance, drawn->room) << line;
    EXPECT_TRUE(drawn->alert.contains(drawn->widget))
        << "the text's widget ends at " << drawn->widget.right() << ", the alert at " << drawn->alert.right();
    EXPECT_TRUE(drawn->screen.contains(drawn->frame))
        << "the alert spans " << Text(drawn->frame) << ", the screen " << Text(drawn->screen);
    // It takes its width in one step: a box first capped, then widened again, was seen on the
    // screen narrower, and centred for that width, with its right part past the screen's edge.
    for (const int width : resized.widths) EXPECT_EQ(width, drawn->alert.width()) << "resized on the screen";
  }
}

}  // namespace
