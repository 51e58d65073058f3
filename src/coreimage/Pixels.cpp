#include "coreimage/Pixels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace fx {

namespace {

struct SrgbTables {
  std::array<float, 256> decode{};
  // thresholds[k]: the midpoint between the linear values of k and k + 1.
  std::array<float, 255> thresholds{};
  // For a linear value v, buckets[int(v * kBuckets)] is the number of thresholds at or below the
  // bucket's start; consecutive values lie further apart than a bucket, so at most one
  // threshold falls inside a bucket.
  static constexpr int kBuckets = 65535;
  std::vector<uint8_t> buckets;

  SrgbTables() {
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      decode[i] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    for (int k = 0; k < 255; ++k) thresholds[k] = float((double(decode[k]) + double(decode[k + 1])) / 2);
    buckets.resize(kBuckets + 1);
    int k = 0;
    for (int i = 0; i <= kBuckets; ++i) {
      const float start = float(i) / kBuckets;
      while (k < 255 && thresholds[k] <= start) ++k;
      buckets[i] = uint8_t(k);
    }
  }
};

const SrgbTables& Tables() {
  static const SrgbTables tables;
  return tables;
}

}  // namespace

Buffer::Buffer(const QRect& rect)
    : rect_(rect.isEmpty() ? QRect() : rect),
      px_(rect_.isEmpty() ? nullptr : std::make_unique_for_overwrite<Pixel[]>(size_t(rect_.width()) * rect_.height())) {}

Buffer Buffer::Transparent(const QRect& rect) {
  Buffer buffer(rect);
  if (!buffer.IsEmpty())
    std::memset(static_cast<void*>(buffer.px_.get()), 0,
                sizeof(Pixel) * size_t(buffer.rect_.width()) * buffer.rect_.height());
  return buffer;
}

void Buffer::CopyFrom(const Buffer& source) {
  const QRect common = rect_ & source.rect_;
  if (common.isEmpty()) return;
  for (int y = common.y(); y <= common.bottom(); ++y)
    std::memcpy(static_cast<void*>(Row(y) + common.x()), source.Row(y) + common.x(), sizeof(Pixel) * common.width());
}

Buffer Buffer::Region(const QRect& rect) const {
  Buffer region = rect_.contains(rect) ? Buffer(rect) : Transparent(rect);
  region.CopyFrom(*this);
  return region;
}

float DecodeSrgb(uint8_t value) { return Tables().decode[value]; }

uint8_t EncodeSrgb(float linear) {
  if (!(linear > 0)) return 0;
  if (linear >= 1) return 255;
  const SrgbTables& t = Tables();
  int k = t.buckets[int(linear * SrgbTables::kBuckets)];
  while (k < 255 && linear >= t.thresholds[k]) ++k;
  return uint8_t(k);
}

Pixel FromArgb32(QRgb premultiplied) {
  const int a = qAlpha(premultiplied);
  if (a == 0) return {};
  const SrgbTables& t = Tables();
  if (a == 255)
    return {t.decode[qRed(premultiplied)], t.decode[qGreen(premultiplied)], t.decode[qBlue(premultiplied)], 1.0f};
  const QRgb straight = qUnpremultiply(premultiplied);
  const float alpha = a / 255.0f;
  return {t.decode[qRed(straight)] * alpha, t.decode[qGreen(straight)] * alpha, t.decode[qBlue(straight)] * alpha,
          alpha};
}

QRgb ToArgb32(const Pixel& pixel) {
  if (!(pixel.a > 0)) return 0;
  if (pixel.a >= 1) return qRgba(EncodeSrgb(pixel.r), EncodeSrgb(pixel.g), EncodeSrgb(pixel.b), 255);
  const float k = 1.0f / pixel.a;
  const int alpha = int(std::lround(pixel.a * 255.0f));
  return qPremultiply(qRgba(EncodeSrgb(pixel.r * k), EncodeSrgb(pixel.g * k), EncodeSrgb(pixel.b * k), alpha));
}

Pixel FromColor(const QColor& color) {
  const QRgb rgb = color.rgba();
  const SrgbTables& t = Tables();
  return Premultiply({t.decode[qRed(rgb)], t.decode[qGreen(rgb)], t.decode[qBlue(rgb)], qAlpha(rgb) / 255.0f});
}

}  // namespace fx
