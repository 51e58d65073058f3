/*
 * Copies, turns and recolours pictures as 32-bit pixel words. The turn walks the result and not
 * the source: TurnMapping works out the canvas, then FillRow looks up one source pixel for each
 * result pixel, so the turned picture has no holes. The in-place colour changes share
 * ChangeEachPixel, which makes the pixels writable and passes them one by one through a function;
 * the HSV change goes through ToHsv and back through FromHsv. The row loops poll the caller's
 * cancel flag.
 */
#include "picedit/PicEditServices.h"

#include "core/Exceptions.h"
#include "core/MPicMng.h"
#include "core/Numbers.h"
#include "messages/MC.h"


#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace PicEditServices {
namespace {

// A null flag means that the work cannot be cancelled.
bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

// The picture as a format whose pixels are plain 0xAARRGGBB words.
QImage Plain(const QImage& picture) {
  // For reading only: a picture already in one of these formats comes back sharing its pixels,
  // without a copy.
  if (picture.format() == QImage::Format_ARGB32 || picture.format() == QImage::Format_RGB32) return picture;
  return picture.convertToFormat(QImage::Format_ARGB32);
}

// Makes picture's pixels writable plain words in place.
void MakePlain(QImage& picture) {
  const QSize size = picture.size();
  if (picture.format() != QImage::Format_ARGB32 && picture.format() != QImage::Format_RGB32) {
    QImage plain = picture.convertToFormat(QImage::Format_ARGB32);
    if (plain.isNull()) ThrowNoMemory(size.width(), size.height());
    picture = std::move(plain);
  }
  // A picture shared with another holder gets pixels of its own here.
  if (!picture.bits()) ThrowNoMemory(size.width(), size.height());
}

int Channel(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, 0, 255)); }

// Hue (turns, 0 for grey), saturation and value, each 0..1, of an RGB colour.
void ToHsv(QRgb pixel, float& h, float& s, float& v) {
  // Worked example: (255, 128, 0) has max 255 and delta 255, hence value 1, saturation 1 and hue
  // 128 / 255 / 6, about 0.084.
  const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
  const int max = std::max({r, g, b}), min = std::min({r, g, b});
  const double delta = max - min;
  v = static_cast<float>(max / 255.0);
  s = max == 0 ? 0.0f : static_cast<float>(delta / max);
  // A grey would divide by zero below. Black leaves here too; its saturation was set to 0 above
  // for the same reason.
  if (delta == 0) {
    h = 0.0f;
    return;
  }
  double hue;
  if (max == r) {
    hue = (g - b) / delta;
  } else if (max == g) {
    hue = 2.0 + (b - r) / delta;
  } else {
    hue = 4.0 + (r - g) / delta;
  }
  hue /= 6.0;
  // Only the red branch can go below zero: (255, 0, 128) gives -0.502 / 6, about -0.084, which
  // wraps to 0.916.
  if (hue < 0) hue += 1.0;
  h = static_cast<float>(hue);
}

QRgb FromHsv(float h, float s, float v) {
  s = std::clamp(s, 0.0f, 1.0f);
  v = std::clamp(v, 0.0f, 1.0f);
  const double sector = static_cast<double>(h) * 6.0;
  // h must not be negative. It can be exactly 1, when a tiny negative sum is wrapped in single
  // precision; the remainder then turns sector 6 into 0, which is red again.
  const int i = static_cast<int>(std::floor(sector)) % 6;
  const double f = sector - std::floor(sector);
  // p is the weakest channel; across a sector q falls and t rises. Hue 0.084 gives sector 0 and f
  // near 0.502, so with full saturation and value t is 0.502 and the colour is (255, 128, 0)
  // again.
  const double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
  double r = v, g = v, b = v;
  switch (i) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
  }
  return qRgb(Channel(std::lround(r * 255)), Channel(std::lround(g * 255)), Channel(std::lround(b * 255)));
}

template <class Change>
void ChangeEachPixel(QImage& picture, const std::atomic<bool>* cancel, Change change) {
  // Tested first, because MakePlain would take a null picture for a failed conversion and throw.
  if (picture.isNull()) return;
  MakePlain(picture);
  for (int y = 0; y < picture.height(); ++y) {
    if (Cancelled(cancel)) return;
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) row[x] = change(row[x]);
  }
}

}  // namespace

QImage CopyPicture(const QImage& picture) {
  if (picture.isNull()) return QImage();
  // Assigning a QImage would only share its pixels; copy() allocates new ones.
  QImage copy = picture.copy();
  if (copy.isNull()) ThrowNoMemory(picture.width(), picture.height());
  return copy;
}

double ChangeAngleToRadian(double degrees) { return degrees * 3.141592653589 / 180; }

// For 100 x 50 pixels at 45 degrees the bounding box is about 106.07 each way: mx is ceil(3.03) =
// 4 and my is ceil(28.03) = 29, so the canvas is 108 x 108. The margin is the same on both sides,
// which puts the source's centre at (cx + mx, cy + my); FillRow relies on that.
TurnMapping::TurnMapping(int sourceWidth, int sourceHeight, double radians, bool grow)
    : s(static_cast<float>(std::sin(radians))),
      c(static_cast<float>(std::cos(radians))),
      w(sourceWidth),
      h(sourceHeight),
      cx(static_cast<int>(sourceWidth * 0.5)),
      cy(static_cast<int>(sourceHeight * 0.5)) {
  if (grow) {
    mx = static_cast<int>(std::ceil((std::abs(w * c) + std::abs(h * s) - w) * 0.5));
    my = static_cast<int>(std::ceil((std::abs(h * c) + std::abs(w * s) - h) * 0.5));
  }
  width = w + 2 * mx;
  height = h + 2 * my;
}

void TurnMapping::FillRow(const QImage& source, int y, QRgb* row, QRgb fill) const {
  const int dy = y - my - cy;
  for (int x = 0; x < width; ++x) {
    const int dx = x - mx - cx;
    // Turns the offset from the centre back into the source. At 90 degrees s is 1 and c almost 0,
    // so the result pixel right of the centre (dx 1, dy 0) reads the source pixel just below it: a
    // counter-clockwise turn.
    const int sx = static_cast<int>(dx * c - dy * s + cx);
    const int sy = static_cast<int>(dy * c + dx * s + cy);
    row[x] = sx >= 0 && sx < w && sy >= 0 && sy < h ? reinterpret_cast<const QRgb*>(source.constScanLine(sy))[sx]
                                                    : fill;
  }
}

QImage TurnPictureWithRadian(const QImage& picture, double radians, bool grow, const QColor& background,
                             const std::atomic<bool>* cancel) {
  if (picture.isNull()) return QImage();
  const TurnMapping turn(picture.width(), picture.height(), radians, grow);
  // FillRow reads the source as 32-bit words, so another format is converted once, before the
  // loop.
  const QImage source = Plain(picture);
  QImage result = turn.width > 0 && turn.height > 0 ? QImage(turn.width, turn.height, QImage::Format_ARGB32) : QImage();
  if (result.isNull()) ThrowNoMemory(turn.width, turn.height);
  const QRgb fill = background.rgba();
  for (int y = 0; y < turn.height; ++y) {
    if (Cancelled(cancel)) return QImage();
    turn.FillRow(source, y, reinterpret_cast<QRgb*>(result.scanLine(y)), fill);
  }
  return result;
}

void ChangeColorHSV(QImage& picture, float hueShift, float saturationFactor, float valueFactor,
                    const std::atomic<bool>* cancel) {
  ChangeEachPixel(picture, cancel,
                  [=](QRgb pixel) { return HSVChangedPixel(pixel, hueShift, saturationFactor, valueFactor); });
}

void ChangeColorRGB(QImage& picture, int64_t red, int64_t green, int64_t blue, const std::atomic<bool>* cancel) {
  ChangeEachPixel(picture, cancel, [=](QRgb pixel) {
    // The sums are made in 64 bits and clamped afterwards: 200 + 100 becomes 255 and 10 - 50
    // becomes 0.
    return qRgb(Channel(qRed(pixel) + red), Channel(qGreen(pixel) + green), Channel(qBlue(pixel) + blue));
  });
}

QRgb HSVChangedPixel(QRgb pixel, double hueShift, float saturationFactor, float valueFactor) {
  float hue = 0, saturation = 0, value = 0;
  ToHsv(pixel, hue, saturation, value);
  float shifted = static_cast<float>(hue + hueShift);
  // Keeps the fraction: 1.2 becomes 0.2 and -0.25 becomes 0.75.
  shifted = shifted - std::floor(shifted);
  // The products may pass 1, as 0.8 * 2 does; FromHsv clamps them.
  return FromHsv(shifted, saturation * saturationFactor, value * valueFactor);
}

// Takes fractional offsets, unlike ChangeColorRGB: 100 + 20.7 gives 120.
QRgb RGBChangedPixel(QRgb pixel, double red, double green, double blue) {
  return qRgb(Channel(Numbers::ToInt64(qRed(pixel) + red)), Channel(Numbers::ToInt64(qGreen(pixel) + green)),
              Channel(Numbers::ToInt64(qBlue(pixel) + blue)));
}

}  // namespace PicEditServices
