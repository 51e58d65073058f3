/*
 * Setters and mouse handlers change the state flags and ask for a repaint; paintEvent then turns
 * the flags into opacities through BgAlpha and IconAlpha and draws the background and the icon's
 * silhouette. A left press sets isDragging_, which lasts until the left button's release. In
 * between, mouseMoveEvent watches the button's border itself and calls the same MouseEnter and
 * MouseExit that Qt's own enter and leave events use.
 */
#include "widgets/MonoColorButton.h"

#include "core/Math.h"
#include "widgets/LocalPoint.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// Turns transparency into the painter's opacity: a pressed background of 150 gives about 0.41, a
// hovered one of 225 about 0.12, and 255 gives 0.
double OpacityFor(int64_t alpha) { return 1.0 - static_cast<double>(alpha) / 255.0; }

}  // namespace

MonoColorButton::MonoColorButton(QWidget* parent) : QWidget(parent) {}

void MonoColorButton::SetIcon(const QImage& icon) {
  PrIcon = icon;
  update();
}

void MonoColorButton::SetEnabled(bool enabled) {
  PrEnabled = enabled;
  update();
}

void MonoColorButton::SetChecked(bool checked) {
  PrChecked = checked;
  update();
}

void MonoColorButton::SetMainColor(const QColor& color) {
  PrMainColor = color;
  update();
}

int64_t MonoColorButton::BgAlpha() const {
  if (!PrEnabled) return 255;
  if (isActived_) return 150;
  if (PrChecked) return 190;
  if (isHovered_) return 225;
  return 255;
}

int64_t MonoColorButton::IconAlpha() const { return PrEnabled ? 0 : 170; }

QColor MonoColorButton::ColorForAlpha(const QColor& color, int64_t alpha) {
  QColor result = color;
  // QColor counts alpha as opacity, hence the subtraction: a transparency of 170 becomes a Qt
  // alpha of 85.
  result.setAlpha(255 - static_cast<int>(Math::Between(alpha, 0, 255)));
  return result;
}

void MonoColorButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setOpacity(OpacityFor(BgAlpha()));
  painter.setPen(Qt::NoPen);
  painter.setBrush(PrMainColor);
  painter.drawRoundedRect(rect(), 4, 4);

  if (PrIcon.isNull()) return;
  // The silhouette is built in device pixels and drawn back into the logical rectangle, so it
  // stays sharp on dense screens: a width of 40 at a ratio of 1.5 gives a picture 60 pixels wide.
  const qreal scale = devicePixelRatioF();
  const int w = static_cast<int>(width() * scale);
  const int h = static_cast<int>(height() * scale);
  if (w < 1 || h < 1) return;
  painter.setOpacity(OpacityFor(IconAlpha()));
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(QRectF(rect()), Silhouette(w, h));
}

QImage MonoColorButton::Silhouette(int w, int h) const {
  QImage mask(w, h, QImage::Format_RGB32);
  // Transparent parts of the icon show this white, so they count as light and come out clear.
  mask.fill(Qt::white);
  {
    // The inner block ends this painter before the mask's pixels are read below.
    QPainter maskPainter(&mask);
    maskPainter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    maskPainter.drawImage(QRectF(0, 0, w, h), PrIcon);
  }
  const QRgb color = PrMainColor.rgb();
  QImage picture(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    QRgb* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
    // Darkness becomes opacity: black (grey 0) gives alpha 255, grey 128 gives 127 and white gives
    // 0. The icon's own hue is lost.
    for (int x = 0; x < w; ++x) out[x] = qRgba(qRed(color), qGreen(color), qBlue(color), 255 - qGray(in[x]));
  }
  return picture;
}

void MonoColorButton::mousePressEvent(QMouseEvent* event) {
  if (!PrEnabled || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  isActived_ = true;
  isDragging_ = true;
  pointerInside_ = true;
  update();
}

void MonoColorButton::mouseMoveEvent(QMouseEvent* event) {
  if (!isDragging_) {
    event->ignore();
    return;
  }
  const Coordinates::sPoint p = LocalPoint::Of(event->position());
  const bool inside = rect().contains(static_cast<int>(p.x), static_cast<int>(p.y));
  // Moves that stay on one side of the border change nothing, so they cause no repaint.
  if (inside == pointerInside_) return;
  pointerInside_ = inside;
  if (inside)
    MouseEnter();
  else
    MouseExit();
}

void MonoColorButton::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing another button during a left press leaves that press under way.
  if (!isDragging_ || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  // The flags are cleared before Action runs, so a nested event loop inside it finds the button
  // idle. Hover is cleared too and returns with the next enter event.
  isDragging_ = false;
  isHovered_ = false;
  isActived_ = false;
  update();
  if (LocalPoint::IsInSize(LocalPoint::Of(event->position()), width(), height()) && Action) Action();
}

void MonoColorButton::enterEvent(QEnterEvent*) { MouseEnter(); }

void MonoColorButton::leaveEvent(QEvent*) { MouseExit(); }

void MonoColorButton::MouseEnter() {
  // A disabled button ignores entering but still clears on leaving.
  if (!PrEnabled) return;
  isHovered_ = true;
  // Back over the button with the mouse still down: pressed again.
  isActived_ = isDragging_;
  update();
}

void MonoColorButton::MouseExit() {
  isHovered_ = false;
  isActived_ = false;
  update();
}
