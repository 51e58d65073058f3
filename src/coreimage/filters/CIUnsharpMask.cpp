// CIUnsharpMask: the input plus inputIntensity times its difference from its Gaussian blur of
// inputRadius pixels, over the input's extent (negative colour and alpha beyond 0..1 clipped).
#include "coreimage/Filter.h"
#include "coreimage/filters/CIGaussianBlur.h"

#include <algorithm>

namespace fx::filters {

namespace {

constexpr ParamInfo kParams[] = {
    kInputImage,
    {.key = "inputRadius", .unit = Unit::Length, .def = {2.5}, .minimum = 0, .maximum = 100, .identity = 0},
    {.key = "inputIntensity", .unit = Unit::Factor, .def = {0.5}, .minimum = 0, .maximum = 1, .identity = 0},
};

Image Build(const Params& p) {
  const Image in = p.Input();
  const double radius = p.Number("inputRadius");
  const float k = float(p.Number("inputIntensity"));
  if (in.IsNull() || !(radius > 0) || k == 0) return in;
  return WithGaussian(in, radius, [k](Pixel& px, const Pixel& blur) {
    px.r = std::max(0.0f, px.r + k * (px.r - blur.r));
    px.g = std::max(0.0f, px.g + k * (px.g - blur.g));
    px.b = std::max(0.0f, px.b + k * (px.b - blur.b));
    px.a = std::clamp(px.a + k * (px.a - blur.a), 0.0f, 1.0f);
  });
}

}  // namespace

extern const FilterDef CIUnsharpMask{"CIUnsharpMask", kParams, &Build};

}  // namespace fx::filters
