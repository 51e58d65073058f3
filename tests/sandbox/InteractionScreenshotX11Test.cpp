// Pictures of the balloon and history search windows under a real X server (Xvfb, no window
// manager), each with the window of its own that it opens: the balloon beside "ShowBallon", the
// result popup under TFQuery. Run by hand, from the source folder (or with ORVEL_SCREENSHOT_DIR):
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb build/tests/sandbox/orvel_tests_sandbox
//     --gtest_also_run_disabled_tests --gtest_filter='SandboxX11.*Interaction*'
#include "sandbox/WinDebugSandBox_BallonWindow.h"
#include "sandbox/WinDebugSandBox_HisSearch.h"

#include "osbridge/PictureFixtures.h"
#include "core/AppPref.h"
#include "files/SpFolders.h"
#include "search/HistorySearch.h"
#include "search/WinSearchResultList.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "widgets/BallonViewer.h"
#include "widgets/ProgressWheel.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

// Named, so that its helpers keep to themselves in the unity build.
namespace interaction_screenshot_test {

namespace fs = std::filesystem;
using TestSupport::PumpFor;
using TestSupport::PumpUntil;

QString ShotPath(const char* name) {
  QString folder = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  if (folder.isEmpty()) folder = QStringLiteral("docs/screens");
  return folder + QLatin1Char('/') + QString::fromLatin1(name);
}

// The screen's pixels under the two windows' frames together, with a margin.
bool SaveShot(const QWidget& first, const QWidget& second, const char* name) {
  const QRect area = first.frameGeometry().united(second.frameGeometry()).adjusted(-16, -16, 16, 16);
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  return !shot.isNull() && shot.save(ShotPath(name));
}

bool Exposed(const QWidget& window) { return window.windowHandle() && window.windowHandle()->isExposed(); }

TEST(SandboxX11, DISABLED_InteractionScreenshotBalloon) {
  TestSupport::ScopedTempDir tree;
  const fs::path folder = tree.Path() / "Harbour";
  fs::create_directories(folder);
  PictureFixtures::Write(folder / "quadrants.png", PictureFixtures::Quadrants(320, 240), "PNG");
  TestSupport::ScopedDialogs dialogs;
  dialogs->folderAnswers = {folder};

  QPointer<WinDebugSandBox_BallonWindow> window = WinDebugSandBox_BallonWindow::Instance();
  TestSupport::OnExit close([window] {
    if (window && window->Viewer) window->Viewer->close();
    delete window.data();
  });
  window->move(240, 300);
  window->show();
  ASSERT_TRUE(PumpUntil([&] { return Exposed(*window); }));
  window->Control<QPushButton>("PBSel")->click();
  ASSERT_TRUE(window->Viewer);
  BallonViewer& balloon = *window->Viewer;
  ASSERT_TRUE(PumpUntil([&] { return Exposed(balloon) && !balloon.PWWait()->isVisible(); }, 10000));
  PumpFor(300);  // the shape mask and the last repaint
  EXPECT_TRUE(SaveShot(*window, balloon, "sandbox-balloon.png"));
}

TEST(SandboxX11, DISABLED_InteractionScreenshotHisSearch) {
  TestSupport::ScopedTempDir config("XDG_CONFIG_HOME");
  TestSupport::ScopedTempDir tree;
  SpFolders::DiscardCaches();
  HistorySearch::ResetForTest();
  TestSupport::OnExit reset([] {
    HistorySearch::ResetForTest();
    AppPref::DiscardAppPref();
    SpFolders::DiscardCaches();
  });
  const fs::path folder = tree.Path() / "Orchard";
  fs::create_directories(folder);
  for (const char* name : {"apple1.png", "apple2.png", "banana.png"})
    PictureFixtures::Write(folder / name, PictureFixtures::Quadrants(64, 48), "PNG");
  fs::create_directories(tree.Path() / "applesauce");
  HistorySearch::Add(tree.Path() / "applesauce");
  TestSupport::ScopedDialogs dialogs;
  dialogs->folderAnswers = {folder};

  QPointer<WinDebugSandBox_HisSearch> window = WinDebugSandBox_HisSearch::Instance();
  TestSupport::OnExit close([window] { delete window.data(); });
  window->move(200, 200);
  window->show();
  ASSERT_TRUE(PumpUntil([&] { return Exposed(*window); }));
  window->activateWindow();
  ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == window; }));
  window->Control<QPushButton>("PushButton1")->click();
  window->TFQuery()->setFocus();
  QTest::keyClicks(window->TFQuery(), QStringLiteral("apple"));
  ASSERT_TRUE(window->SearchWin);
  WinSearchResultList& popup = *window->SearchWin;
  ASSERT_TRUE(PumpUntil([&] { return Exposed(popup); }));
  PumpFor(300);
  EXPECT_EQ(QApplication::activeWindow(), window.data());
  EXPECT_FALSE(popup.IsClosed());
  EXPECT_TRUE(SaveShot(*window, popup, "sandbox-hissearch.png"));
}

}  // namespace interaction_screenshot_test
