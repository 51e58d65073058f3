#pragma once
// The Gaussian blur that the blur, sharpen, glow and edge filters share: two one-axis passes (rows,
// then columns) of a sampled, normalised Gaussian whose standard deviation is the radius in
// pixels and whose support is ±ceil(3σ), so the cost per pixel grows with σ, not σ². Outside its
// input's extent the input is transparent black, so a blur fades at the border.
//
// Also the glow filters' shared table and build. Pure functions making immutable images and
// constant data: safe on any thread.
#include "coreimage/Filter.h"
#include "coreimage/Kernels.h"

namespace fx {

// in blurred by σ pixels; its extent grows by ceil(3σ) on each side. σ <= 0 gives in itself.
Image GaussianBlurred(const Image& in, double sigma);

// f(Pixel& pixel, const Pixel& blurred) over in's extent: each pixel of in changed by the same
// pixel of in blurred by σ (the sharpen, glow and edge filters' graph).
template <class F>
Image WithGaussian(const Image& in, double sigma, F f) {
  return Point2(in, GaussianBlurred(in, sigma), in.extent(), std::move(f));
}

// The parameters that the glow filters (CIBloom, CIGloom) publish alike.
inline constexpr ParamInfo kGlowParams[] = {
    kInputImage,
    {.key = "inputRadius", .unit = Unit::Length, .def = {10}, .minimum = 0, .maximum = 100},
    {.key = "inputIntensity", .unit = Unit::Factor, .def = {0.5}, .minimum = 0, .maximum = 1, .identity = 0},
};

// A glow filter's output: blend(intensity) makes the per-pixel f of WithGaussian for a blur of
// inputRadius; an intensity of 0 gives the input itself.
template <class Blend>
Image Glow(const Params& p, Blend blend) {
  const Image in = p.Input();
  const double k = p.Number("inputIntensity");
  if (in.IsNull() || k == 0) return in;
  return WithGaussian(in, p.Number("inputRadius"), blend(float(k)));
}

}  // namespace fx
