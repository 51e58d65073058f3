// Under a real X server (Xvfb): after "Set ClearColor" the native window is made again and shown,
// and the X server's picture of it still holds the window's circle and the canvas's. Writes the
// screenshot docs/screens/sandbox-nswindow.png into $ORVEL_SCREENSHOT_DIR when that is set. Run
// by hand with QT_QPA_PLATFORM=xcb:
//   build/tests/sandbox/orvel_tests_sandbox --gtest_also_run_disabled_tests --gtest_filter='SandboxX11.*NSWindow*'
#include "sandbox/WinDebugSandBox_NSWindow.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(SandboxX11, DISABLED_NSWindowDrawsItsCirclesAfterSetClearColor) {
  QPointer<WinDebugSandBox_NSWindow> window = WinDebugSandBox_NSWindow::Instance();
  TestSupport::OnExit close([&] { delete window.data(); });
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return window->CocoaWin() != nullptr; }));
  window->Control<QPushButton>("PushButton5")->click();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  TestSupport::PumpFor(300);

  // What the X server shows on the screen, not a fresh rendering of the widgets. With no
  // compositor the clear background shows black; the circles and the controls stay.
  const QPoint content = window->Content()->mapTo(window, QPoint(0, 0));
  const QRect frame = window->geometry();
  const QImage shown = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown.pixelColor(content + QPoint(60, 60)), QColor(153, 170, 255));
  EXPECT_EQ(shown.pixelColor(content + QPoint(61 + 60, 221 + 60)), QColor(255, 170, 153));

  const QString folder = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  if (!folder.isEmpty()) {
    EXPECT_TRUE(shown.save(QDir(folder).filePath("sandbox-nswindow.png"), "PNG"));
  }
}

}  // namespace
