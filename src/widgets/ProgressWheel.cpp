/*
 * A child timer advances step_ around the twelve spokes and asks for a repaint, and paintEvent
 * works out the fading from step_ alone. Showing and hiding the widget start and stop the timer,
 * so a hidden wheel does not tick.
 */
#include "widgets/ProgressWheel.h"

#include <QPainter>
#include <QTimer>

namespace {
constexpr int kSpokes = 12;
constexpr int kStepMs = 80;
}  // namespace

ProgressWheel::ProgressWheel(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
  // Clicks on the wheel reach the widget beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_->setInterval(kStepMs);
  connect(timer_, &QTimer::timeout, this, [this] {
    step_ = (step_ + 1) % kSpokes;
    update();
  });
}

void ProgressWheel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  timer_->start();
}

void ProgressWheel::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  timer_->stop();
}

void ProgressWheel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal side = qMin(width(), height());
  p.translate(width() / 2.0, height() / 2.0);
  QPen pen(palette().color(QPalette::WindowText));
  pen.setWidthF(qMax<qreal>(2.0, side / 12.0));
  pen.setCapStyle(Qt::RoundCap);
  for (int i = 0; i < kSpokes; ++i) {
    // The bright spoke leads; the ones behind it fade.
    const int age = (step_ - i + kSpokes) % kSpokes;
    QColor color = pen.color();
    // With step_ 0, spoke 0 has age 0 and alpha 1.0, spoke 11 has age 1 and about 0.93, and spoke
    // 1 has age 11 and 0.2.
    color.setAlphaF(1.0 - 0.8 * age / (kSpokes - 1));
    pen.setColor(color);
    p.setPen(pen);
    p.save();
    p.rotate(360.0 * i / kSpokes);
    // For a side of 100 the spoke runs from 22 to 42 off the centre; its round cap adds about 4,
    // which stays within the 50 available.
    p.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.42));
    p.restore();
  }
}
