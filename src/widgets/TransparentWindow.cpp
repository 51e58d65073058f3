#include "widgets/TransparentWindow.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>

namespace {

Qt::WindowFlags FlagsFor(bool plainBox) {
  Qt::WindowFlags flags = Qt::Tool | Qt::WindowStaysOnTopHint;
  if (plainBox) flags |= Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus;
  return flags;
}

}  // namespace

TransparentWindow::TransparentWindow(QWidget* parent, bool plainBox) : QWidget(parent, FlagsFor(plainBox)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
}

void TransparentWindow::UpdateShapeMask() {
  if (maskPending_) return;
  maskPending_ = true;
  QTimer::singleShot(0, this, &TransparentWindow::ApplyShapeMask);
}

void TransparentWindow::ApplyShapeMask() {
  maskPending_ = false;
  if (!isVisible() || width() <= 0 || height() <= 0) return;
  const QRegion region = PaintedShape();
  // An empty region would lift the mask altogether; one pixel outside the window hides it all.
  setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
}

QRegion TransparentWindow::PaintedShape() {
  QImage shape(size(), QImage::Format_ARGB32_Premultiplied);
  shape.fill(Qt::transparent);
  // Rendering is clipped to the mask in place, so the old shape is lifted first: a window that
  // grew or moved its pointer to another edge would otherwise keep its old outline.
  if (!mask().isEmpty()) clearMask();
  render(&shape, QPoint(), QRegion(), QWidget::DrawChildren);
  return QRegion(QBitmap::fromImage(shape.createAlphaMask()));
}

void TransparentWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (opened_) return;
  opened_ = true;
  update();
  UpdateShapeMask();
  OnOpen();
}
