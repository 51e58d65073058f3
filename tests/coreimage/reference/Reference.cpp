/*
 * Holds the pixels and colour conversions that the reference filters are built on. A picture
 * enters through FromPicture, which flips it to y up and turns sRGB bytes into premultiplied
 * linear doubles; ToPicture undoes both steps. Between them, point filters go through MapPixels,
 * using Straight and Premultiplied around formulas that need the colour without its alpha. Reads
 * outside an image's rectangle give transparent, so filters can sample past the edges.
 */
#include "reference/Reference.h"

#include <algorithm>
#include <cmath>

namespace fxref {

// Every pixel starts out clear, so callers only write the ones they compute. Rows are stored from
// the lowest y upwards.
RefImage::RefImage(const QRect& rect) : rect_(rect), px_(size_t(rect.width()) * size_t(rect.height())) {}

RefImage RefImage::FromPicture(const QImage& picture) {
  const QImage p = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  RefImage image(QRect(0, 0, p.width(), p.height()));
  for (int row = 0; row < p.height(); ++row)
    for (int x = 0; x < p.width(); ++x) {
      // Alpha is divided out before decoding because the sRGB curve isn't linear: decoding a
      // premultiplied byte would give the wrong colour.
      const QRgb straight = qUnpremultiply(p.pixel(x, row));
      const double a = qAlpha(straight) / 255.0;
      image.Ref(x, p.height() - 1 - row) = Premultiplied(
          {DecodeSrgb(qRed(straight) / 255.0), DecodeSrgb(qGreen(straight) / 255.0), DecodeSrgb(qBlue(straight) / 255.0), a});
    }
  return image;
}

RefPixel RefImage::At(int x, int y) const {
  if (!rect_.contains(x, y)) return {};
  return px_[size_t(y - rect_.y()) * size_t(rect_.width()) + size_t(x - rect_.x())];
}

RefPixel& RefImage::Ref(int x, int y) {
  // There is no bounds check as in At: the caller must keep (x, y) inside Rect().
  return px_[size_t(y - rect_.y()) * size_t(rect_.width()) + size_t(x - rect_.x())];
}

RefPixel RefImage::Bilinear(double x, double y) const {
  const double fx = x - 0.5, fy = y - 0.5;
  // Uses floor rather than a plain cast, which would round negative coordinates towards zero and
  // pick the wrong neighbours. For x = 2.75, fx is 2.25, so pixel 2 weighs 0.75 and pixel 3 weighs
  // 0.25. Neighbours outside the rectangle count as transparent, which fades the border.
  const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
  const double tx = fx - ix, ty = fy - iy;
  RefPixel sum;
  const auto add = [&](int px, int py, double w) {
    const RefPixel p = At(px, py);
    sum.r += p.r * w, sum.g += p.g * w, sum.b += p.b * w, sum.a += p.a * w;
  };
  add(ix, iy, (1 - tx) * (1 - ty));
  add(ix + 1, iy, tx * (1 - ty));
  add(ix, iy + 1, (1 - tx) * ty);
  add(ix + 1, iy + 1, tx * ty);
  return sum;
}

QImage RefImage::ToPicture() const {
  QImage picture(rect_.width(), rect_.height(), QImage::Format_ARGB32_Premultiplied);
  const auto byte = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  for (int y = rect_.y(); y <= rect_.bottom(); ++y)
    for (int x = rect_.x(); x <= rect_.right(); ++x) {
      const RefPixel p = At(x, y);
      QRgb value = 0;
      if (p.a > 0) {
        const RefPixel s = Straight(p);
        // Encodes the straight colour first and premultiplies the bytes last, the reverse order of
        // FromPicture.
        value = qPremultiply(qRgba(byte(EncodeSrgb(s.r)), byte(EncodeSrgb(s.g)), byte(EncodeSrgb(s.b)), byte(p.a)));
      }
      picture.setPixel(x - rect_.x(), rect_.bottom() - y, value);
    }
  return picture;
}

double DecodeSrgb(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double EncodeSrgb(double v) {
  // The clamp also keeps negative values, which a rotated hue can produce, within the curve's
  // range.
  v = std::clamp(v, 0.0, 1.0);
  return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

RefPixel Straight(const RefPixel& p) {
  // Avoids dividing by zero; the colour of an uncovered pixel is dropped.
  if (p.a <= 0) return {};
  return {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

RefPixel Premultiplied(const RefPixel& p) { return {p.r * p.a, p.g * p.a, p.b * p.a, p.a}; }

double Number(const fx::Filter& filter, const char* key) { return filter.GetValue(QLatin1String(key)).ToDouble(); }
QPointF Vector(const fx::Filter& filter, const char* key) { return filter.GetValue(QLatin1String(key)).ToVector(); }
QTransform Transform(const fx::Filter& filter, const char* key) {
  return filter.GetValue(QLatin1String(key)).ToTransform();
}

RefImage MapPixels(const RefImage& in, const QRect& out, const std::function<RefPixel(const RefPixel&)>& f) {
  RefImage result(out);
  for (int y = out.y(); y <= out.bottom(); ++y)
    for (int x = out.x(); x <= out.right(); ++x)
      if (in.Rect().contains(x, y)) result.Ref(x, y) = f(in.At(x, y));
  return result;
}

}  // namespace fxref
