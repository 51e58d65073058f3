// Runs under Xvfb (the app_x11 test): the real program and real windows.
#include "app/WinAboutOrvel.h"
#include "app/WinOrvelOpeningOption.h"
#include "core/PrefMng.h"
#include "support/TestSupport.h"
#include "viewer/FolderViewerMng.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <filesystem>
#include <QProcess>
#include <QTest>

namespace {

// The favourites file in the settings folder, which appears once start-up has finished with its
// first window painted.
bool HasFavourites(const std::filesystem::path& settings) {
  std::error_code none;
  for (const auto& entry : std::filesystem::directory_iterator(settings, none))
    if (entry.path().extension() == ".pickup") return true;
  return false;
}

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
  ASSERT_TRUE(TestSupport::PumpUntil([&settings] { return HasFavourites(settings); }, 60000));
  EXPECT_FALSE(std::filesystem::exists(settings / "orvel5.pref"));
  orvel.terminate();
  ASSERT_TRUE(orvel.waitForFinished(60000));
  EXPECT_EQ(orvel.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(orvel.exitCode(), 0);
  EXPECT_TRUE(std::filesystem::exists(settings / "orvel5.pref"));
}

// The display goes away under the running program (a log-out without the session's word, a
// remote display lost, the X server restarted): Qt ends the process then. It ends with a status,
// not by a signal, and its settings hold the folder window it showed, as a quit saves them.
TEST(AppStartX11, TheDisplayGoingAwayEndsTheProgramWithItsSettingsSaved) {
  TestSupport::ScopedTempDir config("XDG_CONFIG_HOME");
  TestSupport::ScopedTempDir data("XDG_DATA_HOME");
  TestSupport::ScopedTempDir cache("XDG_CACHE_HOME");
  TestSupport::ScopedTempDir runtime("XDG_RUNTIME_DIR");
  TestSupport::ScopedTempDir home("HOME");
  const std::filesystem::path album = home.Path() / "display-gone-album";
  ASSERT_TRUE(std::filesystem::create_directory(album));
  QImage picture(37, 23, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  const QString photo = QString::fromStdString((album / "photo.png").string());
  ASSERT_TRUE(picture.save(photo, "PNG"));

  // A display of the test's own, on the first free number, which the server writes once it takes
  // connections.
  QProcess server;
  server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                        QStringLiteral("1024x768x24")});
  ASSERT_TRUE(server.waitForStarted());
  TestSupport::OnExit stopServer([&server] {
    server.kill();
    server.waitForFinished(60000);
  });
  QByteArray display;
  ASSERT_TRUE(TestSupport::PumpUntil(
      [&] {
        display += server.readAllStandardOutput();
        return display.endsWith('\n');
      },
      60000));

  QProcess orvel;
  QProcessEnvironment environment = TestSupport::ProgramEnvironment();
  environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display.trimmed()));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QStringLiteral("ORVEL_SHOWN_MARK"), QStringLiteral("1"));
  orvel.setProcessEnvironment(environment);
  orvel.start(QStringLiteral(ORVEL_EXECUTABLE_PATH), {QString::fromStdString(album.string()), photo});
  ASSERT_TRUE(orvel.waitForStarted());
  TestSupport::OnExit stopOrvel([&orvel] {
    orvel.kill();
    orvel.waitForFinished(60000);
  });
  // The viewer has shown the picture, and start-up has finished.
  const std::filesystem::path settings = config.Path() / "com.vantelo.orvel5";
  QByteArray written;
  ASSERT_TRUE(TestSupport::PumpUntil(
      [&] {
        written += orvel.readAllStandardError();
        return written.contains("picture shown 37x23") && HasFavourites(settings);
      },
      60000))
      << written.constData();

  server.kill();
  ASSERT_TRUE(orvel.waitForFinished(60000));
  written += orvel.readAllStandardError();
  EXPECT_EQ(orvel.exitStatus(), QProcess::NormalExit) << written.constData();
  EXPECT_NE(orvel.exitCode(), 0);
  // Whole: it reads back, with the folder window in it.
  PrefMng saved;
  ASSERT_FALSE(saved.InitWithFolderItem(settings / "orvel5.pref"));
  const std::shared_ptr<Dictionary> windows =
      saved.GetPref(FolderViewerMng::ViewerMng_PrefDirKey() + QStringLiteral("SavedViewers")).ToDictionary();
  ASSERT_TRUE(windows);
  ASSERT_EQ(windows->Count(), 1);
  EXPECT_TRUE(windows->ValueAt(0).ToString().contains(QStringLiteral("display-gone-album")))
      << windows->ValueAt(0).ToString().toStdString();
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
