#pragma once
// The jittered cell grid of the crystallize and pointillize filters: a grid of square cells of a
// given spacing with a cell corner at an origin, each cell holding one seed at a place fixed by
// the cell's indices alone, so that every tile, thread and render finds the same seeds.
//
// Also the cell filters' shared parameter table. A SeedGrid caches the seeds around one tile; it is a plain value owned by one thread.
#include "coreimage/ParamInfo.h"

#include <QPointF>
#include <QRect>

#include <cstdint>
#include <vector>

namespace fx {

class SeedGrid {
 public:
  // The seed of cell (i, j), whose corner is origin + (i, j) × spacing.
  static QPointF Seed(int64_t i, int64_t j, double spacing, const QPointF& origin);

  // Caches the seeds of every cell within two cells of region.
  SeedGrid(const QRect& region, double spacing, const QPointF& origin);

  // The seed nearest to p, a point of the region, and its squared distance. A seed three cells
  // away lies farther than the seed of p's own cell (at most √2 cells), so the 5 × 5 cells around
  // p hold it; ties go to the first in a fixed scan order.
  QPointF Nearest(const QPointF& p, double* distance2 = nullptr) const;

 private:
  double spacing_;
  QPointF origin_;
  int64_t i0_ = 0, j0_ = 0;
  int64_t columns_ = 0;
  std::vector<QPointF> seeds_;
};

// The parameters that the cell filters (CICrystallize, CIPointillize) publish alike.
inline constexpr ParamInfo kCellParams[] = {
    kInputImage,
    {.key = "inputRadius", .unit = Unit::Length, .def = {20}, .minimum = 1, .maximum = 100},
    {.key = "inputCenter", .kind = Kind::Vector, .unit = Unit::Position, .def = {150, 150}},
};

}  // namespace fx
