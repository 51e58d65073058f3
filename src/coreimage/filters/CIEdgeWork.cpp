// CIEdgeWork, a lookalike of its woodblock look: black where a pixel's luma lies below the luma of
// its Gaussian surroundings of inputRadius pixels (the dark side of every edge, about as thick as
// the radius), white elsewhere, over the input's extent with the input's alpha. A narrow ramp
// between two thresholds keeps the strokes' edges smooth; a flat picture is white.
#include "coreimage/Filter.h"
#include "coreimage/filters/AreaSupport.h"
#include "coreimage/filters/CIGaussianBlur.h"

#include <algorithm>

namespace fx::filters {

namespace {

constexpr ParamInfo kParams[] = {
    kInputImage,
    {.key = "inputRadius", .unit = Unit::Length, .def = {3}, .minimum = 0, .maximum = 20},
};

// A luma difference below −2·kRamp is ink, above −kRamp paper.
constexpr float kRamp = 0.01f;

Image Build(const Params& p) {
  const Image in = p.Input();
  if (in.IsNull()) return in;
  return WithGaussian(in, p.Number("inputRadius"), [](Pixel& px, const Pixel& blur) {
    const float d = area::Luma(px) - area::Luma(blur);
    const float v = std::clamp((d + 2 * kRamp) / kRamp, 0.0f, 1.0f) * px.a;
    px = {v, v, v, px.a};
  });
}

}  // namespace

extern const FilterDef CIEdgeWork{"CIEdgeWork", kParams, &Build};

}  // namespace fx::filters
