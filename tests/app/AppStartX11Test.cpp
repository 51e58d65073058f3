// Runs under Xvfb (the app_x11 test): the real program and real windows.
#include "ProgramOnDisplay.h"

#include "app/WinAboutOrvel.h"
#include "app/WinOrvelOpeningOption.h"
#include "core/PrefMng.h"
#include "support/OwnDisplay.h"
#include "support/TestSupport.h"
#include "support/WindowManager.h"
#include "viewer/FolderViewerMng.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <filesystem>
#include <optional>
#include <vector>
#include <QProcess>
#include <QTest>

namespace {

using AppTest::HasFavourites;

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
// remote display lost, the X server restarted). It ends as a quit does, with status 0 (where Qt
// would end it with 1), and its settings hold the folder window it showed, as a quit saves them,
// at the place the user last moved it to: the next start shows it there.
TEST(AppStartX11, TheDisplayGoingAwayEndsTheProgramWithItsSettingsSavedAndItsWindowWhereItWas) {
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
  const std::filesystem::path settings = config.Path() / "com.vantelo.orvel5";
  const auto isFolderWindow = [](const QString& title) { return title == QStringLiteral("display-gone-album"); };

  QRect moved;
  {
    TestSupport::OwnDisplay display(QSize(1600, 1000));
    ASSERT_TRUE(display.IsUp());
    const TestSupport::WindowManager manager(display.Name(), display.Connection());
    AppTest::ProgramOnDisplay orvel(display, {QString::fromStdString(album.string()), photo});
    ASSERT_TRUE(orvel.Process().waitForStarted());
    // The viewer has shown the picture, and start-up has finished.
    ASSERT_TRUE(TestSupport::PumpUntil(
        [&] { return orvel.Errors().contains("picture shown 37x23") && AppTest::HasFavourites(settings); }, 60000))
        << orvel.Errors().constData();

    // The user moves the folder window, and the program has heard of it when the display goes.
    const std::vector<AppTest::Place> shown = AppTest::PlacesUntil(display, isFolderWindow, [] { return true; });
    ASSERT_FALSE(shown.empty());
    const std::optional<xcb_window_t> folder = display.ClientTitled(QStringLiteral("display-gone-album"));
    ASSERT_TRUE(folder);
    const uint32_t to[] = {301, 70};
    xcb_configure_window(display.Connection(), *folder, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, to);
    xcb_flush(display.Connection());
    ASSERT_TRUE(TestSupport::PumpUntil(
        [&] {
          const std::optional<AppTest::Place> now = display.ShownPlaceOf(*folder);
          if (now && now->window.topLeft() != shown.back().window.topLeft()) moved = now->window;
          return !moved.isNull();
        },
        60000));
    TestSupport::WindowManager::WaitForItsEventLoop(display.Connection());
    ASSERT_TRUE(display.Answers(*folder, 60000));

    display.Kill();
    ASSERT_TRUE(orvel.Process().waitForFinished(60000));
    EXPECT_EQ(orvel.Process().exitStatus(), QProcess::NormalExit) << orvel.Errors().constData();
    EXPECT_EQ(orvel.Process().exitCode(), 0);
  }
  // Whole: it reads back, with the folder window in it.
  {
    PrefMng saved;
    ASSERT_FALSE(saved.InitWithFolderItem(settings / "orvel5.pref"));
    const std::shared_ptr<Dictionary> windows =
        saved.GetPref(FolderViewerMng::ViewerMng_PrefDirKey() + QStringLiteral("SavedViewers")).ToDictionary();
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->Count(), 1);
    EXPECT_TRUE(windows->ValueAt(0).ToString().contains(QStringLiteral("display-gone-album")))
        << windows->ValueAt(0).ToString().toStdString();
  }

  // The favourites file comes back once the next start-up has finished.
  for (const auto& entry : std::filesystem::directory_iterator(settings))
    if (entry.path().extension() == ".pickup") std::filesystem::remove(entry.path());
  TestSupport::OwnDisplay display(QSize(1600, 1000));
  ASSERT_TRUE(display.IsUp());
  const TestSupport::WindowManager manager(display.Name(), display.Connection());
  AppTest::ProgramOnDisplay orvel(display, {});
  const std::vector<AppTest::Place> back =
      AppTest::PlacesUntil(display, isFolderWindow, [&] { return AppTest::HasFavourites(settings); });
  ASSERT_FALSE(back.empty()) << "the folder window did not come back";
  EXPECT_EQ(back.front().window, moved) << "moved to " << AppTest::Text(moved) << ", back at "
                                         << AppTest::Text(back.front().window);
  EXPECT_EQ(back.back().window, moved) << "then at " << AppTest::Text(back.back().window);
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
