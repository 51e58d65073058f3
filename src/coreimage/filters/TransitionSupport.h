#pragma once
// What the four transition filters share: the target image, centre and time rows, the output
// extent (the union of the source's and the target's) and the pixel mixes. A transition shows
// its source at inputTime 0 and its target at 1; times outside are clamped.
//
// Kernels that mix the two pictures pixel by pixel use Point2 (coreimage/Kernels.h); a page that
// moves needs Sampled(source, target, extent, f): f(const Sampler& source, const Sampler& target,
// x, y) gives the pixel at centre (x, y) from samplers over both whole inputs.
//
// Everything here is pure and safe on any thread.
#include "coreimage/Filter.h"
#include "coreimage/Kernels.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace fx::transition {

inline constexpr ParamInfo kInputTargetImage{.key = "inputTargetImage", .kind = Kind::Image};
inline constexpr ParamInfo kInputCenter{.key = "inputCenter", .kind = Kind::Vector, .unit = Unit::Position, .def = {150, 150}};
inline constexpr ParamInfo kInputTime{.key = "inputTime", .unit = Unit::Factor, .def = {0}, .minimum = 0, .maximum = 1};

inline double Time(const Params& p) { return std::clamp(p.Number("inputTime"), 0.0, 1.0); }

// The output extent: both pictures' together.
inline QRectF Extent(const Image& source, const Image& target) {
  return source.extent().united(target.extent()) & InfiniteExtent();
}

// a * (1 - t) + b * t: exactly a at 0 and exactly b at 1.
inline Pixel Mix(const Pixel& a, const Pixel& b, float t) {
  const float s = 1 - t;
  return {a.r * s + b.r * t, a.g * s + b.g * t, a.b * s + b.b * t, a.a * s + b.a * t};
}

// top over below, premultiplied.
inline Pixel Over(const Pixel& top, const Pixel& below) {
  const float k = 1 - top.a;
  return {top.r + below.r * k, top.g + below.g * k, top.b + below.b * k, top.a + below.a * k};
}

// A value in [0, 1) from two integers, the same on every machine.
inline double Hash(int64_t i, int64_t j) {
  uint32_t h = uint32_t(i) * 73856093u ^ uint32_t(j) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return double(h & 0xffffu) / 65536.0;
}

namespace detail {

template <class F>
class SampledNode : public Node {
 public:
  SampledNode(const Image& a, const Image& b, const QRectF& extent, F f) : Node(extent, {a, b}), f_(std::move(f)) {}
  bool SamplesWhole() const override { return true; }
  // The source may be read anywhere on it; the target only under the output pixel.
  QRect InputRegion(size_t input, const QRect& out) const override {
    return input == 0 ? PixelRect(InputImages()[0].extent()) : out;
  }
  Buffer Compute(const QRect& out, Inputs inputs) const override {
    Buffer result(out);
    for (int y = out.y(); y <= out.bottom(); ++y) {
      Pixel* row = result.Row(y);
      for (int x = out.x(); x <= out.right(); ++x) row[x] = f_(inputs.whole[0], inputs.whole[1], x + 0.5, y + 0.5);
    }
    return result;
  }

 private:
  F f_;
};

}  // namespace detail

template <class F>
Image Sampled(const Image& source, const Image& target, const QRectF& extent, F f) {
  return Image(std::make_shared<detail::SampledNode<F>>(source, target, extent, std::move(f)));
}

}  // namespace fx::transition
