/*
 * Runs the program's whole start-up sequence inside the test process and checks its order, its
 * results and what is left after it. A fixture gives each run its own settings, data and cache
 * folders, records each step by name and replaces the Open action with a hook that runs the test's
 * own code inside the event loop and then ends the loop. The tests set the options and the hook
 * first, call the run, and judge afterwards from values that the hook copied out, since the
 * application object is gone by then. Two tests run in child processes because they measure state
 * that a process cannot undo. The last two check the plug-in path and the registration table
 * without running anything.
 */
#include "app/App.h"
#include "app/AppLifeCycle.h"
#include "app/OrvelApp.h"
#include "app/StartUp.h"
#include "core/DialogService.h"
#include "core/MPicMng.h"
#include "core/MemoryUtil.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "files/OrvelPluginHost.h"
#include "files/SpFolders.h"
#include "core/AppPref.h"
#include "osbridge/ImageMetadata.h"
#include "reports/AppVerChecker.h"
#include "reports/ServiceEndpoints.h"
#include "reports/VerCheckMng.h"
#include "messages/MC.h"
#include "prefs/PrefsHooks.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "viewer/FileMenuItem.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/OrvelViewersMng.h"
#include "widgets/AppResources.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuModel.h"
#include "support/SyslogCapture.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTcpServer>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QMainWindow>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QThread>
#include <QToolButton>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <latch>
#include <malloc.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The entry's table of library registrations (src/main.cpp).
const std::vector<StartUp::Registration>& OrvelRegistrations();

namespace {

// One run of the sequence with a recorder, a sink for the system log and an Open hook that ends
// the loop with `exitStatus`.
class StartUpTest : public testing::Test {
 protected:
  // The hook set here is static state of OrvelApp and holds this fixture's pointer, so TearDown
  // has to clear it before the fixture dies.
  void SetUp() override {
    // The folder objects of this test's settings folder, not those of an earlier one's (gone).
    SpFolders::DiscardCaches();
    options.pluginPath = ORVEL_GCD_PLUGIN_PATH;
    // The step and the instance are noted before the throw, so a step made to fail is still the
    // last entry in steps, and both lists stay the same length.
    options.recorder = [this](const QString& step) {
      steps.append(step);
      instances.push_back(App::Instance());
      if (step == failAt) throw RuntimeException(QStringLiteral("failed on purpose"));
    };
    // The exit call comes after onOpen, and an ASSERT that fails inside onOpen returns from that
    // lambda alone. The loop therefore still ends, and the test goes on after Run() with whatever
    // values were copied out so far.
    OrvelApp::SetOpenHook([this] {
      opens++;
      loopLevelAtOpen = QThread::currentThread()->loopLevel();
      if (onOpen) onOpen();
      QCoreApplication::exit(exitStatus);
    });
  }
  // Runs before the members are destroyed, so the temporary folders still exist here. The menu bar
  // provider is cleared for the same reason as the hook: a test's provider may refer to that
  // test's local variables.
  void TearDown() override {
    SpFolders::DiscardCaches();  // saved while this test's folders are still there
    OrvelApp::SetOpenHook(nullptr);
    OrvelApp::SetMenuBarProvider(nullptr);
  }

  // Blocks until the run is over and returns its exit status. Qt needs argc and argv to stay valid
  // as long as its application object; these locals last until StartUp::Run returns. The name is a
  // writable array because argv holds char pointers, and the list ends with the null that argv has
  // by convention.
  int Run() {
    int argc = 1;
    static char name[] = "orvel";
    char* argv[] = {name, nullptr};
    return StartUp::Run(argc, argv, options);
  }

  // Members are built before SetUp and destroyed after TearDown in reverse order, so these three
  // folders are there for the whole run and for the checks after it, such as reading the saved
  // history below config.
  TestSupport::ScopedTempDir config{"XDG_CONFIG_HOME"};
  TestSupport::ScopedTempDir data{"XDG_DATA_HOME"};
  TestSupport::ScopedTempDir cache{"XDG_CACHE_HOME"};

  // Returns the matching texts in the order they were logged, whatever their level. The match is a
  // substring, so a sender whose name merely starts with the given one would be found too.
  std::vector<QString> SyslogFrom(const QString& sender) const {
    std::vector<QString> found;
    for (const auto& [level, text] : syslog.Entries())
      if (text.contains(QStringLiteral("sender=") + sender)) found.push_back(text);
    return found;
  }

  StartUp::Options options;
  // Compared with the whole recorded name, prefix included: a handler's step has to be given as
  // "AddMenuHandler:ShowLog", not "ShowLog".
  QString failAt;
  QStringList steps;
  // Parallel to steps: instances[i] is what App::Instance() gave when steps[i] was recorded.
  // Anything that records a step must go through options.recorder, or the indexes drift apart.
  std::vector<OrvelApp*> instances;
  TestSupport::SyslogCapture syslog;
  // May capture a test's locals by reference, because Run() returns only after the loop has ended.
  std::function<void()> onOpen;
  int exitStatus = 0;
  int opens = 0;
  // Zero means that no event loop was running in this thread, so it also stands for a hook that
  // was not reached.
  int loopLevelAtOpen = 0;
};

// Empty on purpose: the test using them looks at the recorded names, which come from the table and
// not from the functions.
void RegistrationA() {}
void RegistrationB() {}

TEST_F(StartUpTest, StepsRunInTheirFixedOrderAndOpenIsTheLoopsFirstEvent) {
  options.registrations = {{"A::Register", &RegistrationA}, {"B::Register", &RegistrationB}};
  bool applicationAtMade = false;
  // This callback is not a recorded step of its own, so it calls the recorder itself. That puts
  // its place among the other steps into the compared list and keeps instances aligned with steps.
  options.applicationMade = [&] {
    applicationAtMade = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    options.recorder(QStringLiteral("applicationMade"));
  };
  QMenuBar* bar = nullptr;
  // The provider hands out a bar that the test can recognise by its address. It is made during the
  // run, since a widget needs an existing QApplication.
  OrvelApp::SetMenuBarProvider([&bar] { return bar = new QMenuBar; });
  OrvelApp* atOpen = nullptr;
  QMenuBar* barAtOpen = nullptr;
  QStringList handlersAtOpen;
  // Starts as true so that the False expected later can only come from the handler's answer.
  bool aboutTaken = true;
  onOpen = [&] {
    atOpen = App::Instance();
    barAtOpen = atOpen->MenuBar();
    handlersAtOpen = atOpen->MenuHandlerNames();
    aboutTaken = atOpen->FindMenuHandler(QStringLiteral("appleabout"))();
    // The bar has to go while the application object still exists. After the run its address is
    // compared, and the bar itself is not touched.
    delete bar;
  };
  // Differs from 0, the status of an ordinary run, and from 1, the status of a failed one, so it
  // can only have come through exec().
  exitStatus = 7;

  EXPECT_EQ(Run(), 7) << "exec()'s result is the exit status";

  // With the two registrations this makes 8 steps before the handlers; the 24 handlers take
  // indexes 8 to 31 and Open is index 32, 33 steps in all.
  QStringList expected = {QStringLiteral("Register:A::Register"), QStringLiteral("Register:B::Register"),
                          QStringLiteral("LoadOrvelGCDPlugin"),   QStringLiteral("OrvelImgSaveFileTypes"),
                          QStringLiteral("DefaultFileTypes"),     QStringLiteral("NewAppInstance"),
                          QStringLiteral("applicationMade"),      QStringLiteral("MenuBar")};
  for (const QString& name : OrvelApp::AppMenuItemNames()) expected.append(QStringLiteral("AddMenuHandler:") + name);
  expected.append(QStringLiteral("Open"));
  EXPECT_EQ(steps, expected);
  EXPECT_TRUE(applicationAtMade);
  // The expected steps are built from the same list of names, so a change to that list would go
  // unnoticed there. The count and the three names pin it separately, and the ASSERT keeps index
  // 12 within range.
  ASSERT_EQ(OrvelApp::AppMenuItemNames().size(), 24);
  EXPECT_EQ(OrvelApp::AppMenuItemNames().front(), QStringLiteral("FileNew"));
  EXPECT_EQ(OrvelApp::AppMenuItemNames()[12], QStringLiteral("ShowCashView"));
  EXPECT_EQ(OrvelApp::AppMenuItemNames().back(), QStringLiteral("ViewGoTrash"));

  // Null until the object is registered (after its menu bar), then always the same one.
  const auto firstHandler = expected.indexOf(QStringLiteral("AddMenuHandler:FileNew"));
  // Covers indexes 0 to 7, up to and including the MenuBar step; the loop below covers the
  // handlers and Open.
  for (qsizetype i = 0; i < firstHandler; ++i) EXPECT_EQ(instances[i], nullptr) << steps[i].toStdString();
  ASSERT_NE(atOpen, nullptr);
  for (size_t i = firstHandler; i < instances.size(); ++i) EXPECT_EQ(instances[i], atOpen);
  EXPECT_EQ(barAtOpen, bar);
  EXPECT_EQ(handlersAtOpen, OrvelApp::AppMenuItemNames());
  EXPECT_FALSE(aboutTaken) << "found case-insensitively; the least handlers answer False";

  EXPECT_EQ(opens, 1);
  EXPECT_GE(loopLevelAtOpen, 1) << "Open runs inside exec()";
  EXPECT_EQ(App::Instance(), nullptr) << "the object ends with the run";
}

TEST_F(StartUpTest, TheApplicationCarriesItsVersionData) {
  int64_t number = 0;
  QString shortVersion, longVersion, packageInfo;
  int nonRelease = 0, stage = 0;
  // The values are copied out here because App::Instance() is null again once Run() has returned.
  onOpen = [&] {
    OrvelApp* app = App::Instance();
    number = app->VersionNum();
    shortVersion = app->ShortVersion();
    longVersion = app->LongVersion();
    packageInfo = app->PackageInfo();
    nonRelease = app->NonReleaseVersion();
    stage = app->StageCode();
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(number, 512);
  EXPECT_EQ(shortVersion, QStringLiteral("5.1.2"));
  EXPECT_TRUE(longVersion.startsWith(QStringLiteral("5.1.2 linux_"))) << longVersion.toStdString();
  // Two commas mean three parts: the version with its platform, then the build and the date that
  // the next lines look for. A comma inside any part would break this.
  EXPECT_EQ(longVersion.count(QLatin1Char(',')), 2) << longVersion.toStdString();
  EXPECT_TRUE(longVersion.contains(QStringLiteral(",build:"))) << longVersion.toStdString();
  EXPECT_TRUE(longVersion.contains(QStringLiteral(",date:"))) << longVersion.toStdString();
  EXPECT_FALSE(packageInfo.isEmpty());
  EXPECT_EQ(nonRelease, 374);
  EXPECT_EQ(stage, 3);
}

TEST_F(StartUpTest, EveryWindowCarriesTheShippedIcon) {
  QList<QSize> sizes;
  QImage shown;
  onOpen = [&] {
    // A widget without an icon of its own reports the application's, so a plain window shows what
    // every such window gets.
    QWidget window;
    const QIcon icon = window.windowIcon();
    sizes = icon.availableSizes();
    shown = icon.pixmap(512, 512).toImage();
  };
  EXPECT_EQ(Run(), 0);
  // One size of 512 x 512 means that the picture fetched above is the shipped one, not a scaled
  // copy.
  EXPECT_EQ(sizes, QList<QSize>{QSize(512, 512)});
  // QImage counts pictures of different formats as unequal, hence the conversion before the
  // comparison.
  EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied), AppResources::PicIcon());
}

TEST_F(StartUpTest, QtsOwnDialogsSpeakTheLanguageOfTheProgramsTexts) {
  // Stays empty when the dialog has no button box or no Cancel button, so the last check fails in
  // that case as well.
  QString cancel;
  onOpen = [&] {
    // Qt's own dialog, not the desktop's, so that the text is Qt's.
    QColorDialog dialog;
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    const QDialogButtonBox* buttons = dialog.findChild<QDialogButtonBox*>();
    if (buttons && buttons->button(QDialogButtonBox::Cancel)) cancel = buttons->button(QDialogButtonBox::Cancel)->text();
  };
  EXPECT_EQ(Run(), 0);
  // The expected word below is Japanese, so the test stops here if the program's texts are in
  // another language.
  ASSERT_EQ(MC::LANG(), QStringLiteral("ja"));
  EXPECT_EQ(cancel, QStringLiteral("キャンセル"));
}

TEST_F(StartUpTest, AFailingStepStopsTheSequenceWithStatusOne) {
  // This step lies before applicationMade, so the failure comes while there is no QApplication
  // yet, and none may exist afterwards.
  failAt = QStringLiteral("OrvelImgSaveFileTypes");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(steps.back(), failAt);
  EXPECT_FALSE(steps.contains(QStringLiteral("DefaultFileTypes")));
  EXPECT_FALSE(steps.contains(QStringLiteral("NewAppInstance")));
  EXPECT_EQ(opens, 0);
  EXPECT_EQ(QCoreApplication::instance(), nullptr);
  int errors = 0;
  // Counts the purposely thrown message at level 1003; exactly one means that the failure is
  // reported and not reported again further up.
  for (const auto& [level, text] : syslog.Entries())
    if (level == 1003 && text.contains(QStringLiteral("failed on purpose"))) ++errors;
  EXPECT_EQ(errors, 1);
}

TEST_F(StartUpTest, AFailingHandlerRegistrationLeavesTheRestUnregistered) {
  // Fails later than the test above: the application object and the menu bar exist by now, so the
  // run has to take them down again. The check of the last step also proves that this name was
  // reached.
  failAt = QStringLiteral("AddMenuHandler:ShowLog");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(steps.back(), failAt);
  EXPECT_EQ(opens, 0);
  EXPECT_EQ(App::Instance(), nullptr);
}

TEST_F(StartUpTest, TheRealStepsBindTheBuiltPluginTheCopyEngineAndTheSharedBar) {
  options.registrations = OrvelRegistrations();
  QStringList barAtOpen;
  QAction* quitAtOpen = nullptr;
  // Starts at -1, which is neither the 0 of an accepted drop nor the 1000 answered without a copy
  // engine.
  int dropResult = -1;
  bool dropArrived = false;
  onOpen = [&] {
    for (QAction* top : App::Instance()->MenuBar()->actions()) barAtOpen << top->objectName();
    quitAtOpen = MenuModel::Shared().Item(QStringLiteral("FileQuit"));
    // The copy engine is installed: a drop into a folder copies instead of answering 1000.
    TestSupport::ScopedTempDir from, into;
    const std::filesystem::path dropped = from.Path() / "dropped.txt";
    QFile file(QString::fromStdString(dropped.string()));
    if (file.open(QIODevice::WriteOnly)) file.write("x");
    file.close();
    // An answer of 0 says that the drop was accepted, not that the file has arrived. The wait that
    // follows keeps both temporary folders alive until the worker is done with them, as they
    // vanish at the end of this lambda.
    dropResult = OrvelFolderMng::NewOrvelFolder(into.Path())->MoveFInto({dropped});
    // Carried out on the engine's worker.
    dropArrived = TestSupport::PumpUntil([&] { return std::filesystem::exists(into.Path() / "dropped.txt"); });
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(dropResult, 0);
  EXPECT_TRUE(dropArrived);
  EXPECT_EQ(opens, 1);
  // A plug-in that cannot be loaded leaves one entry under this sender, so no entry shows that the
  // built one was loaded without complaint.
  EXPECT_TRUE(SyslogFrom(QStringLiteral("OrvelPluginHost")).empty());
  EXPECT_EQ(barAtOpen, QStringList({"UntitledMenu23", "UntitledMenu20", "View", "MMove", "PicMenu", "Option",
                                    "WindowMenu", "UntitledMenu1"}));
  EXPECT_NE(quitAtOpen, nullptr);
}

// The folder history is wired: a folder shown in a folder window heads the recent-folders menu,
// and quitting writes the history.
TEST_F(StartUpTest, AShownFolderHeadsTheRecentMenuAndQuittingSavesTheHistory) {
  options.registrations = OrvelRegistrations();
  TestSupport::ScopedTempDir tree;
  // The folder lies in a tree that outlives Run(), so it is still there while the quit writes the
  // history.
  const std::filesystem::path shown = tree.Path() / "shown";
  std::filesystem::create_directories(shown);
  std::vector<std::filesystem::path> recent;
  onOpen = [&] {
    // What the real Open does: the wiring (with the quit sequence) and the components' start-up.
    AppLifeCycle::Install({});
    // Follows Install, which puts the wiring in place that the components' start-up and the later
    // quit rely on.
    AppLifeCycle::InitOrvel();
    const auto viewer = FolderViewerMng::OpenNewFolderViewer(shown);
    ASSERT_TRUE(viewer);
    TestSupport::PumpFor(50);
    // The menu is filled on this call, so it must come after the folder has been shown and the
    // pending events have run.
    OrvelViewersMng::CreateRecentMenu();
    if (QMenu* menu = MenuModel::Shared().Submenu(QStringLiteral("ViewRecentFolder")))
      for (QAction* entry : menu->actions())
        if (auto* item = dynamic_cast<FileMenuItem*>(entry)) recent.push_back(item->Item());
    // Goes through the program's quit sequence, which writes the history; the hook's plain exit()
    // after it would not show that.
    App::RequestQuit();
  };
  Run();
  ASSERT_FALSE(recent.empty());
  EXPECT_EQ(recent.front(), shown);
  // Looks for the folder's path as raw bytes in the file, so the test does not depend on how the
  // rest of the file is laid out.
  QFile saved(QString::fromStdString((config.Path() / "com.vantelo.orvel5" / "ViewerHistory.pref").string()));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(saved.readAll().contains(QByteArray::fromStdString(shown.native())));
}

// The reports' commands and the memory window of a run with the debug tools are on in the menu
// bar of the started program, and the preferences reach the update check. With no report
// address set, a chosen report command says that nothing was sent.
TEST_F(StartUpTest, TheReportCommandsAndTheMemoryWindowAreOnAndSayThatNothingIsSent) {
  options.registrations = OrvelRegistrations();
  TestSupport::ScopedTempDir tree;
  // Holds one pair for each command, so a failure names the item that was missing, hidden or
  // disabled.
  std::vector<std::pair<QString, bool>> enabled;
  bool prefsReachTheCheck = false;
  std::vector<QString> told;
  onOpen = [&] {
    AppLifeCycle::Install({});
    AppLifeCycle::InitOrvel();
    // Set before the window opens and the items are enabled, since the memory window's item
    // belongs to runs with the debug tools. It is static state and is put back below, so that
    // later tests in this process do not inherit it.
    MPicMng::SetIsDebug(true);
    const auto viewer = FolderViewerMng::OpenNewFolderViewer(tree.Path());
    ASSERT_TRUE(viewer);
    MenuDispatch::EnableMenuItems();
    for (const char* name : {"AppleVerCheck", "HelpSendComment", "ShowMemWin"}) {
      QAction* item = MenuModel::Shared().Item(QString::fromLatin1(name));
      enabled.emplace_back(QString::fromLatin1(name), item && item->isVisible() && item->isEnabled());
    }
    prefsReachTheCheck = PrefsHooks::HasVersionCheck();
    // Catches the alerts instead of showing them, which would block the run waiting for a click.
    // It ends with this lambda, so the texts are copied into told first.
    TestSupport::ScopedDialogs dialogs;
    for (const char* name : {"AppleVerCheck", "HelpSendComment"}) {
      // The items are brought up to date again before each command, because the first one may have
      // changed the state and a disabled item is not triggered.
      MenuDispatch::EnableMenuItems();
      if (QAction* item = MenuModel::Shared().Item(QString::fromLatin1(name)); item && item->isEnabled()) item->trigger();
    }
    for (const AlertRequest& alert : dialogs->alerts) told.push_back(alert.explanation);
    MPicMng::SetIsDebug(false);
    App::RequestQuit();
  };
  Run();
  EXPECT_EQ(enabled, (std::vector<std::pair<QString, bool>>{
                         {"AppleVerCheck", true}, {"HelpSendComment", true}, {"ShowMemWin", true}}));
  EXPECT_TRUE(prefsReachTheCheck);
  // Two commands were triggered, so two alerts are due; ShowMemWin is checked for being enabled
  // but is not chosen.
  ASSERT_EQ(told.size(), 2u);
  for (const QString& text : told) EXPECT_EQ(text, MC::Msg_Report_NoAddressDet());
}

// A JPEG whose XMP packet declares a namespace libexiv2 does not know, so that a read of it
// registers the namespace in the library.
QByteArray JpegWithXmpNamespace(const char* ns) {
  // Saves a small real picture and inserts one APP1 segment holding the packet. The namespace goes
  // into an XML attribute as it stands, so it must not contain quotes, ampersands or angle
  // brackets.
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  QImage(16, 16, QImage::Format_RGB32).save(&buffer, "JPEG");
  const QByteArray packet = QByteArrayLiteral("<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                                              "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf="
                                              "\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                                              "<rdf:Description rdf:about=\"\" xmlns:walk=\"") +
                            ns +
                            QByteArrayLiteral("\" walk:Scene=\"garden\"/></rdf:RDF></x:xmpmeta>"
                                              "<?xpacket end=\"w\"?>");
  // The 29 bytes are the 28 characters of the identifier and its closing zero, which belongs to
  // the header; without the explicit length the zero would be dropped.
  const QByteArray payload = QByteArray("http://ns.adobe.com/xap/1.0/", 29) + packet;
  QByteArray segment("\xFF\xE1", 2);
  // The length field is big-endian and counts its own two bytes but not the marker: a payload of
  // 400 bytes gives 402, written as 0x01 0x92. Two bytes hold at most 65535, so the payload may
  // not exceed 65533.
  segment.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xFF)).append(payload);
  return jpeg.insert(2, segment);  // right after the start-of-image marker
}

// The run's end frees what the run made that would outlive it: an update check still waiting
// for its answer at the quit goes, and the network manager with it while the application object
// is still whole (Qt's HTTP thread, stopped later, leaves its requests unfreed); the XMP
// namespaces that reading a photo registered in libexiv2 are released.
TEST_F(StartUpTest, TheRunsEndFreesAWaitingUpdateCheckAndTheNamespacesThatReadsRegistered) {
  constexpr const char* kNamespace = "http://ns.example.org/walk/1.0/";
  const std::filesystem::path photo = data.Path() / "walk.jpg";
  {
    // The inner block closes the file, and so writes out its contents, before the run reads it.
    QFile file(QString::fromStdString(photo.native()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(JpegWithXmpNamespace(kNamespace));
  }
  // A service that takes the request and never answers it.
  QTcpServer service;
  // Weak, so that the test itself does not keep the check alive and hide a leak.
  std::weak_ptr<AppVerChecker> check;
  // Turns null by itself when the manager is deleted, which is what the test looks for after the
  // run.
  QPointer<QNetworkAccessManager> manager;
  bool managerWentWithTheApplicationWhole = false;
  onOpen = [&] {
    ASSERT_TRUE(ImageMetadata::Read(photo));
    ASSERT_EQ(Exiv2::XmpProperties::prefix(kNamespace), "walk") << "the read registers the photo's namespace";
    // Has to come before the preference is set: the system picks a free port here, and the address
    // below is made from it.
    ASSERT_TRUE(service.listen(QHostAddress::LocalHost));
    AppPref::InitAppPref();
    AppPref::AppPref_SetPref(ServiceEndpoints::BaseUrlKey(), QStringLiteral("http://127.0.0.1:%1").arg(service.serverPort()));
    check = VerCheckMng::CheckNow(false, true);
    manager = ServiceEndpoints::Network();
    // Notes whether the application object still exists at the moment the manager is destroyed; a
    // look after Run() could not tell the order of the two.
    QObject::connect(manager.data(), &QObject::destroyed,
                     [&] { managerWentWithTheApplicationWhole = QCoreApplication::instance() != nullptr; });
    // Waits until the connection has reached the service, so that the quit meets a request really
    // under way and not one still to be sent.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return service.hasPendingConnections(); }, 10000));
    ASSERT_FALSE(check.expired()) << "the request in flight holds its check";
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(check.expired());
  EXPECT_TRUE(manager.isNull());
  EXPECT_TRUE(managerWentWithTheApplicationWhole);
  // An empty prefix is the library's answer for a namespace it does not know, so the registration
  // seen inside the run is gone.
  EXPECT_EQ(Exiv2::XmpProperties::prefix(kNamespace), "");
  AppPref::DiscardAppPref();
}

TEST_F(StartUpTest, AMissingPluginIsLoggedOnceAndStartUpGoesOn) {
  // A path that cannot exist, so loading fails on any machine. The run must still reach Open and
  // end with status 0.
  options.pluginPath = "/nonexistent/lib/orvel/libOrvelGCD.so";
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(opens, 1);
  const std::vector<QString> entries = SyslogFrom(QStringLiteral("OrvelPluginHost"));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].startsWith(QStringLiteral("[err] sender=OrvelPluginHost,msg=Cannot load plug-in: ")))
      << entries[0].toStdString();
}

// An icon's 16 x 16 picture.
QImage Small(const QIcon& icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }

using StartUpDeathTest = StartUpTest;

// GoogleTest runs suites whose names end in DeathTest before the others. The child's exit status
// tells what went wrong: 1 for a plug-in loaded during the run, 2 for one loaded before it, 3 for
// a hook that did not finish, 4 for pictures that differ, and 0 for success.
TEST_F(StartUpDeathTest, MenuBarsAndPlainFileIconsLoadNoImagePlugIn) {
  // A process of its own, where nothing has loaded a plug-in before the start.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In the threadsafe style the child runs the test again from its beginning, SetUp included, so
  // it makes its own folder and file before it reaches the statement below.
  const std::filesystem::path file = data.Path() / "notes.txt";
  std::ofstream(file) << "text";
  EXPECT_EXIT(
      {
        if (!TestSupport::LoadedImagePlugIns().empty()) {
          // Leaves at once, without destructors or exit handlers, so that nothing at the end of
          // the process can change the status.
          std::_Exit(2);
        }
        int status = 3;
        onOpen = [&] {
          // A window's menu bar with its overflow arrow, and the icons a file, a folder and the
          // home folder get without an icon theme.
          QMainWindow window;
          const auto* overflow = window.menuBar()->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
          const QFileIconProvider icons;
          const QIcon fileIcon = icons.icon(QFileInfo(QFile::decodeName(file.c_str())));
          const QIcon folderIcon = icons.icon(QFileInfo(QFile::decodeName(data.Path().c_str())));
          const QIcon homeIcon = icons.icon(QFileInfo(QDir::homePath()));
          // Checked before the reference pictures are read, so that whatever reading them may load
          // is not blamed on the start-up.
          if (!TestSupport::LoadedImagePlugIns().empty()) {
            status = 1;
            return;
          }
          // The same pictures as Qt's own icons.
          const QString qtPictures = QStringLiteral(":/qt-project.org/styles/commonstyle/images/");
          QIcon arrow;
          for (const char* size : {"8", "16", "32"})
            arrow.addFile(qtPictures + QStringLiteral("toolbar-ext-h-%1.png").arg(QLatin1String(size)));
          // The null check comes first because the button is looked up by name and may not be
          // found. The home folder is expected to have the plain folder's picture.
          const bool same = overflow && Small(overflow->icon()) == Small(arrow) &&
                            Small(fileIcon) == Small(QIcon(qtPictures + QStringLiteral("file-16.png"))) &&
                            Small(folderIcon) == Small(QIcon(qtPictures + QStringLiteral("dirclosed-16.png"))) &&
                            Small(homeIcon) == Small(folderIcon);
          status = same ? 0 : 4;
        };
        Run();
        std::_Exit(status);
      },
      testing::ExitedWithCode(0), "");
}

// The allocator's arenas, the main one included, as it lists them.
int Arenas() {
  // Has the allocator write its XML listing into memory and counts the heap entries: a listing
  // with heaps 0 and 1 gives 2. Returns -1 if the stream cannot be opened, which the caller's
  // lower bound of 1 turns into a failure.
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  if (!out) return -1;
  malloc_info(0, out);
  // The buffer and its size are sure to be complete only after the close. The buffer then belongs
  // to the caller, so it is copied and freed.
  std::fclose(out);
  const std::string listing(text, size);
  std::free(text);
  int count = 0;
  for (size_t at = listing.find("<heap nr="); at != std::string::npos; at = listing.find("<heap nr=", at + 1)) ++count;
  return count;
}

TEST_F(StartUpDeathTest, ManyWorkersMakingPicturesAtOnceShareAFewAllocatorArenas) {
  // A process of its own: arenas made before stay for good.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int arenas = -1;
        onOpen = [&] {
          // As many workers as the preview loader and the thumbnail plug-in run, each holding a
          // picture while all the others hold theirs.
          constexpr int kWorkers = 16;
          // Counts down once for each worker after its picture is filled; done then holds them all
          // until the arenas have been counted. Without this, an early worker could finish and
          // leave its arena to a later one, and the count would come out too low.
          std::latch holding(kWorkers);
          std::latch done(1);
          std::vector<std::thread> workers;
          for (int i = 0; i < kWorkers; ++i)
            workers.emplace_back([&] {
              // Each picture takes 512 x 512 x 4 bytes, which is 1 MiB, and stays allocated until
              // its worker is released.
              QImage picture(512, 512, QImage::Format_ARGB32_Premultiplied);
              picture.fill(Qt::gray);
              holding.count_down();
              done.wait();
            });
          holding.wait();
          arenas = Arenas();
          // Must come before the joins, since the workers wait for it. The joins in turn must come
          // before the latches and the threads go out of scope.
          done.count_down();
          for (std::thread& worker : workers) worker.join();
        };
        Run();
        std::_Exit(arenas >= 1 && arenas <= MemoryUtil::kArenas ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Uses no fixture, so no run has made an application. The expected path is worked out from the
// running executable: a program in /opt/x/bin gives /opt/x/lib/orvel/libOrvelGCD.so. The path is
// tidied as text, so the file need not exist for this comparison.
TEST(StartUpPluginPathTest, ThePluginIsFoundNextToTheProgramBeforeTheApplicationExists) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(OrvelPluginHost::DefaultPluginPath(),
            (executable.parent_path() / ".." / "lib" / "orvel" / "libOrvelGCD.so").lexically_normal());
}

// Every library that lower code must reach registers at start-up: a library added to the build
// without its line in the entry's table fails here.
TEST(StartUpRegistrationsTest, TheEntryRegistersEveryLibraryInTheOrderOfBuilding) {
  // Compares names and order without calling any of the functions, so an entry added, removed or
  // moved in the table has to be changed here too.
  QStringList names;
  for (const StartUp::Registration& registration : OrvelRegistrations()) names.append(registration.name);
  EXPECT_EQ(names, QStringList({
                       "OrvelFile::RegisterClass",
                       "OrvelFolder::RegisterClass",
                       "OrvelDesktopFolder::RegisterClass",
                       "OrvelPickUpFolder::RegisterClass",
                       "OrvelTrashFolder::RegisterClass",
                       "OrvelComputerFolder::RegisterClass",
                       "FileTypeMng::InstallImageFileTest",
                       "FileOpsRegistration::Register",
                       "ViewerRegistration::Register",
                       "PanelsRegistration::Register",
                       "BrowserRegistration::Register",
                       "AppRegistration::Register",
                       "PicViewRegistration::Register",
                       "CoreImageRegistration::Register",
                       "PicEditRegistration::Register",
                       "SearchRegistration::Register",
                       "RenamerRegistration::Register",
                       "SlideshowRegistration::Register",
                       "ExportRegistration::Register",
                       "FileInfoRegistration::Register",
                       "PrefsRegistration::Register",
                       "OrvelSystemReport::Register",
                       "SandboxRegistration::Register",
                   }));
}

}  // namespace
