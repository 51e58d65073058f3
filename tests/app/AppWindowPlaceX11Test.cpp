// Runs under Xvfb (the app_x11 test): the real program on a 1600x1000 display of the test's own
// with a window manager (openbox), as on a user's desktop. A window the program opens stands
// wholly on the screen with its frame from the moment it shows, and stays where it was first shown
// (its size and place are applied before it shows, never after): the first folder window of a
// fresh start, a picture viewer opened from the command line and one opened from a folder window.
#include "ProgramOnDisplay.h"

#include "messages/MC.h"
#include "support/OwnDisplay.h"
#include "support/TestSupport.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <optional>

namespace {

class AppWindowPlaceX11 : public testing::Test {
 protected:
  AppWindowPlaceX11() {
    if (!display_.IsUp()) return;
    manager_ = std::make_unique<TestSupport::WindowManager>(display_.Name(), display_.Connection());
  }

  void SetUp() override {
    ASSERT_TRUE(display_.IsUp()) << "no X server of the test's own (Xvfb)";
    ASSERT_TRUE(TestSupport::WindowManager::Runs(display_.Name())) << "no window manager (openbox) on it";
    ASSERT_EQ(display_.Screen(), QRect(0, 0, 1600, 1000));
  }

  // A folder holding one picture of a colour found nowhere else on the screen.
  std::filesystem::path Album() {
    const std::filesystem::path album = home_.Path() / "album";
    std::filesystem::create_directory(album);
    QImage picture(37, 23, QImage::Format_RGB32);
    picture.fill(kPhotoColour);
    picture.save(QFile::decodeName((album / "photo.png").c_str()), "PNG");
    return album;
  }

  bool StartUpDone() const { return AppTest::HasFavourites(config_.Path() / "com.vantelo.orvel5"); }

  // The window stood wholly on the screen with its frame each time it was seen, kept the place
  // and size it first showed at, and was placed by the window manager (a new window has no place
  // of its own): the one titled title.
  void ExpectShownInPlace(const std::vector<AppTest::Place>& places, const QString& title) {
    SCOPED_TRACE(title.toStdString());
    ASSERT_FALSE(places.empty()) << "it never showed";
    const std::optional<xcb_window_t> window = display_.ClientTitled(title);
    ASSERT_TRUE(window);
    EXPECT_FALSE(display_.AskedForAPlace(*window)) << "the program placed it";
    for (const AppTest::Place& place : places)
      EXPECT_TRUE(display_.Screen().contains(place.frame)) << "its frame was seen at " << AppTest::Text(place.frame);
    EXPECT_EQ(places.front().window, places.back().window)
        << "first shown " << AppTest::Text(places.front().window) << ", then " << AppTest::Text(places.back().window);
  }

  // xdotool on the test's display: the user's keys and pointer.
  bool Xdo(const QStringList& arguments) { return AppTest::Xdo(display_, arguments); }

  static QString ViewerTitle() { return MC::Orvel() + QStringLiteral(" photo.png"); }
  static bool IsViewer(const QString& title) { return title == ViewerTitle(); }

  static inline const QColor kPhotoColour{0, 128, 128};

  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  TestSupport::ScopedTempDir data_{"XDG_DATA_HOME"};
  TestSupport::ScopedTempDir cache_{"XDG_CACHE_HOME"};
  TestSupport::ScopedTempDir runtime_{"XDG_RUNTIME_DIR"};
  TestSupport::ScopedTempDir home_{"HOME"};
  TestSupport::OwnDisplay display_{QSize(1600, 1000)};
  std::unique_ptr<TestSupport::WindowManager> manager_;
};

TEST_F(AppWindowPlaceX11, TheFirstFolderWindowOfAFreshStartShowsWhollyOnTheScreenAtItsSize) {
  AppTest::ProgramOnDisplay orvel(display_, {});
  const QString home = QFile::decodeName(home_.Path().filename().c_str());
  const std::vector<AppTest::Place> places =
      AppTest::PlacesUntil(display_, [&home](const QString& title) { return title == home; }, [this] { return StartUpDone(); });
  ExpectShownInPlace(places, home);
  // 70 % of the screen's width, from the first moment it shows.
  if (!places.empty()) {
    EXPECT_EQ(places.front().window.width(), 1120);
  }
}

TEST_F(AppWindowPlaceX11, AViewerOpenedFromTheCommandLineShowsWhollyOnTheScreen) {
  const std::filesystem::path album = Album();
  AppTest::ProgramOnDisplay orvel(display_, {QFile::decodeName((album / "photo.png").c_str())});
  const std::vector<AppTest::Place> places = AppTest::PlacesUntil(display_, IsViewer, [&] {
    return StartUpDone() && orvel.Errors().contains("picture shown 37x23");
  });
  ExpectShownInPlace(places, ViewerTitle());
}

TEST_F(AppWindowPlaceX11, AViewerOpenedFromAFolderWindowShowsWhollyOnTheScreen) {
  const std::filesystem::path album = Album();
  AppTest::ProgramOnDisplay orvel(display_, {QFile::decodeName(album.c_str())});
  // The folder window shows the picture's thumbnail: the user double-clicks it.
  std::optional<QPoint> thumbnail;
  ASSERT_TRUE(TestSupport::PumpUntil(
      [&] {
        const std::optional<xcb_window_t> folder = display_.ClientTitled(QStringLiteral("album"));
        const std::optional<AppTest::Place> place = folder ? display_.ShownPlaceOf(*folder) : std::nullopt;
        if (!place || !StartUpDone()) return false;
        const QImage screen = display_.Grab();
        for (int y = place->window.top(); y <= place->window.bottom() && !thumbnail; ++y)
          for (int x = place->window.left(); x <= place->window.right() && !thumbnail; ++x)
            if (screen.pixel(x, y) == kPhotoColour.rgb()) thumbnail = QPoint(x + 2, y + 2);
        // The welcome shown at a first start may lie over it: the user closes it.
        if (const std::optional<xcb_window_t> welcome = display_.ClientTitled(MC::AboutOrvel()); welcome && !thumbnail)
          Xdo({QStringLiteral("key"), QStringLiteral("--window"), QString::number(*welcome), QStringLiteral("Return")});
        return thumbnail.has_value();
      },
      60000))
      << "the thumbnail never showed";
  ASSERT_TRUE(Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(thumbnail->x()),
                   QString::number(thumbnail->y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                   QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")}));
  const std::vector<AppTest::Place> places =
      AppTest::PlacesUntil(display_, IsViewer, [&] { return orvel.Errors().contains("picture shown 37x23"); });
  ExpectShownInPlace(places, ViewerTitle());
}

}  // namespace
