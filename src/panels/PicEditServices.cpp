/*
 * Fits a picture into a paint device, and cuts rectangles out of pictures without altering pixel
 * values. For a cut, WithWholePixels first gives pixels of 4 or 8 bytes, NewPictureLike makes a
 * white target in that same format, and CutOut copies the overlapping rows.
 */
#include "panels/PicEditServices.h"

#include "core/Exceptions.h"
#include "core/MPicMng.h"
#include "messages/MC.h"

#include <QColorSpace>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace PicEditServices {

void PaintPicture(QPainter& g, const QImage& picture, double maxScale) {
  QPaintDevice* device = g.device();
  // Written as a negated comparison so that a NaN maxScale is turned away too.
  if (!g.isActive() || !device || picture.isNull() || !(maxScale > 0)) return;
  // The device's size in pixels; a picture's own metrics already count pixels.
  const double ratio = device->devicePixelRatioF();
  const bool isPicture = device->devType() == QInternal::Image;
  const double width = isPicture ? static_cast<QImage*>(device)->width() : device->width() * ratio;
  const double height = isPicture ? static_cast<QImage*>(device)->height() : device->height() * ratio;
  // A 400 x 300 picture in a 200 x 200 device with maxScale 1 gets min(1, 0.5, 0.67) = 0.5: it is
  // drawn 200 x 150 at x 0, y 25.
  const double scale = std::min({maxScale, width / picture.width(), height / picture.height()});
  if (!(scale > 0)) return;
  const double w = picture.width() * scale;
  const double h = picture.height() * scale;
  const double x = std::trunc((width - w) * 0.5);
  const double y = std::trunc((height - h) * 0.5);
  g.save();
  g.setRenderHint(QPainter::SmoothPixmapTransform, scale != 1.0);
  // The painter takes logical units, so the pixel values are divided by the ratio again: at ratio
  // 2, 400 pixels are 200 units.
  g.drawImage(QRectF(x / ratio, y / ratio, w / ratio, h / ratio), picture, QRectF(picture.rect()));
  g.restore();
}

void ThrowNoMemory(int64_t width, int64_t height) {
  throw OutOfMemoryException(MC::FillMsg(MC::Msg_Edit_NoMemory(), QString::number(width), QString::number(height)));
}

QImage WithWholePixels(const QImage& picture) {
  if (picture.isNull() || picture.depth() == 32 || picture.depth() == 64) return picture;
  QImage whole = picture.convertToFormat(QImage::Format_ARGB32);
  if (whole.isNull()) ThrowNoMemory(picture.width(), picture.height());
  return whole;
}

QImage NewPictureLike(const QImage& picture, int64_t width, int64_t height) {
  const QImage::Format format =
      picture.depth() == 32 || picture.depth() == 64 ? picture.format() : QImage::Format_ARGB32;
  QImage made;
  if (QImage::toPixelFormat(format).bitsPerPixel() == 32) {
    // Opaque white has the same bytes in every 32-bit format.
    made = MPicMng::NewMPicture(width, height, 32, 1, 1);
    made.reinterpretAsFormat(format);
  } else {
    // The order matters: height is known to be at least 1 before the division, and width fits an
    // int, so width * 8 cannot overflow. Dividing the limit avoids the product of all three.
    if (width >= 1 && height >= 1 && width <= INT_MAX && height <= INT_MAX &&
        width * 8 <= MPicMng::kMaxPictureBytes / height)
      made = QImage(int(width), int(height), format);
    if (made.isNull()) ThrowNoMemory(width, height);
    made.fill(Qt::white);
  }
  made.setColorSpace(picture.colorSpace());
  made.setDotsPerMeterX(picture.dotsPerMeterX());
  made.setDotsPerMeterY(picture.dotsPerMeterY());
  return made;
}

QImage CutOut(const QImage& picture, const Coordinates::sRect& rect) {
  const QImage source = WithWholePixels(picture);
  // Made from source rather than picture, so that both have the same format and the byte copy
  // below is valid.
  QImage result = NewPictureLike(source, rect.w, rect.h);
  // Clamped first so that a rectangle far outside the picture cannot overflow the intersection.
  const QRect inside = QRect(0, 0, source.width(), source.height())
                           .intersected(QRect(int(std::clamp<int64_t>(rect.x, INT_MIN / 2, INT_MAX / 2)),
                                              int(std::clamp<int64_t>(rect.y, INT_MIN / 2, INT_MAX / 2)),
                                              int(rect.w), int(rect.h)));
  if (inside.isEmpty()) return result;
  // Row by row as bytes: no conversion, so no value changes.
  const qsizetype pixel = source.depth() / 8;
  // Where the overlap starts in the result: with rect.x = -10 the overlap begins at 0, so to.x()
  // is 10 and ten columns on the left stay white.
  const QPoint to(int(inside.x() - rect.x), int(inside.y() - rect.y));
  for (int y = 0; y < inside.height(); ++y)
    std::memcpy(result.scanLine(to.y() + y) + to.x() * pixel, source.constScanLine(inside.y() + y) + inside.x() * pixel,
                size_t(inside.width() * pixel));
  return result;
}

}  // namespace PicEditServices
