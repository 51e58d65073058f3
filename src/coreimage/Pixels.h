#pragma once
// The engine's pixels: premultiplied RGBA in 32-bit floats, linear light, and the buffers that
// hold them. 8-bit sRGB pictures decode through a 256-entry table and encode to the nearest 8-bit
// value, so an opaque 8-bit pixel that passes through unchanged comes back exactly.
//
// Coordinates are the filter engine's: x to the right, y up, one unit a pixel, pixel (x, y)
// covering [x, x + 1) × [y, y + 1). A Buffer's QRect uses the same axes: rect.y() is its lowest
// row and Row(y) takes an engine y, not a picture row.
//
// Every function is pure and safe on any thread; a Buffer is a plain value owned by one thread.
// Tile-sized buffers keep their memory in a small per-thread cache when they go, so that renders
// do not map and unmap memory for every tile.
#include <QColor>
#include <QRect>
#include <QRgb>

#include <cstdint>
#include <memory>

namespace fx {

struct Pixel {
  float r = 0, g = 0, b = 0, a = 0;
};

class Buffer {
 public:
  Buffer() = default;
  // Pixels of rect, left undefined (a kernel writes every one).
  explicit Buffer(const QRect& rect);
  // Pixels of rect, all transparent black.
  static Buffer Transparent(const QRect& rect);

  ~Buffer();
  Buffer(Buffer&&) noexcept = default;
  Buffer& operator=(Buffer&&) noexcept = default;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  const QRect& Rect() const { return rect_; }
  bool IsEmpty() const { return rect_.isEmpty(); }
  Pixel* Row(int y) { return px_.get() + int64_t(y - rect_.y()) * rect_.width() - rect_.x(); }
  const Pixel* Row(int y) const { return px_.get() + int64_t(y - rect_.y()) * rect_.width() - rect_.x(); }
  Pixel& At(int x, int y) { return Row(y)[x]; }
  const Pixel& At(int x, int y) const { return Row(y)[x]; }
  // The pixel at (x, y), transparent outside the buffer.
  Pixel AtOrClear(int x, int y) const {
    return rect_.contains(x, y) ? At(x, y) : Pixel{};
  }
  // Copies the pixels of source inside both rectangles.
  void CopyFrom(const Buffer& source);
  // A buffer of rect holding this buffer's pixels where they overlap, transparent elsewhere.
  Buffer Region(const QRect& rect) const;

 private:
  QRect rect_;
  std::unique_ptr<Pixel[]> px_;
  size_t capacity_ = 0;
};

// The linear value of an 8-bit sRGB channel.
float DecodeSrgb(uint8_t value);
// The 8-bit sRGB channel whose linear value is nearest (clamped to 0..1; NaN gives 0).
uint8_t EncodeSrgb(float linear);

// Between 8-bit premultiplied sRGB (QImage's ARGB32_Premultiplied) and engine pixels.
Pixel FromArgb32(QRgb premultiplied);
QRgb ToArgb32(const Pixel& pixel);
// The same for count pixels in a row.
void FromArgb32(const QRgb* in, Pixel* out, int count);
void ToArgb32(const Pixel* in, QRgb* out, int count);
// A colour parameter as an engine pixel (its alpha kept).
Pixel FromColor(const QColor& color);

// Straight colour of a premultiplied pixel and back; a transparent pixel stays black.
inline Pixel Unpremultiply(Pixel p) {
  if (p.a <= 0) return {};
  const float k = 1.0f / p.a;
  return {p.r * k, p.g * k, p.b * k, p.a};
}
inline Pixel Premultiply(Pixel p) { return {p.r * p.a, p.g * p.a, p.b * p.a, p.a}; }

}  // namespace fx
