// CIMotionBlur, a lookalike: each pixel is the even mean of samples spaced at most a pixel apart
// along the segment of ±inputRadius pixels through it in the direction inputAngle (radians,
// counter-clockwise from the x axis, y up), read bilinearly. The extent grows by the segment.
#include "coreimage/Filter.h"
#include "coreimage/Kernels.h"
#include "coreimage/filters/AreaSupport.h"

#include <cmath>
#include <numbers>

namespace fx::filters {

namespace {

constexpr ParamSpec kParams[] = {
    kInputImage,
    {.key = "inputRadius", .unit = Unit::Length, .def = {20}, .minimum = 0, .maximum = 100, .identity = 0},
    {.key = "inputAngle", .unit = Unit::Angle, .def = {0}, .minimum = -std::numbers::pi, .maximum = std::numbers::pi},
};

Image Build(const Params& p) {
  const Image in = p.Input();
  const double radius = p.Number("inputRadius");
  if (in.IsNull() || !(radius > 0)) return in;
  const double angle = p.Number("inputAngle");
  const double dx = std::cos(angle), dy = std::sin(angle);
  const int steps = int(std::ceil(radius));
  const double step = radius / steps;
  const int margin = int(std::ceil(radius)) + 1;
  const QRectF extent = area::Grown(in.extent(), std::abs(radius * dx), std::abs(radius * dy));
  return Area(in, margin, extent, [=](const Buffer& source, Buffer& out) {
    const Sampler sampler(source);
    const float weight = 1.0f / float(2 * steps + 1);
    const QRect r = out.Rect();
    for (int y = r.y(); y <= r.bottom(); ++y) {
      Pixel* dst = out.Row(y);
      for (int x = r.x(); x <= r.right(); ++x) {
        Pixel sum;
        for (int k = -steps; k <= steps; ++k) {
          const Pixel s = sampler.Bilinear(x + 0.5 + k * step * dx, y + 0.5 + k * step * dy);
          sum.r += s.r, sum.g += s.g, sum.b += s.b, sum.a += s.a;
        }
        dst[x] = {sum.r * weight, sum.g * weight, sum.b * weight, sum.a * weight};
      }
    }
  });
}

}  // namespace

extern const FilterDef CIMotionBlur{"CIMotionBlur", kParams, &Build};

}  // namespace fx::filters
