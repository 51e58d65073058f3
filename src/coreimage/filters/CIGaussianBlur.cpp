// CIGaussianBlur: a Gaussian blur whose inputRadius is the standard deviation in pixels, with
// support ±ceil(3 × inputRadius); the extent grows by that support.
#include "coreimage/filters/CIGaussianBlur.h"

#include "coreimage/Filter.h"
#include "coreimage/filters/AreaSupport.h"

#include <cmath>
#include <vector>

namespace fx {

namespace {

// One axis of the blur, with a margin on that axis only (so the row pass under the column pass
// computes no columns it does not need). Symmetric taps: each output adds the weight of distance
// k times the sum of the two inputs at ±k, in the same order for every pixel, whatever the tile.
class GaussianPass final : public Node {
 public:
  GaussianPass(const Image& in, std::vector<float> taps, bool vertical)
      : Node(vertical ? area::Grown(in.extent(), 0, double(taps.size() / 2))
                      : area::Grown(in.extent(), double(taps.size() / 2), 0),
             {in}),
        taps_(std::move(taps)), radius_(int(taps_.size() / 2)), vertical_(vertical) {}

  QRect InputRegion(size_t, const QRect& out) const override {
    return vertical_ ? out.adjusted(0, -radius_, 0, radius_) : out.adjusted(-radius_, 0, radius_, 0);
  }

  Buffer Compute(const QRect& out, Inputs inputs) const override {
    const Buffer& source = inputs.tiles[0];  // exactly InputRegion(out)
    Buffer result(out);
    const int floats = out.width() * 4;
    const float middle = taps_[size_t(radius_)];
    for (int y = out.y(); y <= out.bottom(); ++y) {
      float* dst = &result.Row(y)[out.x()].r;
      const float* centre = &source.Row(y)[out.x()].r;
      for (int i = 0; i < floats; ++i) dst[i] = middle * centre[i];
      for (int k = 1; k <= radius_; ++k) {
        const float w = taps_[size_t(radius_ + k)];
        const float* before = vertical_ ? &source.Row(y - k)[out.x()].r : centre - 4 * k;
        const float* after = vertical_ ? &source.Row(y + k)[out.x()].r : centre + 4 * k;
        for (int i = 0; i < floats; ++i) dst[i] += w * (before[i] + after[i]);
      }
    }
    return result;
  }

 private:
  std::vector<float> taps_;
  int radius_;
  bool vertical_;
};

// The taps of the blur of σ pixels: 2·ceil(3σ) + 1 weights summing to 1 (a single 1 for σ <= 0).
std::vector<float> GaussianTaps(double sigma) {
  if (!(sigma > 0)) return {1.0f};
  const int r = int(std::ceil(3 * sigma));
  std::vector<double> w(size_t(2 * r + 1));
  double sum = 0;
  for (int k = -r; k <= r; ++k) sum += w[size_t(k + r)] = std::exp(-double(k) * k / (2 * sigma * sigma));
  std::vector<float> taps(w.size());
  for (size_t i = 0; i < w.size(); ++i) taps[i] = float(w[i] / sum);
  return taps;
}

}  // namespace

Image GaussianBlurred(const Image& in, double sigma) {
  if (in.IsNull() || !(sigma > 0)) return in;
  std::vector<float> taps = GaussianTaps(sigma);
  const Image rows(std::make_shared<GaussianPass>(in, taps, false));
  return Image(std::make_shared<GaussianPass>(rows, std::move(taps), true));
}

namespace filters {

namespace {

constexpr ParamInfo kParams[] = {
    kInputImage,
    {.key = "inputRadius", .unit = Unit::Length, .def = {10}, .minimum = 0, .maximum = 100, .identity = 0},
};

Image Build(const Params& p) { return GaussianBlurred(p.Input(), p.Number("inputRadius")); }

}  // namespace

extern const FilterDef CIGaussianBlur{"CIGaussianBlur", kParams, &Build};

}  // namespace filters

}  // namespace fx
