/*
 * Keeps the picture and the callback it was last given and schedules a repaint whenever either is
 * replaced.
 */
#include "sandbox/SandboxCanvas.h"

#include "core/ErrMng.h"

#include <QPainter>

SandboxCanvas::SandboxCanvas(QWidget* parent) : QWidget(parent) {}

void SandboxCanvas::SetBackdrop(const QImage& backdrop) {
  backdrop_ = backdrop;
  update();
}

void SandboxCanvas::SetPaint(std::function<void(QPainter&)> paint) {
  paint_ = std::move(paint);
  update();
}

void SandboxCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!backdrop_.isNull()) painter.drawImage(QPointF(0, 0), backdrop_);
  // An unset callback is skipped, since calling an empty std::function throws.
  if (paint_) ErrMng::Guarded([&] { paint_(painter); });
}
