// CICrystallize, a lookalike: a Voronoi pattern. One seed lies in each cell of a grid of
// inputRadius pixels with a cell corner at inputCenter, at a place fixed by the cell alone; every
// pixel takes the colour of the input at its nearest seed (read bilinearly), so each polygon is
// one flat colour. The pattern covers the plane: infinite extent.
#include "coreimage/Filter.h"
#include "coreimage/Kernels.h"
#include "coreimage/filters/SeedGrid.h"

#include <algorithm>
#include <cmath>

namespace fx::filters {

namespace {

Image Build(const Params& p) {
  const Image in = p.Input();
  if (in.IsNull()) return in;
  const QPointF c = p.Vector("inputCenter");
  // A scaled preview may shrink the radius below a pixel, where cells no longer show: a pixel is
  // the least (finer cells would only cost seeds by the million per tile).
  const double spacing = std::max(p.Number("inputRadius"), 1.0);
  // The nearest seed lies within √2 cells; one pixel more for the bilinear read.
  const int margin = int(std::ceil(1.5 * spacing)) + 2;
  return Area(in, margin, InfiniteExtent(), [=](const Buffer& source, Buffer& out) {
    const Sampler sampler(source);
    const QRect r = out.Rect();
    const SeedGrid seeds(r, spacing, c);
    for (int y = r.y(); y <= r.bottom(); ++y) {
      Pixel* dst = out.Row(y);
      for (int x = r.x(); x <= r.right(); ++x) {
        const QPointF seed = seeds.Nearest(QPointF(x + 0.5, y + 0.5));
        dst[x] = sampler.Bilinear(seed.x(), seed.y());
      }
    }
  });
}

}  // namespace

extern const FilterDef CICrystallize{"CICrystallize", kCellParams, &Build};

}  // namespace fx::filters
