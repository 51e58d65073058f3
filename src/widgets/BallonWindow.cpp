/*
 * Places, paints and hides a speech balloon window. SetPoint asks BallonGeometry for a position,
 * stores the side and the aimed-at point, moves the window and restarts the hide countdown.
 * paintEvent later derives the body and pointer from those stored values and the window's current
 * position, then lets PaintContent draw on top. The countdown ends in ExecHide, called by name.
 */
#include "widgets/BallonWindow.h"

#include "core/MPicMng.h"
#include "core/MivoCallback.h"
#include "core/RbExWinMng.h"
#include "tasks/TaskWaitRun.h"
#include "themes/OrvelStyleMng.h"
#include "widgets/BallonGeometry.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QScreen>

namespace {

Coordinates::sRect ToRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// The available area of the screen holding the point, else of the primary screen.
Coordinates::sRect AvailableAreaAt(Coordinates::sPoint point) {
  std::vector<Coordinates::sRect> screens;
  std::vector<Coordinates::sRect> areas;
  QList<QScreen*> list = QGuiApplication::screens();
  // AreaHolding falls back to the first entry, so the primary screen has to lead the list.
  if (QScreen* primary = QGuiApplication::primaryScreen()) {
    list.removeAll(primary);
    list.prepend(primary);
  }
  for (QScreen* screen : list) {
    screens.push_back(ToRect(screen->geometry()));
    areas.push_back(ToRect(screen->availableGeometry()));
  }
  return BallonGeometry::AreaHolding(point, screens, areas);
}

}  // namespace

BallonWindow::BallonWindow(QWidget* parent) : TransparentWindow(parent, true) {}

BallonWindow::~BallonWindow() {
  // The runner's callback was made for this window, so the countdown must not outlast it.
  if (AutoHideRunner) AutoHideRunner->Stop();
}

const CallbackTarget::MethodTable& BallonWindow::CallbackMethods() const {
  static const MethodTable table = {{"ExecHide", 0, [](CallbackTarget& target, const VariantArray&) -> Variant {
                                       Self<BallonWindow>(target).ExecHide();
                                       return {};
                                     }}};
  return table;
}

Coordinates::sRect BallonWindow::GetContentRect() const {
  return BallonGeometry::ContentRect(Direction, width(), height());
}

// A target without size has the same anchor for all four sides: the point itself.
void BallonWindow::SetPoint(int64_t x, int64_t y, bool autoDirection) { SetPoint({x, y, 0, 0}, autoDirection); }

void BallonWindow::SetPoint(Coordinates::sRect target, bool autoDirection) {
  if (Direction < 0 || Direction > 3) return;
  // The screen is picked once, from the anchor of the current side; with autoDirection all four
  // sides are then compared within that one area.
  const Coordinates::sRect avail = AvailableAreaAt(BallonGeometry::Anchor(target, Direction));
  const auto placement =
      BallonGeometry::Place(target, Direction, {int64_t(width()), int64_t(height())}, avail, autoDirection);
  if (!placement) return;
  Direction = placement->Direction;
  PDirection = placement->PDirection;
  move(int(placement->Left), int(placement->Top));
  update();  // the pointer moves with the window
  UpdateShapeMask();
  RestartAutoHide();
}

// Replaces any running countdown, so at most one runner is held and the full time starts again.
// With AutoHideSeconds at 0 or less, or while held, the old one is stopped and none is started.
void BallonWindow::RestartAutoHide() {
  if (AutoHideRunner) {
    AutoHideRunner->Stop();
    AutoHideRunner.reset();
  }
  if (AutoHideSeconds > 0 && !autoHideHeld_)
    AutoHideRunner = TaskWaitRun::Create(AutoHideSeconds, MivoCallback::Create(this, QStringLiteral("ExecHide")));
}

void BallonWindow::HoldAutoHide() {
  // The flag outlives this call: a SetPoint made during the hold starts no countdown either.
  autoHideHeld_ = true;
  RestartAutoHide();
}

void BallonWindow::ReleaseAutoHide() {
  autoHideHeld_ = false;
  RestartAutoHide();
}

void BallonWindow::resizeEvent(QResizeEvent* event) {
  // The body and pointer are computed from the window's size, so the mask is rebuilt after each
  // resize.
  TransparentWindow::resizeEvent(event);
  UpdateShapeMask();
}

void BallonWindow::Show() { RbExWinMng::OrderFront(this); }

void BallonWindow::ExecHide() { RbExWinMng::OrderOut(this); }

QColor BallonWindow::BGColor() const {
  return StyleValueConv::ToColor(OrvelStyleMng::GetProp(QStringLiteral("app.balloon"), QStringLiteral("fillColor"),
                                        OrvelStyleMng::kTypeColor));
}

void BallonWindow::PaintContent(QPainter&, const QRegion&) {}

void BallonWindow::paintEvent(QPaintEvent* event) {
  const int w = width();
  const int h = height();
  QPainter g(this);
  // Erases what was painted before. The mode must go back to SourceOver afterwards, or drawing the
  // balloon would erase too.
  g.setCompositionMode(QPainter::CompositionMode_Clear);
  g.fillRect(rect(), Qt::transparent);
  g.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (w <= 0 || h <= 0) return;

  // Drawn at device pixels, so the balloon stays sharp on a high-resolution display.
  const qreal ratio = devicePixelRatioF();
  // At a ratio of 1.5 a 284 x 224 window gets a 426 x 336 picture. Setting the same ratio on it
  // lets the painter below keep using window coordinates.
  QImage picture = MPicMng::NewMPicture(int64_t(w * ratio), int64_t(h * ratio), 32, 1, 1, true);
  picture.setDevicePixelRatio(ratio);
  {
    // The block ends this painter before the picture is drawn into the window.
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(BGColor());
    const Coordinates::sRect r = GetContentRect();
    p.drawRoundedRect(QRect(int(r.x), int(r.y), int(r.w), int(r.h)), 4, 4);
    // PDirection is in screen coordinates, so the window's position is subtracted: a point at x =
    // 950 over a window at 716 puts the tip at 234.
    const int64_t tip = BallonGeometry::PointerTip(Direction, PDirection, {x(), y()}, w, h);
    const auto triangle = BallonGeometry::PointerTriangle(Direction, tip, w, h);
    QPolygon polygon;
    for (const auto& point : triangle) polygon << QPoint(int(point.x), int(point.y));
    // The triangle's base lies on the body's edge and uses the same brush without a pen, so the
    // two join without a line.
    p.drawPolygon(polygon);
  }
  g.drawImage(QPoint(0, 0), picture);
  PaintContent(g, event->region());
}
