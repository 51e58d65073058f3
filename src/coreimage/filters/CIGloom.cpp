// CIGloom, a lookalike of "dulls the highlights": the input mixed, by inputIntensity, with the
// input multiplied by its Gaussian blur of inputRadius pixels (the premultiplied multiply blend),
// over the input's extent. Highlights darken most and bright detail softens; black stays black.
#include "coreimage/filters/CIGaussianBlur.h"

namespace fx::filters {

namespace {

Image Build(const Params& p) {
  return Glow(p, [](float k) {
    return [k](Pixel& px, const Pixel& blur) {
      // multiply of premultiplied colours: s·(1 − αb) + b·(1 − αs) + s·b
      const float as = px.a, ab = blur.a;
      const auto gloom = [&](float s, float b) { return s + k * (s * (1 - ab) + b * (1 - as) + s * b - s); };
      px = {gloom(px.r, blur.r), gloom(px.g, blur.g), gloom(px.b, blur.b), gloom(px.a, blur.a)};
    };
  });
}

}  // namespace

extern const FilterDef CIGloom{"CIGloom", kGlowParams, &Build};

}  // namespace fx::filters
