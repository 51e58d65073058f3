// Writes docs/screens/sandbox-uichecker.png: the stall checker on a real display after the main
// thread was blocked for a second, the stall's closing column drawn red near the chart's right end. Real time, so it
// is run by hand under Xvfb (into $ORVEL_SCREENSHOT_DIR, else docs/screens of the working folder):
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb build/tests/sandbox/orvel_tests_sandbox
//     --gtest_also_run_disabled_tests --gtest_filter='SandboxX11.*UIChecker*'
#include "sandbox/WinDebugSandBox_CheckUIBlocking.h"

#include "core/UIBlockingRecorder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

TEST(SandboxX11, DISABLED_UICheckerAfterAStall) {
  QString target = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  if (target.isEmpty()) target = QStringLiteral("docs/screens");
  ASSERT_TRUE(QDir(target).exists()) << target.toStdString();
  WinDebugSandBox_CheckUIBlocking* window = WinDebugSandBox_CheckUIBlocking::Instance();
  TestSupport::OnExit close([window] { delete window; });
  window->show();
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
  window->Control<QPushButton>("PushButton1")->click();
  TestSupport::PumpFor(3000);
  // The stall starts half a period after a tick. The chart keeps one grey column per period the
  // stall took and colours the closing column by the rest, here about half a period: pink.
  int ticks = 0;
  QObject::connect(window->UIRec(), &UIBlockingRecorder::Action, window, [&] { ++ticks; });
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return ticks > 0; }));
  TestSupport::PumpFor(50);
  // The main thread does nothing else for a second: the recorder's ticks stay away meanwhile.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  TestSupport::PumpFor(1500);
  const std::vector<double>& rec = window->UIRec()->Rec();
  EXPECT_TRUE(std::find(rec.begin(), rec.end(), -1.0) != rec.end());  // the periods the stall took
  ASSERT_TRUE(window->grab().save(QDir(target).filePath(QStringLiteral("sandbox-uichecker.png")), "PNG"));
}

}  // namespace
