// Runs under Xvfb (the app_x11 test): the real program on a display of the test's own with a
// window manager (openbox). The toolbar's order lives in its entry files' names, which the quit
// writes: each kind of quit (Ctrl+Q, SIGTERM, the display going away, the last window closed)
// leaves them numbered in the order of the places, with the present name of a place's folder
// that was renamed while the program ran.
#include "ProgramOnDisplay.h"

#include "osbridge/AliasMng.h"
#include "support/OwnDisplay.h"
#include "support/TestSupport.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class ToolBarQuitX11 : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_.IsUp()) << "no X server of the test's own (Xvfb)";
    manager_ = std::make_unique<TestSupport::WindowManager>(display_.Name(), display_.Connection());
    ASSERT_TRUE(TestSupport::WindowManager::Runs(display_.Name())) << "no window manager (openbox) on it";
  }

  fs::path Settings() const { return config_.Path() / "com.vantelo.orvel5"; }
  fs::path ToolBarFolder() const { return Settings() / "FolderViewerToolBar"; }
  bool StartUpDone() const { return AppTest::HasFavourites(Settings()); }
  QString HomeTitle() const { return QFile::decodeName(home_.Path().filename().c_str()); }

  Names EntryNames() const {
    Names names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(ToolBarFolder(), error)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // A first run, ended by SIGTERM, leaves the settings of this version (a start keeps the toolbar
  // folder of those as it is) and the home folder's window to come back. Its places are then
  // replaced by the folders A, B and C, whose entries are numbered 3, 6 and 9, as an older
  // program's order may have left them.
  void PrepareSettings() {
    {
      AppTest::ProgramOnDisplay first(display_, {});
      ASSERT_TRUE(first.Process().waitForStarted());
      ASSERT_TRUE(TestSupport::PumpUntil([&] { return StartUpDone(); }, 60000)) << first.Errors().constData();
      first.Process().terminate();
      ASSERT_TRUE(first.Process().waitForFinished(60000));
      ASSERT_EQ(first.Process().exitCode(), 0) << first.Errors().constData();
    }
    for (const auto& entry : fs::directory_iterator(ToolBarFolder())) fs::remove(entry.path());
    const std::pair<const char*, const char*> places[] = {{"003A.alias", "A"}, {"006B.alias", "B"}, {"009C.alias", "C"}};
    for (const auto& [entry, folder] : places) {
      fs::create_directory(home_.Path() / folder);
      const QByteArray alias = AliasMng::CreateAlias(home_.Path() / folder);
      std::ofstream(ToolBarFolder() / entry, std::ios::binary).write(alias.constData(), alias.size());
    }
  }

  // A second run shows the home folder's window with the toolbar of A, B and C; C's folder is
  // renamed D meanwhile, then quit() ends the program. It must end with 0, the entries renamed.
  void RunAndQuit(const std::function<void(AppTest::ProgramOnDisplay& orvel, xcb_window_t window)>& quit) {
    ASSERT_NO_FATAL_FAILURE(PrepareSettings());
    AppTest::ProgramOnDisplay orvel(display_, {});
    ASSERT_TRUE(orvel.Process().waitForStarted());
    std::optional<xcb_window_t> window;
    ASSERT_TRUE(TestSupport::PumpUntil(
        [&] {
          window = display_.ClientTitled(HomeTitle());
          return window && display_.ShownPlaceOf(*window) && StartUpDone();
        },
        60000))
        << orvel.Errors().constData();
    ASSERT_TRUE(display_.Answers(*window, 60000));
    fs::rename(home_.Path() / "C", home_.Path() / "D");
    quit(orvel, *window);
    ASSERT_TRUE(orvel.Process().waitForFinished(60000)) << "the program did not end";
    EXPECT_EQ(orvel.Process().exitStatus(), QProcess::NormalExit) << orvel.Errors().constData();
    EXPECT_EQ(orvel.Process().exitCode(), 0);
    EXPECT_EQ(EntryNames(), (Names{"000A.alias", "001B.alias", "002D.alias"}));
  }

  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  TestSupport::ScopedTempDir data_{"XDG_DATA_HOME"};
  TestSupport::ScopedTempDir cache_{"XDG_CACHE_HOME"};
  TestSupport::ScopedTempDir runtime_{"XDG_RUNTIME_DIR"};
  TestSupport::ScopedTempDir home_{"HOME"};
  TestSupport::OwnDisplay display_{QSize(1600, 1000)};
  std::unique_ptr<TestSupport::WindowManager> manager_;
};

TEST_F(ToolBarQuitX11, CtrlQWritesTheOrder) {
  RunAndQuit([this](AppTest::ProgramOnDisplay&, xcb_window_t window) {
    ASSERT_TRUE(AppTest::Xdo(display_, {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)}));
    ASSERT_TRUE(AppTest::Xdo(display_, {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")}));
  });
}

TEST_F(ToolBarQuitX11, SigtermWritesTheOrder) {
  RunAndQuit([](AppTest::ProgramOnDisplay& orvel, xcb_window_t) { orvel.Process().terminate(); });
}

TEST_F(ToolBarQuitX11, TheDisplayGoingAwayWritesTheOrder) {
  RunAndQuit([this](AppTest::ProgramOnDisplay&, xcb_window_t) { display_.Kill(); });
}

TEST_F(ToolBarQuitX11, ClosingTheLastWindowWritesTheOrder) {
  RunAndQuit([this](AppTest::ProgramOnDisplay&, xcb_window_t window) {
    // What the window's close box sends.
    xcb_connection_t* connection = display_.Connection();
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = TestSupport::WindowManager::Atom(connection, "WM_PROTOCOLS");
    message.data.data32[0] = TestSupport::WindowManager::Atom(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, false, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
  });
}

}  // namespace
