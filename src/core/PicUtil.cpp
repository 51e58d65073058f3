/*
 * Resamples pictures into newly allocated images and clears white pixels in a copy, so the
 * caller's picture is never changed. Both resizers work out a target rectangle, get an image from
 * MPicMng::NewMPicture and let DrawInto paint the source into it with smooth scaling.
 */
#include "core/PicUtil.h"

#include "core/MPicMng.h"

#include <QPainter>
#include <algorithm>

namespace PicUtil {
namespace {

void DrawInto(QImage& target, const QRectF& where, const QImage& source) {
  QPainter painter(&target);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(where, source);
}

}  // namespace

QImage PicUtil_ResizePictureWithLongSide(const QImage& picture, int64_t longSide) {
  if (picture.isNull()) return {};
  const double scale = static_cast<double>(longSide) / std::max(picture.width(), picture.height());
  // Adding 0.5 before the cut rounds to the nearest pixel: 300 x 200 with longSide 100 has a
  // height of 66.67 and becomes 100 x 67.
  const auto w = static_cast<int64_t>(picture.width() * scale + 0.5);
  const auto h = static_cast<int64_t>(picture.height() * scale + 0.5);
  QImage result = MPicMng::NewMPicture(w, h, 32, 1, 1);
  DrawInto(result, QRectF(0, 0, static_cast<double>(w), static_cast<double>(h)), picture);
  return result;
}

QImage PicUtil_ResizePicture(const QImage& picture, int64_t width, int64_t height, bool keepProportions,
                             float maxScale) {
  if (picture.isNull()) return {};
  if (!keepProportions) {
    QImage result = MPicMng::NewMPicture(width, height, 32, 1, 1);
    DrawInto(result, QRectF(0, 0, static_cast<double>(width), static_cast<double>(height)), picture);
    return result;
  }
  // The tightest of the three limits wins: 400 x 200 into 100 x 100 with maxScale 1 gives
  // min(0.25, 0.5, 1) = 0.25, so left is 0, top is 25 and the covered area is 100 x 50.
  const float scale = static_cast<float>(std::min({static_cast<double>(width) / picture.width(),
                                                   static_cast<double>(height) / picture.height(),
                                                   static_cast<double>(maxScale)}));
  const auto left = static_cast<int64_t>((static_cast<double>(width) - picture.width() * static_cast<double>(scale)) * 0.5);
  const auto top = static_cast<int64_t>((static_cast<double>(height) - picture.height() * static_cast<double>(scale)) * 0.5);
  const QRectF where(static_cast<double>(left), static_cast<double>(top), static_cast<double>(width - 2 * left),
                     static_cast<double>(height - 2 * top));
  // Transparent margins; the covered area is opaque, the source composed over white there.
  QImage result = MPicMng::NewMPicture(width, height, 32, 1, 1, /*transparent=*/true);
  {
    // This painter must end before DrawInto opens its own, since an image takes one painter at a
    // time.
    QPainter painter(&result);
    painter.fillRect(where, Qt::white);
  }
  DrawInto(result, where, picture);
  return result;
}

QImage PicUtil_WhiteTransparent(const QImage& picture) {
  if (picture.isNull()) return {};
  // Unpremultiplied, so that a white pixel is told by its colour whatever its alpha.
  QImage result = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < result.height(); ++y) {
    // The converted image may still share its pixels with picture; the non-const scanLine detaches
    // them, so picture keeps its white.
    auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < result.width(); ++x)
      if ((line[x] & 0x00FFFFFFu) == 0x00FFFFFFu) line[x] = 0;
  }
  return result.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace PicUtil
