// CINoiseReduction, a lookalike: luma differences up to inputNoiseLevel count as noise, larger
// ones as edges. Each pixel becomes the mean of the pixels of its 3 × 3 neighbourhood whose luma
// lies within the noise level of its own (a local blur that leaves edges alone); where an edge
// passes through the neighbourhood, inputSharpness times the pixel's difference from the
// neighbourhood's mean is added (sharpening). The input's border pixels repeat outward, so the
// picture's own border is no edge; the extent is the input's.
#include "coreimage/Filter.h"
#include "coreimage/Kernels.h"
#include "coreimage/filters/AreaSupport.h"

#include <algorithm>
#include <cmath>

namespace fx::filters {

namespace {

constexpr ParamInfo kParams[] = {
    kInputImage,
    {.key = "inputNoiseLevel", .unit = Unit::Factor, .def = {0.02}, .minimum = 0, .maximum = 0.1},
    {.key = "inputSharpness", .unit = Unit::Factor, .def = {0.4}, .minimum = 0, .maximum = 2},
};

Image Build(const Params& p) {
  const Image in = p.Input();
  if (in.IsNull()) return in;
  const float level = float(p.Number("inputNoiseLevel"));
  const float sharpness = float(p.Number("inputSharpness"));
  const QRect inside = PixelRect(in.extent());
  return Area(in, 1, in.extent(), [=](const Buffer& source, Buffer& out) {
    const QRect readable = inside & source.Rect();
    const QRect r = out.Rect();
    for (int y = r.y(); y <= r.bottom(); ++y) {
      Pixel* dst = out.Row(y);
      for (int x = r.x(); x <= r.right(); ++x) {
        const Pixel& centre = source.At(x, y);
        const float luma = area::Luma(centre);
        Pixel kept, all;
        int keptCount = 0;
        bool edge = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const Pixel& q = source.At(std::clamp(x + dx, readable.left(), readable.right()),
                                       std::clamp(y + dy, readable.top(), readable.bottom()));
            all.r += q.r, all.g += q.g, all.b += q.b, all.a += q.a;
            if (std::abs(area::Luma(q) - luma) <= level) {
              kept.r += q.r, kept.g += q.g, kept.b += q.b, kept.a += q.a;
              ++keptCount;
            } else {
              edge = true;
            }
          }
        const float k = 1.0f / float(keptCount);
        Pixel v{kept.r * k, kept.g * k, kept.b * k, kept.a * k};
        if (edge) {
          constexpr float kNinth = 1.0f / 9;
          v.r = std::max(0.0f, v.r + sharpness * (centre.r - all.r * kNinth));
          v.g = std::max(0.0f, v.g + sharpness * (centre.g - all.g * kNinth));
          v.b = std::max(0.0f, v.b + sharpness * (centre.b - all.b * kNinth));
          v.a = std::clamp(v.a + sharpness * (centre.a - all.a * kNinth), 0.0f, 1.0f);
        }
        dst[x] = v;
      }
    }
  });
}

}  // namespace

extern const FilterDef CINoiseReduction{"CINoiseReduction", kParams, &Build};

}  // namespace fx::filters
