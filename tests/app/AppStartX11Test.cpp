// Runs under Xvfb (the app_x11 test): the real program and real windows.
#include "app/WinAboutOrvel.h"
#include "app/WinOrvelOpeningOption.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <filesystem>
#include <QProcess>
#include <QTest>

namespace {

TEST(AppStartX11, TheProgramRunsUntilSigtermThenSavesAndExitsZero) {
  TestSupport::ScopedTempDir config("XDG_CONFIG_HOME");
  TestSupport::ScopedTempDir data("XDG_DATA_HOME");
  TestSupport::ScopedTempDir cache("XDG_CACHE_HOME");
  TestSupport::ScopedTempDir home("HOME");
  QProcess orvel;
  orvel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  orvel.setProcessEnvironment(TestSupport::ProgramEnvironment());
  orvel.start(QStringLiteral(ORVEL_EXECUTABLE_PATH), {});
  ASSERT_TRUE(orvel.waitForStarted());
  // The favourites file appears once start-up has finished (the first window is open), after
  // the quit signals are caught: the signal is read then, so the quit saves. A first start
  // writes its preference file at that save.
  const std::filesystem::path settings = config.Path() / "com.vantelo.orvel5";
  const auto favourites = [&settings] {
    std::error_code none;
    for (const auto& entry : std::filesystem::directory_iterator(settings, none))
      if (entry.path().extension() == ".pickup") return true;
    return false;
  };
  ASSERT_TRUE(TestSupport::PumpUntil(favourites, 60000));
  EXPECT_FALSE(std::filesystem::exists(settings / "orvel5.pref"));
  orvel.terminate();
  ASSERT_TRUE(orvel.waitForFinished(60000));
  EXPECT_EQ(orvel.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(orvel.exitCode(), 0);
  EXPECT_TRUE(std::filesystem::exists(settings / "orvel5.pref"));
}

// Writes the screenshots of docs/screens into $ORVEL_SCREENSHOT_DIR. Run by hand, under Xvfb
// with QT_QPA_PLATFORM=xcb and ORVEL_SCREENSHOT_DIR=docs/screens:
//   build/tests/app/orvel_tests_app --gtest_also_run_disabled_tests --gtest_filter=*Screenshots*
class ScreenshotsX11 : public testing::Test {
 protected:
  static void Save(QWidget* window, const char* name) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(200);
    const QString folder = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_TRUE(window->grab().save(QDir(folder).filePath(QString::fromLatin1(name)), "PNG"));
  }
};

TEST_F(ScreenshotsX11, DISABLED_StartupOptions) {
  WinOrvelOpeningOption window;
  window.show();
  Save(&window, "startup-options.png");
}

TEST_F(ScreenshotsX11, DISABLED_AboutWindow) {
  WinAboutOrvel* greeting = WinAboutOrvel::Instance();
  greeting->ShowWithVerInfo(509);
  Save(greeting, "about-greeting.png");
  greeting->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  WinAboutOrvel* about = WinAboutOrvel::Instance();
  about->ShowAsNormalAbout();
  Save(about, "about-box.png");
  about->close();
}

}  // namespace
