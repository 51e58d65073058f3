// CIEdges, a lookalike: each colour channel's Sobel gradient magnitude (scaled so that a step of 1
// gives 1) times inputIntensity, opaque, over the input's extent. The input's border pixels repeat
// outward, so the picture's own border is no edge; a flat picture turns black.
#include "coreimage/Filter.h"
#include "coreimage/Kernels.h"

#include <algorithm>
#include <cmath>

namespace fx::filters {

namespace {

constexpr ParamInfo kParams[] = {
    kInputImage,
    {.key = "inputIntensity", .unit = Unit::Factor, .def = {1}, .minimum = 0, .maximum = 10},
};

Image Build(const Params& p) {
  const Image in = p.Input();
  if (in.IsNull()) return in;
  const float scale = float(p.Number("inputIntensity")) / 4;
  const QRect inside = PixelRect(in.extent());
  return Area(in, 1, in.extent(), [=](const Buffer& source, Buffer& out) {
    const QRect readable = inside & source.Rect();
    const QRect r = out.Rect();
    for (int y = r.y(); y <= r.bottom(); ++y) {
      const int ys[3] = {std::max(y - 1, readable.top()), y, std::min(y + 1, readable.bottom())};
      Pixel* dst = out.Row(y);
      for (int x = r.x(); x <= r.right(); ++x) {
        const int xs[3] = {std::max(x - 1, readable.left()), x, std::min(x + 1, readable.right())};
        const auto at = [&](int i, int j, float Pixel::*c) { return source.At(xs[i], ys[j]).*c; };
        const auto magnitude = [&](float Pixel::*c) {
          const float gx = at(2, 0, c) + 2 * at(2, 1, c) + at(2, 2, c) - at(0, 0, c) - 2 * at(0, 1, c) - at(0, 2, c);
          const float gy = at(0, 2, c) + 2 * at(1, 2, c) + at(2, 2, c) - at(0, 0, c) - 2 * at(1, 0, c) - at(2, 0, c);
          return std::sqrt(gx * gx + gy * gy) * scale;
        };
        dst[x] = {magnitude(&Pixel::r), magnitude(&Pixel::g), magnitude(&Pixel::b), 1.0f};
      }
    }
  });
}

}  // namespace

extern const FilterDef CIEdges{"CIEdges", kParams, &Build};

}  // namespace fx::filters
