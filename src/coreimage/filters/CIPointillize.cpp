// CIPointillize, a lookalike: round dots of inputRadius pixels on white paper. The dots' centres
// are the seeds of a grid of 1.5 × inputRadius with a cell corner at inputCenter, one per cell at
// a place fixed by the cell alone; each pixel belongs to its nearest seed and, within the radius,
// takes the colour of the input at that seed (read bilinearly), with an anti-aliased rim. The
// extent is the input's.
#include "coreimage/Filter.h"
#include "coreimage/Kernels.h"
#include "coreimage/filters/SeedGrid.h"

#include <algorithm>
#include <cmath>

namespace fx::filters {

namespace {

// The seed grid's spacing in dot radii: dots overlap their neighbours' cells, leaving small gaps.
constexpr double kSpacing = 1.5;

Image Build(const Params& p) {
  const Image in = p.Input();
  if (in.IsNull()) return in;
  const QPointF c = p.Vector("inputCenter");
  // A scaled preview may shrink the radius below a pixel: dots of a pixel are the least.
  const double radius = std::max(p.Number("inputRadius"), 1.0);
  // A dot's colour is read within the radius and a half; one pixel more for the bilinear read.
  const int margin = int(std::ceil(radius)) + 2;
  return Area(in, margin, in.extent(), [=](const Buffer& source, Buffer& out) {
    const Sampler sampler(source);
    const QRect r = out.Rect();
    const SeedGrid seeds(r, kSpacing * radius, c);
    for (int y = r.y(); y <= r.bottom(); ++y) {
      Pixel* dst = out.Row(y);
      for (int x = r.x(); x <= r.right(); ++x) {
        double distance2 = 0;
        const QPointF seed = seeds.Nearest(QPointF(x + 0.5, y + 0.5), &distance2);
        const float cover = float(std::clamp(radius - std::sqrt(distance2) + 0.5, 0.0, 1.0));
        const Pixel dot = cover > 0 ? sampler.Bilinear(seed.x(), seed.y()) : Pixel{};
        // the dot, source-over white paper
        const float paper = 1 - cover * dot.a;
        dst[x] = {cover * dot.r + paper, cover * dot.g + paper, cover * dot.b + paper, 1.0f};
      }
    }
  });
}

}  // namespace

extern const FilterDef CIPointillize{"CIPointillize", kCellParams, &Build};

}  // namespace fx::filters
