// CIHueAdjust: turns every hue by inputAngle radians. A lookalike: the straight colour is
// rotated about the grey axis r = g = b (Rodrigues' rotation), which keeps greys and the
// channel sum and turns red towards green for positive angles.
#include "coreimage/Filter.h"
#include "coreimage/Kernels.h"

#include <cmath>
#include <numbers>

namespace fx::filters {

namespace {

constexpr ParamInfo kParams[] = {
    kInputImage,
    {.key = "inputAngle", .unit = Unit::Angle, .def = {0}, .minimum = -std::numbers::pi, .maximum = std::numbers::pi,
     .identity = 0},
};

Image Build(const Params& p) {
  const double angle = p.Number("inputAngle");
  if (angle == 0) return p.Input();
  const double c = std::cos(angle), s = std::sin(angle) / std::sqrt(3.0), t = (1 - c) / 3;
  // The rotation matrix about (1, 1, 1) / sqrt(3): diagonal c + t, off-diagonals t -+ s.
  const float d = float(c + t), up = float(t - s), down = float(t + s);
  return Point(p.Input(), [d, up, down](Pixel& px) {
    // Linear in the colour, so premultiplied pixels rotate as they are.
    const Pixel q = px;
    px.r = d * q.r + up * q.g + down * q.b;
    px.g = down * q.r + d * q.g + up * q.b;
    px.b = up * q.r + down * q.g + d * q.b;
  });
}

}  // namespace

extern const FilterDef CIHueAdjust{"CIHueAdjust", kParams, &Build};

}  // namespace fx::filters
