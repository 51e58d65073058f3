/*
 * Places one hashed seed in each grid cell and finds the one closest to a point. The constructor
 * stores a region's seeds, plus a border, row by row; lookups then index that array without
 * hashing again.
 */
#include "coreimage/filters/SeedGrid.h"

#include <cmath>

namespace fx {

namespace {

// An integer hash with good avalanche (each input bit moves about half the output bits).
uint32_t Mix(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352dU;
  h ^= h >> 15;
  h *= 0x846ca68bU;
  h ^= h >> 16;
  return h;
}

}  // namespace

QPointF SeedGrid::Seed(int64_t i, int64_t j, double spacing, const QPointF& origin) {
  const uint32_t a = Mix(uint32_t(i) * 0x9E3779B1U ^ Mix(uint32_t(j) + 0x85EBCA77U));
  const uint32_t b = Mix(a ^ 0xC2B2AE3DU);
  // The top 24 bits over 2^24 give a fraction in [0, 1), so the offset stays below one cell.
  const double fx = (a >> 8) / 16777216.0, fy = (b >> 8) / 16777216.0;
  return {origin.x() + (double(i) + fx) * spacing, origin.y() + (double(j) + fy) * spacing};
}

SeedGrid::SeedGrid(const QRect& region, double spacing, const QPointF& origin) : spacing_(spacing), origin_(origin) {
  i0_ = int64_t(std::floor((region.left() - origin.x()) / spacing)) - 2;
  j0_ = int64_t(std::floor((region.top() - origin.y()) / spacing)) - 2;
  // QRect's right() is the last pixel, hence the + 1. Pixels 0 to 255 with origin 150 and spacing
  // 30 need cells -7 to 5, 13 columns.
  const auto i1 = int64_t(std::floor((region.right() + 1 - origin.x()) / spacing)) + 2;
  const auto j1 = int64_t(std::floor((region.bottom() + 1 - origin.y()) / spacing)) + 2;
  columns_ = i1 - i0_ + 1;
  seeds_.reserve(size_t(columns_ * (j1 - j0_ + 1)));
  for (int64_t j = j0_; j <= j1; ++j)
    for (int64_t i = i0_; i <= i1; ++i) seeds_.push_back(Seed(i, j, spacing, origin));
}

QPointF SeedGrid::Nearest(const QPointF& p, double* distance2) const {
  const auto ic = int64_t(std::floor((p.x() - origin_.x()) / spacing_));
  const auto jc = int64_t(std::floor((p.y() - origin_.y()) / spacing_));
  QPointF best;
  double bestDistance = INFINITY;
  for (int64_t j = jc - 2; j <= jc + 2; ++j) {
    // Nothing checks bounds here: p must lie in the constructor's region, whose two-cell border
    // keeps this block inside the array.
    const QPointF* row = seeds_.data() + (j - j0_) * columns_ + (ic - 2 - i0_);
    for (int k = 0; k < 5; ++k) {
      const double dx = row[k].x() - p.x(), dy = row[k].y() - p.y();
      const double d = dx * dx + dy * dy;
      if (d < bestDistance) {
        bestDistance = d;
        best = row[k];
      }
    }
  }
  if (distance2) *distance2 = bestDistance;
  return best;
}

}  // namespace fx
