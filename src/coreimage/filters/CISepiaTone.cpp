// CISepiaTone: maps colours to sepia tones. A lookalike: the straight colour goes through the
// usual sepia matrix (rows .393 .769 .189 / .349 .686 .168 / .272 .534 .131, clamped to 1) and
// the result is mixed with the input by inputIntensity (0 leaves the input, 1 is full sepia).
#include "coreimage/Filter.h"
#include "coreimage/Kernels.h"

#include <algorithm>

namespace fx::filters {

namespace {

constexpr ParamInfo kParams[] = {
    kInputImage,
    {.key = "inputIntensity", .unit = Unit::Factor, .def = {1}, .minimum = 0, .maximum = 1, .identity = 0},
};

Image Build(const Params& p) {
  const float k = float(p.Number("inputIntensity"));
  if (k == 0) return p.Input();
  return Point(p.Input(), [k](Pixel& px) {
    const Pixel c = Unpremultiply(px);
    const float r = std::min(1.0f, 0.393f * c.r + 0.769f * c.g + 0.189f * c.b);
    const float g = std::min(1.0f, 0.349f * c.r + 0.686f * c.g + 0.168f * c.b);
    const float b = std::min(1.0f, 0.272f * c.r + 0.534f * c.g + 0.131f * c.b);
    px = Premultiply({c.r + (r - c.r) * k, c.g + (g - c.g) * k, c.b + (b - c.b) * k, c.a});
  });
}

}  // namespace

extern const FilterDef CISepiaTone{"CISepiaTone", kParams, &Build};

}  // namespace fx::filters
