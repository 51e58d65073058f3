#include "panels/PicEditServices.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace PicEditServices {

void PaintPicture(QPainter& g, const QImage& picture, double maxScale) {
  QPaintDevice* device = g.device();
  if (!g.isActive() || !device || picture.isNull() || !(maxScale > 0)) return;
  // The device's size in pixels; a picture's own metrics already count pixels.
  const double ratio = device->devicePixelRatioF();
  const bool isPicture = device->devType() == QInternal::Image;
  const double width = isPicture ? static_cast<QImage*>(device)->width() : device->width() * ratio;
  const double height = isPicture ? static_cast<QImage*>(device)->height() : device->height() * ratio;
  const double scale = std::min({maxScale, width / picture.width(), height / picture.height()});
  if (!(scale > 0)) return;
  const double w = picture.width() * scale;
  const double h = picture.height() * scale;
  const double x = std::trunc((width - w) * 0.5);
  const double y = std::trunc((height - h) * 0.5);
  g.save();
  g.setRenderHint(QPainter::SmoothPixmapTransform, scale != 1.0);
  g.drawImage(QRectF(x / ratio, y / ratio, w / ratio, h / ratio), picture, QRectF(picture.rect()));
  g.restore();
}

}  // namespace PicEditServices
