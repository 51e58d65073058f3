#pragma once
// The screens as the program sees them: the available area of each (without panels and docks),
// the primary screen first. Every component that places windows on the screen reads them here,
// so that tests can script the screens (FakeScreenInfo). Read on the main thread.
#include <QMargins>
#include <QRect>
#include <QSize>

#include <memory>
#include <vector>

class QWidget;

class ScreenInfo {
 public:
  virtual ~ScreenInfo() = default;

  // Every screen's available area in global coordinates, the primary screen first; empty when
  // there is no screen.
  virtual std::vector<QRect> AvailableGeometries() = 0;

  // The primary screen's available area; an empty rectangle when there is no screen.
  QRect PrimaryAvailable();
  // The available area of the screen whose area holds the most of frame; the primary screen's
  // when none holds any of it; an empty rectangle when there is no screen.
  QRect AvailableFor(const QRect& frame);

  // frame moved, and where it is larger than area shrunk (never below minimum), so that it lies
  // wholly inside area. A frame that cannot shrink enough keeps its top-left corner in the area.
  // An empty area leaves the frame as it is.
  static QRect FitInside(const QRect& frame, const QRect& area, const QSize& minimum = {});
  // The frame the window system draws around a top-level window (a title bar, borders) as far as
  // it is known: none before the window was first shown with one, nor while Qt's own reckoning of
  // it is plainly wrong.
  static QMargins FrameMargins(const QWidget& window);

  // The installed service; the real one unless a test installed its own.
  static std::shared_ptr<ScreenInfo> Current();
  // Installs a service for the whole program; nullptr restores the real one.
  static void Install(std::shared_ptr<ScreenInfo> service);
};

// The real screens: QGuiApplication::screens() with the primary screen moved to the front.
class QtScreenInfo : public ScreenInfo {
 public:
  std::vector<QRect> AvailableGeometries() override;
};

// Screens that change only when a test sets them.
class FakeScreenInfo : public ScreenInfo {
 public:
  std::vector<QRect> AvailableGeometries() override { return screens; }

  std::vector<QRect> screens;
};

// Installs a FakeScreenInfo with the given screens (primary first) for a scope and restores the
// real screens after.
class ScopedFakeScreens {
 public:
  explicit ScopedFakeScreens(std::vector<QRect> screens) : fake_(std::make_shared<FakeScreenInfo>()) {
    fake_->screens = std::move(screens);
    ScreenInfo::Install(fake_);
  }
  ~ScopedFakeScreens() { ScreenInfo::Install(nullptr); }
  ScopedFakeScreens(const ScopedFakeScreens&) = delete;
  ScopedFakeScreens& operator=(const ScopedFakeScreens&) = delete;

  FakeScreenInfo* operator->() const { return fake_.get(); }

 private:
  std::shared_ptr<FakeScreenInfo> fake_;
};
