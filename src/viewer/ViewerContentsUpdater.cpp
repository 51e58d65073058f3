#include "viewer/ViewerContentsUpdater.h"

ViewerContentsUpdater::ViewerContentsUpdater(std::weak_ptr<ViewerInterface> viewer) : viewer_(std::move(viewer)) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
}

void ViewerContentsUpdater::Restart() {
  timer_.stop();
  timer_.setSingleShot(true);
  timer_.start(1);
}

void ViewerContentsUpdater::Tick() {}
