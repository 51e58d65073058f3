/*
 * Shows a balloon with a spinner, then replaces the spinner with a preview loaded in the
 * background. ShowPreview raises the request number, queues a BallonPreviewLoad on the shared task
 * manager and holds the hide countdown. The result comes back through SetPreview, which releases
 * the countdown and repaints if the number is still the latest.
 */
#include "widgets/BallonViewer.h"

#include "core/KeptForRun.h"
#include "core/MivoCallback.h"
#include "files/OrvelFile.h"
#include "tasks/TCall.h"
#include "tasks/TaskMng.h"
#include "widgets/BallonGeometry.h"
#include "widgets/BallonPreviewLoad.h"
#include "widgets/ProgressWheel.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kWidth = 284;
constexpr int kHeight = 224;
constexpr int kWheelSide = 48;

void ReleaseBackground();

// Its worker may still be loading a preview at exit: it is stopped and joined while the
// application object goes, before anything the load uses is destroyed.
std::shared_ptr<TaskMng>& SharedBackground() {
  static const KeptForRun<std::shared_ptr<TaskMng>> background(&ReleaseBackground);
  return *background;
}

void ReleaseBackground() {
  // Moving the pointer out empties the shared slot, while the local copy keeps the manager alive
  // until Shutdown returns.
  const std::shared_ptr<TaskMng> manager = std::move(SharedBackground());
  if (manager) manager->Shutdown();
}

}  // namespace

BallonViewer::BallonViewer(QWidget* parent) : BallonWindow(parent), pwWait_(new ProgressWheel(this)) {
  setFixedSize(kWidth, kHeight);
  // Centred on the window, at (118, 88), not on the body, so it stays put whichever side carries
  // the pointer.
  pwWait_->setGeometry((kWidth - kWheelSide) / 2, (kHeight - kWheelSide) / 2, kWheelSide, kWheelSide);
}

std::shared_ptr<TaskMng> BallonViewer::Background() { return SharedBackground(); }

int BallonViewer::LoadSize() const { return LoadSizeFor(GetContentRect(), devicePixelRatioF()); }

int BallonViewer::LoadSizeFor(Coordinates::sRect body, double scaleFactor) {
  // A body of 284 x 212 gives 201.4, which at scale factor 2 becomes 402.
  const double size = std::min(double(body.w) * 0.95, double(body.h) * 0.95);
  return int(std::trunc(size * scaleFactor));
}

void BallonViewer::ShowPreview(std::shared_ptr<OrvelFile> file) {
  previewImg_ = QImage();
  previewTarget_ = file;
  // Raised before anything is queued, so every earlier load is stale from here on.
  const uint64_t generation = ++*generation_;
  pwWait_->show();

  auto load = std::make_shared<BallonPreviewLoad>(this, std::move(file), devicePixelRatioF(), generation, generation_);
  // The size depends on Direction through the body's shape, which is why SetPoint has to come
  // first.
  auto params = std::make_shared<VariantArray>(VariantArray{Variant(int32_t(LoadSize()))});
  auto callback = std::make_shared<MivoCallback>(load, QStringLiteral("PrLoadPreview"), params, false);
  if (!SharedBackground()) SharedBackground() = std::make_shared<TaskMng>(1, 5);
  Show();
  // Stops the countdown SetPoint may have started; only the newest request's SetPreview releases
  // it.
  HoldAutoHide();
  Redraw();
  SharedBackground()->AddTask(std::make_shared<TCall>(callback, QString()));
}

void BallonViewer::SetPreview(const QImage& picture, uint64_t generation) {
  if (generation != generation_->load()) return;
  // Released before the null check, so that a balloon whose load found nothing still hides in
  // time.
  ReleaseAutoHide();
  if (picture.isNull()) return;
  previewImg_ = picture;
  pwWait_->hide();
  Redraw();
}

void BallonViewer::Redraw() { update(); }

void BallonViewer::PaintContent(QPainter& g, const QRegion&) {
  if (previewImg_.isNull()) return;
  const QRectF at = BallonGeometry::FitInBody(GetContentRect(), previewImg_.width(), previewImg_.height());
  g.setRenderHint(QPainter::SmoothPixmapTransform);
  g.drawImage(at, previewImg_, QRectF(previewImg_.rect()));
}
