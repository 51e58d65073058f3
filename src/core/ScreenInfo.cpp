#include "core/ScreenInfo.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <mutex>

namespace {

std::mutex g_screenInfoMutex;
std::shared_ptr<ScreenInfo> g_screenInfoInstalled;

}  // namespace

QRect ScreenInfo::PrimaryAvailable() {
  const std::vector<QRect> screens = AvailableGeometries();
  return screens.empty() ? QRect() : screens.front();
}

QRect ScreenInfo::AvailableFor(const QRect& frame) {
  const std::vector<QRect> screens = AvailableGeometries();
  if (screens.empty()) return {};
  QRect best = screens.front();
  qint64 bestArea = 0;
  for (const QRect& screen : screens) {
    const QRect common = screen.intersected(frame);
    const qint64 area = qint64(common.width()) * common.height();
    if (area > bestArea) {
      best = screen;
      bestArea = area;
    }
  }
  return best;
}

QRect ScreenInfo::FitInside(const QRect& frame, const QRect& area, const QSize& minimum) {
  if (area.isEmpty()) return frame;
  QRect fitted = frame;
  fitted.setWidth(std::max(std::min(frame.width(), area.width()), minimum.width()));
  fitted.setHeight(std::max(std::min(frame.height(), area.height()), minimum.height()));
  // Right and bottom first, then left and top: a frame larger than the area keeps its top-left.
  if (fitted.right() > area.right()) fitted.moveRight(area.right());
  if (fitted.bottom() > area.bottom()) fitted.moveBottom(area.bottom());
  if (fitted.left() < area.left()) fitted.moveLeft(area.left());
  if (fitted.top() < area.top()) fitted.moveTop(area.top());
  return fitted;
}

QMargins ScreenInfo::FrameMargins(const QWidget& window) {
  // Qt works a frame out from the window tree where the window manager has not yet told it: for a
  // frame not yet sized to a window that has just changed its size, that gives sides of hundreds
  // of pixels, or below zero. Such a frame is no frame known.
  constexpr int kWidestSide = 128;  // above any title bar or border
  const QRect frame = window.frameGeometry(), inner = window.geometry();
  const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                         frame.bottom() - inner.bottom());
  const auto plausible = [](int side) { return side >= 0 && side <= kWidestSide; };
  if (plausible(margins.left()) && plausible(margins.top()) && plausible(margins.right()) && plausible(margins.bottom()))
    return margins;
  return {};
}

std::shared_ptr<ScreenInfo> ScreenInfo::Current() {
  static const std::shared_ptr<ScreenInfo> real = std::make_shared<QtScreenInfo>();
  std::lock_guard lock(g_screenInfoMutex);
  return g_screenInfoInstalled ? g_screenInfoInstalled : real;
}

void ScreenInfo::Install(std::shared_ptr<ScreenInfo> service) {
  std::lock_guard lock(g_screenInfoMutex);
  g_screenInfoInstalled = std::move(service);
}

std::vector<QRect> QtScreenInfo::AvailableGeometries() {
  std::vector<QRect> out;
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary)
    out.push_back(primary->availableGeometry());
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary)
      out.push_back(screen->availableGeometry());
  }
  return out;
}
