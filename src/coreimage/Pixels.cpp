#include "coreimage/Pixels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace fx {

namespace {

struct SrgbTables {
  std::array<float, 256> decode{};
  // thresholds[k]: the midpoint between the linear values of k and k + 1; the last one never met.
  std::array<float, 256> thresholds{};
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
    thresholds[255] = std::numeric_limits<float>::infinity();
    buckets.resize(kBuckets + 1);
    int k = 0;
    for (int i = 0; i <= kBuckets; ++i) {
      const float start = float(i) / kBuckets;
      while (k < 255 && thresholds[k] <= start) ++k;
      buckets[i] = uint8_t(k);
    }
  }
};

// Built before main; nothing reads it during static initialisation.
const SrgbTables kTables;

inline uint8_t Encode(const SrgbTables& t, float linear) {
  if (!(linear > 0)) return 0;
  if (linear >= 1) return 255;
  const int k = t.buckets[int(linear * SrgbTables::kBuckets)];
  return uint8_t(k + (linear >= t.thresholds[k]));
}

inline Pixel Decode(const SrgbTables& t, QRgb premultiplied) {
  const int a = qAlpha(premultiplied);
  if (a == 255)
    return {t.decode[qRed(premultiplied)], t.decode[qGreen(premultiplied)], t.decode[qBlue(premultiplied)], 1.0f};
  if (a == 0) return {};
  const QRgb straight = qUnpremultiply(premultiplied);
  const float alpha = a / 255.0f;
  return {t.decode[qRed(straight)] * alpha, t.decode[qGreen(straight)] * alpha, t.decode[qBlue(straight)] * alpha,
          alpha};
}

inline QRgb Encode(const SrgbTables& t, const Pixel& pixel) {
  if (pixel.a >= 1) return qRgba(Encode(t, pixel.r), Encode(t, pixel.g), Encode(t, pixel.b), 255);
  if (!(pixel.a > 0)) return 0;
  const float k = 1.0f / pixel.a;
  const int alpha = int(std::lround(pixel.a * 255.0f));
  return qPremultiply(qRgba(Encode(t, pixel.r * k), Encode(t, pixel.g * k), Encode(t, pixel.b * k), alpha));
}

}  // namespace

namespace {

// Freed tile memory of this thread, for the next buffers. Larger blocks (kept whole inputs) go
// back to the system at once.
struct Block {
  std::unique_ptr<Pixel[]> pixels;
  size_t capacity = 0;
};
constexpr size_t kLargestCached = size_t{1} << 20;  // pixels, 16 MB
constexpr size_t kCachedBlocks = 8;
thread_local std::vector<Block> tFreed;

}  // namespace

Buffer::Buffer(const QRect& rect) : rect_(rect.isEmpty() ? QRect() : rect) {
  if (rect_.isEmpty()) return;
  const size_t count = size_t(rect_.width()) * size_t(rect_.height());
  // The smallest freed block that holds the pixels.
  auto best = tFreed.end();
  for (auto it = tFreed.begin(); it != tFreed.end(); ++it)
    if (it->capacity >= count && (best == tFreed.end() || it->capacity < best->capacity)) best = it;
  if (best != tFreed.end()) {
    px_ = std::move(best->pixels);
    capacity_ = best->capacity;
    tFreed.erase(best);
  } else {
    px_ = std::make_unique_for_overwrite<Pixel[]>(count);
    capacity_ = count;
  }
}

Buffer::~Buffer() {
  if (!px_ || capacity_ > kLargestCached) return;
  if (tFreed.size() >= kCachedBlocks) tFreed.erase(tFreed.begin());
  tFreed.push_back({std::move(px_), capacity_});
}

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

float DecodeSrgb(uint8_t value) { return kTables.decode[value]; }

uint8_t EncodeSrgb(float linear) { return Encode(kTables, linear); }

Pixel FromArgb32(QRgb premultiplied) { return Decode(kTables, premultiplied); }

QRgb ToArgb32(const Pixel& pixel) { return Encode(kTables, pixel); }

void FromArgb32(const QRgb* in, Pixel* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = Decode(kTables, in[i]);
}

void ToArgb32(const Pixel* in, QRgb* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = Encode(kTables, in[i]);
}

Pixel FromColor(const QColor& color) {
  const QRgb rgb = color.rgba();
  const SrgbTables& t = kTables;
  return Premultiply({t.decode[qRed(rgb)], t.decode[qGreen(rgb)], t.decode[qBlue(rgb)], qAlpha(rgb) / 255.0f});
}

}  // namespace fx
