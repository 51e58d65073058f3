// Under a real X server with a window manager (openbox, started for the suite), as on a desktop:
// a theme change makes every folder and picture window again. Each comes back where it was, its
// frame too, at its size, a full-screen viewer full screen, in the order the windows stood (each
// behind the ones it was behind), and the window the user chose the theme in keeps the front and
// the focus; ten changes move nothing, the only window at the screen's corner included.
#include "ViewerDialogScript.h"

#include "app/AppMenuHandlers.h"
#include "browser/BrowserRegistration.h"
#include "files/OrvelFolder.h"
#include "picwindows/PicViewRegistration.h"
#include "picwindows/PictureViewerSettings.h"
#include "support/TestSupport.h"
#include "support/WindowManager.h"
#include "themes/ThemeAppHooks.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerBaseWindow.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerServices.h"
#include "viewer/ViewerWindowStatus.h"
#include "widgets/WindowOrder.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace PicwindowsTest {
namespace {

namespace fs = std::filesystem;

std::string Text(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.left()) + "," +
         std::to_string(r.top());
}

xcb_connection_t* QtConnection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// The clients the window manager stacks, bottom first (_NET_CLIENT_LIST_STACKING).
std::vector<xcb_window_t> Stacking() {
  xcb_connection_t* connection = QtConnection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const xcb_atom_t atom = TestSupport::WindowManager::Atom(connection, "_NET_CLIENT_LIST_STACKING");
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, false, root, atom, XCB_ATOM_WINDOW, 0, 1024), nullptr);
  std::vector<xcb_window_t> clients;
  if (reply && reply->format == 32) {
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    clients.assign(ids, ids + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return clients;
}

class ThemeRebuildX11 : public ViewerDialogFixture {
 protected:
  // Kept to the end of the process: an openbox stopped leaves its mark on the display, and a later
  // suite would take it for one that runs.
  static void SetUpTestSuite() {
    if (!manager_) manager_ = std::make_unique<TestSupport::WindowManager>();
  }
  ThemeRebuildX11() {
    Clock::Install(nullptr);
    WindowOrder::Install();
    PicViewRegistration::Register();
    BrowserRegistration::Register();
    // The shell's repaint of a theme change: every window made again.
    AppMenuHandlers::Install();
  }
  ~ThemeRebuildX11() override {
    while (FolderViewerMng::ViewerMng_CountViewer() > 0) {
      const std::shared_ptr<ViewerInterface> viewer = FolderViewerMng::ViewerMng_GetViewerAtIndex(0);
      viewer->Close();
      FolderViewerMng::ViewerMng_UnRegisterViewerSelf(viewer);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // A folder window on a folder of the home folder, its own area at place.
  std::shared_ptr<ViewerInterface> FolderWindow(const char* name, const QRect& place) {
    fs::create_directories(home_.Path() / name);
    std::shared_ptr<ViewerInterface> viewer = ViewerInterface::Create();
    viewer->Open(MakeFile<OrvelFolder>(home_.Path() / name));
    viewer->Status()->ContainerLeft = place.x();
    viewer->Status()->ContainerTop = place.y();
    viewer->Status()->ContainerWidth = place.width();
    viewer->Status()->ContainerHeight = place.height();
    viewer->Redraw();
    return viewer;
  }

  // The window shown for each of the viewers now.
  struct Windows {
    QWidget* folderA;
    QWidget* folderB;
    QWidget* picture;
    std::vector<QWidget*> All() const { return {folderA, folderB, picture}; }
  };
  Windows Now() const {
    return {folderA_->ViewerWindow(), folderB_->ViewerWindow(), Window(picture_)};
  }
  // Whether each window is on the screen, framed by the window manager (a full-screen one has
  // no frame).
  static bool Settled(const Windows& windows) {
    for (QWidget* window : windows.All()) {
      if (!window || !window->isVisible() || !window->windowHandle() || !window->windowHandle()->isExposed()) return false;
      if (!window->isFullScreen() && !TestSupport::WindowManager::Framed(*window)) return false;
    }
    return true;
  }
  // What the user sees of the windows: each one's place on the screen and its frame's, whether
  // it is full screen, the stacking (bottom first) and the active window.
  struct Seen {
    std::vector<QRect> places;
    std::vector<QRect> frames;
    std::vector<bool> fullScreen;
    std::vector<int> stacking;
    int active = -1;
  };
  static Seen Look(const Windows& windows) {
    Seen seen;
    const std::vector<QWidget*> all = windows.All();
    for (QWidget* window : all) {
      const std::optional<TestSupport::WindowManager::Place> place = TestSupport::WindowManager::PlaceOf(*window);
      seen.places.push_back(place ? place->window : QRect());
      seen.frames.push_back(place ? place->frame : QRect());
      seen.fullScreen.push_back(window->isFullScreen());
    }
    for (const xcb_window_t client : Stacking())
      for (size_t i = 0; i < all.size(); ++i)
        if (xcb_window_t(all[i]->windowHandle()->winId()) == client) seen.stacking.push_back(int(i));
    for (size_t i = 0; i < all.size(); ++i)
      if (QApplication::activeWindow() == all[i]) seen.active = int(i);
    return seen;
  }
  // The same places and frames, full-screen states, stacking and active window.
  static bool Same(const Seen& a, const Seen& b) {
    return a.places == b.places && a.frames == b.frames && a.fullScreen == b.fullScreen && a.stacking == b.stacking &&
           a.active == b.active;
  }
  static std::string Describe(const Seen& seen) {
    std::string text;
    for (size_t i = 0; i < seen.places.size(); ++i)
      text += Text(seen.places[i]) + " framed " + Text(seen.frames[i]) + (seen.fullScreen[i] ? " full screen; " : "; ");
    text += "stacked";
    for (const int i : seen.stacking) text += " " + std::to_string(i);
    return text + "; active " + std::to_string(seen.active);
  }

  static inline std::unique_ptr<TestSupport::WindowManager> manager_;
  ServiceScope windowsBefore_ = PictureWindowsService::Install(PictureWindowsService::Get());
  ServiceScope editsBefore_ = PictureEditService::Install(PictureEditService::Get());
  ServiceScope foldersBefore_ = FolderWindowsService::Install(FolderWindowsService::Get());
  ServiceScope refreshBefore_ = WindowsRefreshService::Install(WindowsRefreshService::Get());
  std::shared_ptr<ViewerInterface> folderA_, folderB_;
  std::shared_ptr<PictureViewerInterface> picture_;
};

TEST_F(ThemeRebuildX11, EveryWindowComesBackAsItStoodAndTenChangesMoveNothing) {
  if (!TestSupport::WindowManager::Runs()) GTEST_SKIP() << "no window manager (openbox) to frame the windows";
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  PictureViewerSettings::DefaultWindowWidth = 420;
  PictureViewerSettings::DefaultWindowHeight = 300;
  // The viewer full screen at the back, the two folder windows over it, the second in front
  // with the focus: the window the user chooses the theme in.
  picture_ = PictureViewerInterface::Create(Jpeg("photo.jpg", false, 60, 40));
  ASSERT_TRUE(TestSupport::PumpUntil(
      [&] { return Window(picture_) && TestSupport::WindowManager::Framed(*Window(picture_)); }, 60000));
  const QRect pictureNormal = Window(picture_)->geometry();
  Window(picture_)->WindowFullScreen_Action();  // the Window menu's full-screen item
  const QRect wholeScreen = QGuiApplication::primaryScreen()->geometry();
  ASSERT_TRUE(TestSupport::PumpUntil(
      [&] { return Window(picture_)->isFullScreen() && Window(picture_)->geometry() == wholeScreen; }, 60000));
  folderA_ = FolderWindow("a", QRect(screen.x() + 60, screen.y() + 80, 500, 360));
  folderB_ = FolderWindow("b", QRect(screen.x() + 333, screen.y() + 157, 560, 400));
  WindowOrder::ShowInFront(folderB_->ViewerWindow());
  ASSERT_TRUE(TestSupport::PumpUntil(
      [&] { return Settled(Now()) && QApplication::activeWindow() == folderB_->ViewerWindow(); }, 60000))
      << Describe(Look(Now())) << " settled " << Settled(Now());
  TestSupport::WindowManager::WaitForItsEventLoop(QtConnection());
  const Seen before = Look(Now());
  ASSERT_TRUE(before.fullScreen[2]);
  ASSERT_EQ(before.active, 1);
  ASSERT_EQ(before.stacking, (std::vector<int>{2, 0, 1})) << Describe(before);

  for (int change = 1; change <= 10; ++change) {
    const Windows old = Now();
    App::RefreshAll();
    const auto rebuilt = [&] {
      const Windows now = Now();
      for (size_t i = 0; i < old.All().size(); ++i)
        if (now.All()[i] == old.All()[i]) return false;
      return Settled(now);
    };
    ASSERT_TRUE(TestSupport::PumpUntil(rebuilt, 60000)) << "change " << change;
    TestSupport::WindowManager::WaitForItsEventLoop(QtConnection());
    Seen after;
    TestSupport::PumpUntil(
        [&] {
          after = Look(Now());
          return Same(after, before);
        },
        10000);
    ASSERT_TRUE(Same(after, before)) << "change " << change << ": before " << Describe(before) << "\nafter "
                                     << Describe(after);
  }

  // Out of full screen, the viewer has the place and size it had before.
  Window(picture_)->WindowFullScreen_Action();
  EXPECT_TRUE(TestSupport::PumpUntil(
      [&] { return !Window(picture_)->isFullScreen() && Window(picture_)->geometry() == pictureNormal; }, 10000))
      << Text(Window(picture_)->geometry()) << " in place of " << Text(pictureNormal);
}

// The only window of the run, its frame at the screen's top-left corner where the window manager
// put it: made again with no other window on the screen to tell its frame, it stays there through
// ten changes, its frame too (it came back 7 pixels right and 4 lower, reckoned with a frame wider
// than the real one).
TEST_F(ThemeRebuildX11, TheOnlyWindowAtTheScreensCornerStaysThere) {
  if (!TestSupport::WindowManager::Runs()) GTEST_SKIP() << "no window manager (openbox) to frame the windows";
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  folderA_ = FolderWindow("a", QRect(screen.x() + 60, screen.y() + 80, 500, 360));
  const auto framed = [&] {
    QWidget* window = folderA_->ViewerWindow();
    return window && window->isVisible() && TestSupport::WindowManager::Framed(*window);
  };
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return framed() && folderA_->ViewerWindow()->IsSettled(); }, 60000));
  // The only window on the screen: any other one (the log window a test run shows) goes.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != folderA_->ViewerWindow() && window->isVisible() && WindowOrder::TakesPart(window)) window->hide();
  TestSupport::WindowManager::WaitForItsEventLoop(QtConnection());
  std::optional<TestSupport::WindowManager::Place> place = TestSupport::WindowManager::PlaceOf(*folderA_->ViewerWindow());
  ASSERT_TRUE(place);
  const QPoint inside = screen.topLeft() + (place->window.topLeft() - place->frame.topLeft());
  folderA_->Status()->ContainerLeft = inside.x();
  folderA_->Status()->ContainerTop = inside.y();
  folderA_->Redraw();
  const auto at = [&](const std::function<bool(const QRect& frame)>& where) {
    return TestSupport::PumpUntil(
        [&] {
          place = TestSupport::WindowManager::PlaceOf(*folderA_->ViewerWindow());
          return place && where(place->frame);
        },
        10000);
  };
  // At the corner, and so once the window manager has handled the move.
  const auto atCorner = [&] {
    return at([&](const QRect& frame) {
      return frame.topLeft() == screen.topLeft() && folderA_->ViewerWindow()->IsSettled();
    });
  };
  ASSERT_TRUE(atCorner()) << Text(place ? place->frame : QRect());
  TestSupport::WindowManager::WaitForItsEventLoop(QtConnection());
  ASSERT_TRUE(atCorner()) << Text(place ? place->frame : QRect());
  const QRect before = place->frame;
  for (int change = 1; change <= 10; ++change) {
    const QPointer<QWidget> old = folderA_->ViewerWindow();
    App::RefreshAll();
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !old && framed(); }, 60000)) << "change " << change;
    TestSupport::WindowManager::WaitForItsEventLoop(QtConnection());
    EXPECT_TRUE(at([&](const QRect& frame) { return frame == before; }))
        << "change " << change << ": framed " << Text(place ? place->frame : QRect()) << " in place of " << Text(before);
  }
}

}  // namespace
}  // namespace PicwindowsTest
