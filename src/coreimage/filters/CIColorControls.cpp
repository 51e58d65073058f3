// CIColorControls: saturation, brightness and contrast, following the published formulas on the
// straight colour: saturation mixes between the grey of the pixel's luma (Rec. 709 weights) and
// the colour; brightness adds a bias, c + brightness; contrast scales about the middle,
// (c - 0.5) * contrast + 0.5. Results are clamped to 0..1.
#include "coreimage/Filter.h"
#include "coreimage/Kernels.h"

#include <algorithm>

namespace fx::filters {

namespace {

constexpr ParamInfo kParams[] = {
    kInputImage,
    {.key = "inputSaturation", .unit = Unit::Factor, .def = {1}, .minimum = 0, .maximum = 2, .identity = 1},
    {.key = "inputBrightness", .unit = Unit::Factor, .def = {0}, .minimum = -1, .maximum = 1, .identity = 0},
    {.key = "inputContrast", .unit = Unit::Factor, .def = {1}, .minimum = 0.25, .maximum = 4, .identity = 1},
};

Image Build(const Params& p) {
  const float saturation = float(p.Number("inputSaturation"));
  const float brightness = float(p.Number("inputBrightness"));
  const float contrast = float(p.Number("inputContrast"));
  if (saturation == 1 && brightness == 0 && contrast == 1) return p.Input();
  return Point(p.Input(), [=](Pixel& px) {
    if (px.a <= 0) return;
    const Pixel c = Unpremultiply(px);
    const float luma = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    const auto adjust = [&](float v) {
      v = luma + (v - luma) * saturation + brightness;
      return std::clamp((v - 0.5f) * contrast + 0.5f, 0.0f, 1.0f);
    };
    px = Premultiply({adjust(c.r), adjust(c.g), adjust(c.b), c.a});
  });
}

}  // namespace

extern const FilterDef CIColorControls{"CIColorControls", kParams, &Build};

}  // namespace fx::filters
