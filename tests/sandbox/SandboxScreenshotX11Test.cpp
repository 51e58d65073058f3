// Writes docs/screens/sandbox-launcher.png into $ORVEL_SCREENSHOT_DIR. Run by hand, under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb ORVEL_SCREENSHOT_DIR=docs/screens
//   build/tests/sandbox/orvel_tests_sandbox --gtest_also_run_disabled_tests --gtest_filter='SandboxX11.*Launcher*'
#include "sandbox/SandboxRegistration.h"
#include "sandbox/WinDebugSandBox.h"

#include "support/TestSupport.h"
#include "widgets/WindowOrder.h"

#include <QDir>
#include <QPointer>
#include <QWindow>

#include <gtest/gtest.h>

namespace sandbox_screenshot_test {

// Installs the sandbox services over a temporary config folder, brings the launcher window to the
// front, waits until its native window is exposed and saves a grab of it as a PNG. Without the
// target variable it stops before any of that.
TEST(SandboxX11, DISABLED_Launcher) {
  const QString target = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  ASSERT_FALSE(target.isEmpty());
  TestSupport::ScopedTempDir config{"XDG_CONFIG_HOME"};
  const ServiceScope sandbox = SandboxRegistration::Install();
  QPointer<WinDebugSandBox> launcher = WinDebugSandBox::Instance();
  // Declared after the services' scope, so the window goes first. The QPointer is null if the
  // window was already deleted, which prevents a second delete.
  TestSupport::OnExit close([launcher] {
    if (launcher) delete launcher.data();
  });
  WindowOrder::ShowInFront(launcher);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return launcher->windowHandle() && launcher->windowHandle()->isExposed(); }));
  TestSupport::PumpFor(300);
  ASSERT_TRUE(launcher->grab().save(QDir(target).filePath(QStringLiteral("sandbox-launcher.png")), "PNG"));
}

}  // namespace sandbox_screenshot_test
