// CIGammaAdjust: the published formula, colour ^ inputPower, on the straight linear colour.
#include "coreimage/Filter.h"
#include "coreimage/Kernels.h"

#include <cmath>

namespace fx::filters {

namespace {

constexpr ParamInfo kParams[] = {
    kInputImage,
    {.key = "inputPower", .unit = Unit::Factor, .def = {0.75}, .minimum = 0.25, .maximum = 4, .identity = 1},
};

Image Build(const Params& p) {
  const float power = float(p.Number("inputPower"));
  if (power == 1) return p.Input();
  return Point(p.Input(), [power](Pixel& px) {
    // Without coverage there is no straight colour to recover, so the pixel stays as it is.
    if (px.a <= 0) return;
    const Pixel c = Unpremultiply(px);
    // A negative base with a fractional power would give NaN, so values at or below zero become 0.
    // With power 2, premultiplied 0.25 at alpha 0.5 is straight 0.5, becomes 0.25 and is stored as
    // 0.125.
    const auto curve = [power](float v) { return v > 0 ? std::pow(v, power) : 0.0f; };
    px = Premultiply({curve(c.r), curve(c.g), curve(c.b), c.a});
  });
}

}  // namespace

extern const FilterDef CIGammaAdjust{"CIGammaAdjust", kParams, &Build};

}  // namespace fx::filters
