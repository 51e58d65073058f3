// CIExposureAdjust: the published formula, colour × 2^inputEV (F-stops), on linear light.
#include "coreimage/Filter.h"
#include "coreimage/Kernels.h"

#include <cmath>

namespace fx::filters {

namespace {

constexpr ParamInfo kParams[] = {
    kInputImage,
    {.key = "inputEV", .unit = Unit::Factor, .def = {0.5}, .minimum = -10, .maximum = 10, .identity = 0},
};

Image Build(const Params& p) {
  const double ev = p.Number("inputEV");
  if (ev == 0) return p.Input();
  const float gain = float(std::exp2(ev));
  // Premultiplied colour scales as it is; the alpha stays.
  return Point(p.Input(), [gain](Pixel& px) { px.r *= gain, px.g *= gain, px.b *= gain; });
}

}  // namespace

extern const FilterDef CIExposureAdjust{"CIExposureAdjust", kParams, &Build};

}  // namespace fx::filters
