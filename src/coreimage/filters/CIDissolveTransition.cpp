// CIDissolveTransition: the published mix of the source and the target by inputTime, in linear
// light, premultiplied: source × (1 − t) + target × t over both pictures' extent.
#include "coreimage/filters/TransitionSupport.h"

namespace fx::filters {

namespace {

constexpr ParamInfo kParams[] = {
    kInputImage,
    transition::kInputTargetImage,
    transition::kInputTime,
};

Image Build(const Params& p) {
  const Image source = p.Input(), target = p.Input("inputTargetImage");
  const float t = float(transition::Time(p));
  return Point2(source, target, transition::Extent(source, target),
                [t](Pixel& a, const Pixel& b) { a = transition::Mix(a, b, t); });
}

}  // namespace

extern const FilterDef CIDissolveTransition{"CIDissolveTransition", kParams, &Build};

}  // namespace fx::filters
