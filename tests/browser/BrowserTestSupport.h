#pragma once
// Shared by the folder window and side bar tests. The folder window tests' set-up: the viewer tests' private home, data and settings
// folders, a fixture theme for the toolbar and the panel, the folder window as the viewers'
// window, scripted keys, and everything put back after each test.
#include "viewer/ViewerTestSupport.h"

#include "ThemeFixture.h"

#include "browser/BrowserRegistration.h"
#include "browser/FolderViewerMngSettings.h"
#include "browser/FolderWindowSidebar.h"
#include "browser/FolderWindowStrip.h"
#include "browser/FolderWindowTabs.h"
#include "browser/WinTabFolderView.h"

#include "core/InputState.h"
#include "support/TestSupport.h"
#include "tasks/TaskMng.h"
#include "widgets/BallonViewer.h"
#include "files/FileTypeMng.h"
#include "files/OFList.h"
#include "files/OrvelFolderMng.h"
#include "files/OrvelViewersMng.h"
#include "files/SpFolders.h"
#include "support/FakeViewerServices.h"

#include <QColor>
#include <QFile>
#include <QImage>

#include <filesystem>
#include <memory>
#include <vector>

namespace BrowserTest {

namespace fs = std::filesystem;

// The fixture styles.
inline const QColor kToolText(0x12, 0x34, 0x56);
inline const QColor kPanelFill(0x20, 0x40, 0x60);
inline const char* const kToolFont = "Orvel Fixture Sans";
inline constexpr int kToolTextSize = 13;

// Runs the event loop until the balloons' loader and the application's background manager are
// idle, so that no preview load of a test outlives its folders or the process.
inline void AwaitBackgroundWork() {
  for (const std::shared_ptr<TaskMng>& manager : {BallonViewer::Background(), TaskMng::BackGround()})
    if (manager) TestSupport::PumpUntil([&] { return !manager->IsRunning(); });
}

inline QString StyleColor(const QColor& c) { return QStringLiteral("[&c%1]").arg(c.name().mid(1).toUpper()); }

// The folder window of these tests: a test may watch its status passes and full redraws, each
// hook running before the window's own step.
class WatchedFolderWindow : public WinTabFolderView {
 public:
  std::function<void()> onPass;
  std::function<void()> onFullRedraw;
  void Event_ViewerStatusChanged(const std::shared_ptr<ViewerWindowStatus>& status) override {
    if (onPass) onPass();
    WinTabFolderView::Event_ViewerStatusChanged(status);
  }

 protected:
  void Event_ViewerRedrawReqired(const std::shared_ptr<ViewerWindowStatus>& status) override {
    if (onFullRedraw) onFullRedraw();
    WinTabFolderView::Event_ViewerRedrawReqired(status);
  }
};

// Base: ViewerTest::ViewerFixture or a fixture derived from it (the menu tests' one).
template <class Base>
class BrowserFixtureOn : public Base {
 protected:
  // The viewer fixture's members, named here so that the helpers below reach them plainly.
  using Base::MakeFolder;
  using Base::home_;
  using Base::log_;
  BrowserFixtureOn() {
    SpFolders::DiscardCaches();
    FileTypeMng::InstallImageFileTest();
    FolderViewerMng::SetHomeFolder(home_.Path());
    EXPECT_TRUE(themes_.Apply(QStringLiteral("default"),
                              {QStringLiteral("app.folderView.tool.*textColor=") + StyleColor(kToolText),
                               QStringLiteral("app.folderView.tool.*textFont=[%1]").arg(QLatin1String(kToolFont)),
                               QStringLiteral("app.folderView.tool.*textSize=[%1]").arg(kToolTextSize),
                               QStringLiteral("app.folderView.panel.*fillColor=") + StyleColor(kPanelFill)}));
    InputState::Install(keys_);
    BrowserRegistration::Register();
    // The registration's windows, made watchable.
    auto windows = std::make_shared<TestSupport::FakeFolderWindows>();
    windows->newWindow = [] { return new WatchedFolderWindow(); };
    watchedWindows_ = FolderWindowsService::Install(windows);
  }
  ~BrowserFixtureOn() override {
    AwaitBackgroundWork();
    ViewerTest::CloseAllViewers();
    FolderViewerMng::TerminateFolderViewerMng();
    FileInfoService::FInfoViewer_SetTarget(nullptr);
    InputState::Install(nullptr);
    SpFolders::DiscardCaches();
    FolderViewerMng::SetHomeFolder(SpFolders::HomeFolder());
  }
  // The folder windows the registration installs go when the test ends.
  ServiceScope windowsBefore_ = FolderWindowsService::Install(FolderWindowsService::Get());
  ServiceScope watchedWindows_;


  static std::shared_ptr<OrvelFolder> FolderOf(const fs::path& path) {
    return OrvelFolderMng::NewOrvelFolderForMainView(path);
  }
  // A viewer showing the folder in its window, brought up to date.
  static std::shared_ptr<ViewerInterface> OpenViewer(const fs::path& folder) {
    auto viewer = ViewerInterface::Create();
    viewer->Open(FolderOf(folder));
    viewer->Redraw(true);
    return viewer;
  }
  // A folder of count empty files named 01.txt, 02.txt, ...
  fs::path MakeNumberedFolder(const char* name, int count) {
    const fs::path folder = MakeFolder(name);
    for (int i = 1; i <= count; ++i)
      QFile(QFile::decodeName((folder / QStringLiteral("%1.txt").arg(i, 2, 10, QLatin1Char('0')).toStdString()).c_str()))
          .open(QIODevice::WriteOnly);
    return folder;
  }
  static WinTabFolderView* WindowOf(const std::shared_ptr<ViewerInterface>& viewer) {
    return dynamic_cast<WinTabFolderView*>(viewer->ViewerWindow());
  }
  static WatchedFolderWindow& Watched(WinTabFolderView* window) { return dynamic_cast<WatchedFolderWindow&>(*window); }
  static int64_t HistoryLength(ViewerInterface& viewer) {
    return static_cast<int64_t>(viewer.Status()->StatusTable()->CrStack()->GetStatusArr().size());
  }
  // Writes a small picture of the format ("JPEG", "PNG", ...) at path.
  static fs::path WritePicture(const fs::path& path, const char* format) {
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    EXPECT_TRUE(picture.save(QFile::decodeName(path.c_str()), format));
    return path;
  }
  // A one-pixel GIF (Qt reads GIF but does not write it).
  static fs::path WriteGif(const fs::path& path) {
    QFile file(QFile::decodeName(path.c_str()));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(TestSupport::Hex("47 49 46 38 39 61 01 00 01 00 80 00 00 ff ff ff 00 00 00 21 f9 04 01 00 00 00 00"
                                "2c 00 00 00 00 01 00 01 00 00 02 02 44 01 00 3b"));
    return path;
  }

  ThemeTest::Themes themes_;
  std::shared_ptr<FakeInputState> keys_ = std::make_shared<FakeInputState>();
};

using BrowserFixture = BrowserFixtureOn<ViewerTest::ViewerFixture>;

}  // namespace BrowserTest
