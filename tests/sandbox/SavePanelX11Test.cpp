// By-hand screenshot of the save dialog that the save panel test window opens, with its picture
// options below the dialog's own controls. Run under Xvfb with QT_QPA_PLATFORM=xcb and
// ORVEL_SCREENSHOT_DIR=docs/screens:
//   build/tests/sandbox/orvel_tests_sandbox --gtest_also_run_disabled_tests --gtest_filter='SandboxX11.*SavePanel*'
#include "sandbox/WinDebugSandBox_SavePanel.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(SandboxX11, DISABLED_ScreenshotOfTheSavePanelDialog) {
  const QString target = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  ASSERT_FALSE(target.isEmpty());
  TestSupport::ScopedTempDir home("HOME");
  // The dialog starts in the current folder: a home of the test's own, not the build's.
  for (const char* folder : {"Desktop", "Documents", "Pictures"}) std::filesystem::create_directories(home.Path() / folder);
  const QString before = QDir::currentPath();
  QDir::setCurrent(QFile::decodeName(home.Path().c_str()));
  TestSupport::OnExit back([before] { QDir::setCurrent(before); });
  QPointer<WinDebugSandBox_SavePanel> window = WinDebugSandBox_SavePanel::Instance();
  TestSupport::OnExit close([window] { delete window.data(); });
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  window->Control<QLineEdit>("TFName")->setText(QStringLiteral("photo.tiff"));
  bool saved = false;
  auto* timer = new QTimer(window);
  timer->setInterval(50);
  QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    timer->stop();
    QTest::qWait(300);
    saved = dialog->grab().save(QDir(target).filePath(QStringLiteral("sandbox-save-panel.png")), "PNG");
    dialog->reject();
    // The "Canceled" message that follows.
    QTimer::singleShot(300, [] {
      if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
  });
  timer->start();
  window->Control<QPushButton>("BOpenSavePanel")->click();
  EXPECT_TRUE(saved);
}

}  // namespace
