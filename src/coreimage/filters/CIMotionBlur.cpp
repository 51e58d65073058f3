// CIMotionBlur, a lookalike: each pixel is the even mean of samples spaced at most a pixel apart
// along the segment of ±inputRadius pixels through it in the direction inputAngle (radians,
// counter-clockwise from the x axis, y up), read bilinearly. The extent grows by the segment.
// The cost per pixel grows with the radius.
#include "coreimage/Filter.h"
#include "coreimage/Kernels.h"
#include "coreimage/filters/AreaSupport.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <vector>

namespace fx::filters {

namespace {

constexpr ParamInfo kParams[] = {
    kInputImage,
    {.key = "inputRadius", .unit = Unit::Length, .def = {20}, .minimum = 0, .maximum = 100, .identity = 0},
    {.key = "inputAngle", .unit = Unit::Angle, .def = {0}, .minimum = -std::numbers::pi, .maximum = std::numbers::pi},
};

// One tap of the streak's kernel: a weight at a whole-pixel offset.
struct Tap {
  int dx, dy;
  float weight;
};

// Every pixel centre sits at a whole offset from every other, so each sample of the segment
// falls at the same fraction between pixels for every output pixel: the bilinear weights of all
// samples fold once into a small kernel of whole-pixel taps, summed row by row.
std::vector<Tap> StreakKernel(double radius, double angle) {
  const double dx = std::cos(angle), dy = std::sin(angle);
  const int steps = int(std::ceil(radius));
  const double step = radius / steps, share = 1.0 / (2 * steps + 1);
  std::map<std::pair<int, int>, double> weights;  // by (dy, dx): row by row
  for (int k = -steps; k <= steps; ++k) {
    const double x = k * step * dx, y = k * step * dy;
    const double x0 = std::floor(x), y0 = std::floor(y), tx = x - x0, ty = y - y0;
    const int ix = int(x0), iy = int(y0);
    weights[{iy, ix}] += share * (1 - tx) * (1 - ty);
    weights[{iy, ix + 1}] += share * tx * (1 - ty);
    weights[{iy + 1, ix}] += share * (1 - tx) * ty;
    weights[{iy + 1, ix + 1}] += share * tx * ty;
  }
  std::vector<Tap> taps;
  for (const auto& [at, w] : weights)
    if (w > 0) taps.push_back({at.second, at.first, float(w)});
  return taps;
}

Image Build(const Params& p) {
  const Image in = p.Input();
  const double radius = p.Number("inputRadius");
  if (in.IsNull() || !(radius > 0)) return in;
  const double angle = p.Number("inputAngle");
  const QRectF extent =
      area::Grown(in.extent(), std::abs(radius * std::cos(angle)), std::abs(radius * std::sin(angle)));
  std::vector<Tap> taps = StreakKernel(radius, angle);
  int margin = 0;
  for (const Tap& t : taps) margin = std::max({margin, std::abs(t.dx), std::abs(t.dy)});
  return Area(in, margin, extent, [taps = std::move(taps)](const Buffer& source, Buffer& out) {
    const QRect r = out.Rect();
    const int floats = 4 * r.width();
    for (int y = r.y(); y <= r.bottom(); ++y) {
      float* dst = &out.Row(y)[r.x()].r;
      std::fill(dst, dst + floats, 0.0f);
      for (const Tap& t : taps) {
        const float* src = &source.Row(y + t.dy)[r.x() + t.dx].r;
        for (int i = 0; i < floats; ++i) dst[i] += t.weight * src[i];
      }
    }
  });
}

}  // namespace

extern const FilterDef CIMotionBlur{"CIMotionBlur", kParams, &Build};

}  // namespace fx::filters
