// Under a real X server with a window manager (openbox, started for the suite): a window the
// program grows or moves after the window manager placed it stays wholly on the screen, title bar
// and frame included; so does an alert shown while no window shows.
#include "widgets/WindowOrder.h"

#include "support/AlertPlace.h"
#include "support/TestSupport.h"
#include "support/WindowManager.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <memory>

namespace {

using TestSupport::PumpUntil;

class WindowPlaceX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { manager_ = std::make_unique<TestSupport::WindowManager>(); }
  static void TearDownTestSuite() { manager_.reset(); }

  WindowPlaceX11() { WindowOrder::Install(); }

  static QRect Screen() { return QApplication::primaryScreen()->availableGeometry(); }
  // Shown and framed by the window manager, at the size asked for.
  static bool Framed(const QWidget& window, QSize size) {
    return TestSupport::WindowManager::Framed(window) && window.size() == size;
  }

  // Shows the window and waits until the window manager framed it. A window manager that has just
  // announced itself may still drop a window mapped meanwhile: such a window is shown again.
  static bool ShowFramed(QWidget& window) {
    const QSize size = window.size();
    for (int attempt = 0; attempt < 5; ++attempt) {
      window.show();
      if (PumpUntil([&] { return Framed(window, size); }, 3000)) return true;
      window.hide();
    }
    return false;
  }

  static inline std::unique_ptr<TestSupport::WindowManager> manager_;
};

// Where the frame is read from the X server: Qt keeps the frame it last worked out, which may be
// where the window was asked to go rather than where the window manager put it.
TEST_F(WindowPlaceX11, AWindowTheProgramGrowsOrMovesAfterItWasPlacedStaysOnTheScreen) {
  ASSERT_TRUE(TestSupport::WindowManager::Runs());
  const QRect screen = Screen();
  struct Case {
    const char* what;
    std::function<void(QWidget&)> step;
  };
  const Case cases[] = {
      {"grown past the bottom", [](QWidget& w) { w.resize(w.width(), w.height() + 200); }},
      {"grown past the right", [](QWidget& w) { w.resize(w.width() + 300, w.height()); }},
      {"moved past the bottom", [screen](QWidget& w) { w.move(w.x(), screen.bottom() - w.height() / 2); }},
      {"grown past both", [screen](QWidget& w) { w.resize(screen.width() - 100, screen.height() - 100); }},
  };
  // Placed by the program before it showed, or by the window manager.
  for (const bool placedByTheProgram : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (placedByTheProgram ? ", placed by the program" : ", placed by the window manager"));
      QWidget window;
      window.resize(400, 300);
      // Near the bottom right corner, wholly on the screen.
      if (placedByTheProgram) window.move(screen.right() - 500, screen.bottom() - 400);
      ASSERT_TRUE(ShowFramed(window));
      ASSERT_TRUE(PumpUntil([&] { return TestSupport::WindowManager::PlaceOf(window).has_value(); }));
      ASSERT_TRUE(screen.contains(TestSupport::WindowManager::PlaceOf(window)->frame));
      c.step(window);
      const QSize asked = window.size();
      std::optional<TestSupport::WindowManager::Place> place;
      EXPECT_TRUE(PumpUntil([&] {
        place = TestSupport::WindowManager::PlaceOf(window);
        return place && place->window.size() == asked && screen.contains(place->frame);
      }))
          << "frame " << TestSupport::AlertPlace::Text(place ? place->frame : QRect());
    }
  }
}

// A window the program places has its own area (without the frame) where the program put it, read
// from the X server: placed before it shows, and again once the window manager has framed it,
// whoever placed it first.
TEST_F(WindowPlaceX11, AWindowStandsWhereTheProgramPutsIt) {
  ASSERT_TRUE(TestSupport::WindowManager::Runs());
  for (const bool placedBeforeItShows : {true, false}) {
    SCOPED_TRACE(placedBeforeItShows ? "placed before it shows" : "placed by the window manager first");
    QWidget window;
    window.resize(400, 300);
    const QPoint first(100, 120);
    if (placedBeforeItShows) WindowOrder::SetPlace(&window, QRect(first, window.size()));
    ASSERT_TRUE(ShowFramed(window));
    std::optional<TestSupport::WindowManager::Place> place;
    const auto at = [&](QPoint where) {
      return PumpUntil([&] {
        place = TestSupport::WindowManager::PlaceOf(window);
        return place && place->window.topLeft() == where;
      });
    };
    if (placedBeforeItShows) {
      EXPECT_TRUE(at(first)) << TestSupport::AlertPlace::Text(place ? place->window : QRect());
    }
    const QPoint second(300, 200);
    WindowOrder::SetPlace(&window, QRect(second, window.size()));
    EXPECT_TRUE(at(second)) << TestSupport::AlertPlace::Text(place ? place->window : QRect());
  }
}

// An alert about no window, nearly as wide as the screen (as the program's widest alerts are), shown
// while no window shows: centred on the screen with its frame wholly on it. Qt's own centring
// reckons with a frame of its own guess (a title bar of 40 pixels) and puts the window where that
// frame's corner was to be, 40 pixels above the centre.
TEST_F(WindowPlaceX11, AnAlertAboutNoWindowSitsCentredWhollyOnTheScreen) {
  ASSERT_TRUE(TestSupport::WindowManager::Runs());
  const QRect screen = Screen();
  QDialog alert;
  alert.setModal(true);
  alert.setFixedSize(screen.width() - 18, 120);
  TestSupport::AlertPlace place([screen] { return screen; });
  alert.exec();
  ASSERT_TRUE(place.seen()) << "the alert was never read";
  const TestSupport::AlertPlace::Seen& seen = *place.seen();
  EXPECT_TRUE(seen.screen.contains(seen.frame)) << "the alert spans " << TestSupport::AlertPlace::Text(seen.frame);
  EXPECT_TRUE(TestSupport::AlertPlace::Centred(seen.place, screen, seen.screen))
      << "the alert spans " << TestSupport::AlertPlace::Text(seen.place);
}

}  // namespace
