// CIBloom, a lookalike of "softens edges and applies a glow": the input screened with its Gaussian
// blur of inputRadius pixels scaled by inputIntensity (out = in + k·blur − in·k·blur, colour and
// alpha alike), over the input's extent. Bright parts spill a soft glow into their surroundings;
// black stays black.
#include "coreimage/filters/CIGaussianBlur.h"

namespace fx::filters {

namespace {

Image Build(const Params& p) {
  return Glow(p, [](float k) {
    return [k](Pixel& px, const Pixel& blur) {
      const auto screen = [k](float s, float b) { return s + k * b - s * k * b; };
      px = {screen(px.r, blur.r), screen(px.g, blur.g), screen(px.b, blur.b), screen(px.a, blur.a)};
    };
  });
}

}  // namespace

extern const FilterDef CIBloom{"CIBloom", kGlowParams, &Build};

}  // namespace fx::filters
