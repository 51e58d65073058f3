// CIColorPosterize: each colour channel keeps inputLevels brightness levels. A lookalike: the
// straight colour, in sRGB (where the levels look evenly spaced), is rounded to the nearest of
// the steps 0, 1/levels, ..., 1: c' = round(c * levels) / levels.
#include "coreimage/Filter.h"
#include "coreimage/Kernels.h"

#include <algorithm>
#include <cmath>

namespace fx::filters {

namespace {

constexpr ParamInfo kParams[] = {
    kInputImage,
    {.key = "inputLevels", .unit = Unit::Count, .def = {6}, .minimum = 2, .maximum = 30},
};

float ToSrgb(float linear) {
  linear = std::clamp(linear, 0.0f, 1.0f);
  return linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1 / 2.4f) - 0.055f;
}

float ToLinear(float srgb) { return srgb <= 0.04045f ? srgb / 12.92f : std::pow((srgb + 0.055f) / 1.055f, 2.4f); }

Image Build(const Params& p) {
  // Fewer than one level has no meaning; one level makes everything black.
  const float levels = float(std::max(1.0, p.Number("inputLevels")));
  return Point(p.Input(), [levels](Pixel& px) {
    const Pixel c = Unpremultiply(px);
    const auto step = [levels](float v) { return ToLinear(std::round(ToSrgb(v) * levels) / levels); };
    px = Premultiply({step(c.r), step(c.g), step(c.b), c.a});
  });
}

}  // namespace

extern const FilterDef CIColorPosterize{"CIColorPosterize", kParams, &Build};

}  // namespace fx::filters
