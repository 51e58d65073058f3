/*
 * Keeps the screen scale and the cells' text sizes in atomics, so that settings can be made and
 * measured away from the main thread. The main thread fills them from QScreen and FileCellService,
 * and workers just load them. The main thread therefore has to read each value before a worker
 * needs it; until then a worker gets scale 1.0 and text size 0.
 */
#include "fileops/OrvelFileViewSettings.h"

#include "core/MainThread.h"
#include "fileops/OrvelFileView.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// 0 until the main thread first reads the screen.
std::atomic<double> gScreenScale{0.0};

// The cell styles' text sizes as the main thread last read them, by isPickup: a service is
// the main thread's, so workers read these.
std::atomic<int64_t> gTextSize[2] = {0, 0};

// Stores the answer on the way out, so an ordinary TextSize call on the main thread also updates
// what workers see.
int64_t ReadTextSize(bool isPickup) {
  const int64_t size = FileCellService::Get()->TextSize(isPickup);
  gTextSize[isPickup ? 1 : 0].store(size);
  return size;
}

}  // namespace

OrvelFileViewSettings::OrvelFileViewSettings(int64_t width, int64_t height, int64_t imgSize)
    : Width(width), Height(height), prImgSize(imgSize) {
  // A worker that comes before the first read leaves the cache alone and takes 1.0 for this
  // object; settings made after the read get the real scale.
  if (gScreenScale.load() <= 0.0 && MainThread::IsMainThread()) RefreshScreenScale();
  const double cached = gScreenScale.load();
  Scale = cached > 0.0 ? cached : 1.0;
}

int64_t OrvelFileViewSettings::TextSize() const {
  if (!MainThread::IsMainThread()) return gTextSize[isPickup ? 1 : 0].load();
  return ReadTextSize(isPickup);
}

// A 120 x 140 cell with text size 12 gives min(140 - 11 - 12, 120 - 14) = min(117, 106) = 106.
int64_t OrvelFileViewSettings::MaxImgSize() const {
  // Other view types are never set; they get the thumbnail's size.
  return static_cast<int64_t>(std::trunc(std::min<double>(Height - 11 - TextSize(), Width - 14)));
}

void OrvelFileViewSettings::RefreshTextSize() {
  ReadTextSize(false);
  ReadTextSize(true);
}

void OrvelFileViewSettings::RefreshScreenScale() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  gScreenScale.store(screen ? screen->devicePixelRatio() : 1.0);
}

void OrvelFileViewSettings::WatchScreenScale() {
  static bool watching = false;
  RefreshScreenScale();
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // Without an application object the flag stays false, so a later call can still connect; once it
  // is set, further calls just refresh the scale.
  if (watching || !app) return;
  watching = true;
  auto watchScreen = [](QScreen* screen) {
    if (!screen) return;
    // The screen is also the context object, so the connection ends with it. Whichever screen
    // sends the signal, the refresh reads the primary one.
    QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, screen, [] { RefreshScreenScale(); });
    QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, screen, [] { RefreshScreenScale(); });
  };
  for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
  QObject::connect(app, &QGuiApplication::screenAdded, app, watchScreen);
  QObject::connect(app, &QGuiApplication::primaryScreenChanged, app, [] { RefreshScreenScale(); });
}

double OrvelFileViewSettings::CachedScreenScale() { return gScreenScale.load(); }

void OrvelFileViewSettings::SetScreenScaleForTesting(double scale) { gScreenScale.store(scale); }
