#include "core/ScreenInfo.h"

#include <QGuiApplication>
#include <QScreen>

#include <mutex>

namespace {

std::mutex g_screenInfoMutex;
std::shared_ptr<ScreenInfo> g_screenInfoInstalled;

}  // namespace

QRect ScreenInfo::PrimaryAvailable() {
  const std::vector<QRect> screens = AvailableGeometries();
  return screens.empty() ? QRect() : screens.front();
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
