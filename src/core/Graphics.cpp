/*
 * Draws shapes, pictures and text in the current colour through a QPainter, each with an optional
 * soft shadow. Every drawing method wraps its painting in a function and passes it with its bounds
 * to Draw, which runs it once on the target and, if a shadow is set, once before that on an
 * off-screen layer. CastShadow keeps only the layer's alpha, blurs it with three box passes, and
 * paints it in translucent black at the shadow's offset.
 */
#include "core/Graphics.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Box radii of three passes whose result approximates a Gaussian of sigma.
std::vector<int> BoxRadii(double sigma) {
  constexpr int passes = 3;
  // The ideal box width is rarely an odd whole number, so the passes mix the odd widths on either
  // side of it. For sigma 2 the ideal is about 4.12, giving widths 3 and 5; mIdeal is 1.5, so m is
  // 2 and the radii are 1, 1 and 2.
  const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double mIdeal =
      (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) / (-4.0 * lower - 4);
  const int m = static_cast<int>(std::lround(mIdeal));
  std::vector<int> radii;
  for (int i = 0; i < passes; ++i) radii.push_back(((i < m ? lower : upper) - 1) / 2);
  return radii;
}

// One box pass over `count` values spaced by `stride`, zero outside.
void BoxLine(uint8_t* data, int count, int stride, int radius, std::vector<uint8_t>& scratch) {
  scratch.resize(static_cast<size_t>(count));
  // The pass writes its results over data, while the running sum still needs the old values behind
  // it; hence the copy.
  for (int i = 0; i < count; ++i) scratch[static_cast<size_t>(i)] = data[static_cast<ptrdiff_t>(i) * stride];
  const int window = 2 * radius + 1;
  int sum = 0;
  // Starts one value short of the first window, because the loop adds the entering value before it
  // writes.
  for (int i = 0; i < std::min(radius, count); ++i) sum += scratch[static_cast<size_t>(i)];
  for (int i = 0; i < count; ++i) {
    const int enter = i + radius;
    const int leave = i - radius - 1;
    if (enter < count) sum += scratch[static_cast<size_t>(enter)];
    if (leave >= 0) sum -= scratch[static_cast<size_t>(leave)];
    // Divides by the full window even at the ends, so values there fade as if zeros lay beyond;
    // half a window is added to round to nearest. With radius 1, 0 0 255 0 0 becomes 0 85 85 85 0.
    data[static_cast<ptrdiff_t>(i) * stride] = static_cast<uint8_t>((sum + window / 2) / window);
  }
}

void BlurAlpha(std::vector<uint8_t>& alpha, int width, int height, double sigma) {
  if (sigma <= 0) return;
  std::vector<uint8_t> scratch;
  for (int radius : BoxRadii(sigma)) {
    if (radius < 1) continue;
    for (int y = 0; y < height; ++y) BoxLine(alpha.data() + static_cast<ptrdiff_t>(y) * width, width, 1, radius, scratch);
    for (int x = 0; x < width; ++x) BoxLine(alpha.data() + x, height, width, radius, scratch);
  }
}

}  // namespace

// painter_ points into own_, so own_ has to be initialised first.
Graphics::Graphics(QPaintDevice* device) : own_(std::in_place, device), painter_(&*own_) {}

// Borrows the painter, which must outlive this object.
Graphics::Graphics(QPainter& painter) : painter_(&painter) {}

int Graphics::Width() const { return painter_->device() ? painter_->device()->width() : 0; }

int Graphics::Height() const { return painter_->device() ? painter_->device()->height() : 0; }

void Graphics::SetShadow(float dx, float dy, float blur) {
  if (dx == 0 && dy == 0 && blur == 0) {
    shadow_.reset();
  } else {
    // A negative blur counts as 0, which gives a hard-edged shadow.
    shadow_ = Shadow{dx, dy, std::max(blur, 0.0f)};
  }
}

void Graphics::FillRect(const QRectF& r) {
  Draw(r, [&](QPainter& p) { p.fillRect(r, foreColor_); });
}

void Graphics::DrawRect(const QRectF& r) {
  Draw(r, [&](QPainter& p) {
    p.save();
    p.setPen(QPen(foreColor_, 1));
    p.setBrush(Qt::NoBrush);
    // The pen is centred on the outline, so the half-unit inset keeps the 1-unit stroke inside r:
    // a 10-wide rectangle is stroked from 0.5 to 9.5 and covers 0 to 10.
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    p.restore();
  });
}

void Graphics::FillOval(const QRectF& r) {
  Draw(r, [&](QPainter& p) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(foreColor_);
    p.drawEllipse(r);
    p.restore();
  });
}

void Graphics::DrawLine(const QPointF& from, const QPointF& to) {
  // The bounds size the shadow layer. Normalising handles a line drawn backwards, and the extra
  // unit makes room for the pen, without which a horizontal line would have no height.
  const QRectF bounds = QRectF(from, to).normalized().adjusted(-1, -1, 1, 1);
  Draw(bounds, [&](QPainter& p) {
    p.save();
    p.setPen(QPen(foreColor_, 1));
    p.drawLine(from, to);
    p.restore();
  });
}

void Graphics::FillPath(const QPainterPath& path) {
  Draw(path.boundingRect(), [&](QPainter& p) { p.fillPath(path, foreColor_); });
}

void Graphics::DrawPicture(const QImage& picture, const QPointF& at) {
  Draw(QRectF(at, picture.deviceIndependentSize()), [&](QPainter& p) { p.drawImage(at, picture); });
}

void Graphics::DrawPicture(const QImage& picture, const QRectF& target, const QRectF& source) {
  Draw(target, [&](QPainter& p) { p.drawImage(target, picture, source); });
}

void Graphics::DrawString(const QString& text, double x, double y) {
  // The font's rectangle is relative to the baseline origin, so y is the baseline, not the top of
  // the text.
  const QRectF bounds = QFontMetricsF(painter_->font()).boundingRect(text).translated(x, y).adjusted(-2, -2, 2, 2);
  Draw(bounds, [&](QPainter& p) {
    p.save();
    p.setPen(foreColor_);
    p.drawText(QPointF(x, y), text);
    p.restore();
  });
}

// With a shadow, draw runs twice on different painters, so it must paint the same each time and
// leave the painter's state as it found it. The shadow goes first to lie beneath the shape.
void Graphics::Draw(const QRectF& bounds, const std::function<void(QPainter&)>& draw) {
  if (shadow_) CastShadow(bounds, draw);
  draw(*painter_);
}

void Graphics::CastShadow(const QRectF& bounds, const std::function<void(QPainter&)>& draw) {
  QPaintDevice* device = painter_->device();
  if (!device) return;
  const qreal ratio = device->devicePixelRatioF();
  const double sigma = shadow_->blur * ratio / 2;
  // Three sigma hold nearly all of the blur. Blur 4 at ratio 2 gives sigma 4 and a margin of 14
  // device pixels.
  const int margin = static_cast<int>(std::ceil(3 * sigma)) + 2;
  // The shadow is offset on the device; the vertical offset counts upwards.
  const QPointF offset(shadow_->dx * ratio, -shadow_->dy * ratio);

  const QTransform world = painter_->worldTransform();
  QRect layerRect = (world * QTransform::fromScale(ratio, ratio)).mapRect(bounds).toAlignedRect();
  layerRect.adjust(-margin, -margin, margin, margin);
  // Only what can land on the device is rendered.
  const QRect onDevice = QRect(0, 0, qCeil(device->width() * ratio), qCeil(device->height() * ratio))
                             .translated(-offset.toPoint())
                             .adjusted(-margin, -margin, margin, margin);
  layerRect &= onDevice;
  if (layerRect.isEmpty()) return;

  QImage layer(layerRect.size(), QImage::Format_ARGB32_Premultiplied);
  if (layer.isNull()) return;  // no memory for the shadow: the shape is still drawn
  layer.fill(Qt::transparent);
  layer.setDevicePixelRatio(ratio);
  {
    QPainter lp(&layer);
    lp.setRenderHints(painter_->renderHints());
    lp.setFont(painter_->font());
    lp.setPen(painter_->pen());
    lp.setBrush(painter_->brush());
    // Moves the layer's top-left corner to its origin; layerRect is in device pixels, so it is
    // divided by the ratio.
    lp.setWorldTransform(world * QTransform::fromTranslate(-layerRect.x() / ratio, -layerRect.y() / ratio));
    draw(lp);
  }

  const int w = layer.width();
  const int h = layer.height();
  std::vector<uint8_t> alpha(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
    for (int x = 0; x < w; ++x) alpha[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(qAlpha(row[x]));
  }
  BlurAlpha(alpha, w, h, sigma);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
    // A third of the blurred alpha: 255 becomes 85. Black stays valid premultiplied colour at any
    // alpha.
    for (int x = 0; x < w; ++x) row[x] = qRgba(0, 0, 0, (alpha[static_cast<size_t>(y) * w + x] + 1) / 3);
  }

  painter_->save();
  // The layer was already rendered with the world transform, which must not apply a second time.
  painter_->setWorldTransform(QTransform());
  painter_->drawImage(QPointF((layerRect.x() + offset.x()) / ratio, (layerRect.y() + offset.y()) / ratio), layer);
  painter_->restore();
}
