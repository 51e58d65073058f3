/*
 * Splits a padded rectangle into equal cells and converts between indexes, rectangles and points.
 * Cell sizes stay in doubles until a result is handed out, so rounding does not add up along a row
 * or column. Nothing is cached: a changed Padding or cell count takes effect at the next call.
 */
#include "panels/GridRect.h"

#include "core/Numbers.h"

#include <algorithm>

using Coordinates::sPoint;
using Coordinates::sRect;
using Coordinates::sSizeDbl;

namespace {

// Toward zero; saturating, and 0 for the NaN of an empty content.
int64_t GridTrunc(double v) { return Numbers::ToInt64(v); }

}  // namespace

GridRect::GridRect(int64_t width, int64_t height, int64_t xCount, int64_t yCount, int64_t padding)
    : Width(width), Height(height), XCount(xCount), YCount(yCount) {
  SetPadding(padding);
}

void GridRect::SetPadding(int64_t p) { Padding = {p, p, p, p}; }

// The result is not clamped: padding larger than the rectangle gives a negative width or height,
// which CellSize passes on.
sRect GridRect::ContentRect() const {
  return {Padding.left, Padding.top, Width - Padding.left - Padding.right, Height - Padding.top - Padding.bottom};
}

sSizeDbl GridRect::CellSize() const {
  if (!HasCells()) return {0, 0};
  const sRect content = ContentRect();
  return {static_cast<double>(content.w) / static_cast<double>(XCount),
          static_cast<double>(content.h) / static_cast<double>(YCount)};
}

// A column or row count of 0 makes every index fail, which keeps CellXY from dividing by zero.
bool GridRect::IsValidIndex(int64_t index) const { return index >= 0 && index < XCount * YCount; }

sPoint GridRect::CellXY(int64_t index) const {
  if (!IsValidIndex(index)) return {-1, -1};
  const int64_t row = index / XCount;
  return {index - XCount * row, row};
}

sRect GridRect::CellRect(int64_t index) const {
  if (!IsValidIndex(index)) return {0, 0, 0, 0};
  const sPoint xy = CellXY(index);
  const sSizeDbl cell = CellSize();
  // With a content 101 high, 3 rows and a top padding of 6, a cell is 33.67 high: the tops are 6,
  // 39 and 73 and the heights 33, which leaves a seam from 72 to 73.
  return {GridTrunc(cell.w * static_cast<double>(xy.x) + static_cast<double>(Padding.left)),
          GridTrunc(cell.h * static_cast<double>(xy.y) + static_cast<double>(Padding.top)), GridTrunc(cell.w),
          GridTrunc(cell.h)};
}

int64_t GridRect::IndexForPoint(int64_t x, int64_t y) const {
  if (!HasCells()) return -1;
  const sRect content = ContentRect();
  if (!Coordinates::IsIn(content, x, y)) return -1;
  const sSizeDbl cell = CellSize();
  // Dividing by the exact size gives points in a seam a cell too. The cap is for the far edge:
  // with 4 columns in 488 points, offset 488 gives 4 and is cut to 3.
  const int64_t column = std::min(GridTrunc(static_cast<double>(x - content.x) / cell.w), XCount - 1);
  const int64_t row = std::min(GridTrunc(static_cast<double>(y - content.y) / cell.h), YCount - 1);
  return XCount * row + column;
}

std::vector<int64_t> GridRect::IndexesForRect(sRect rect, double ratio) const {
  std::vector<int64_t> indexes;
  if (!HasCells()) return indexes;
  const sRect content = ContentRect();
  // Normalizing admits a band dragged up or to the left; clipping to the content keeps the padding
  // from counting.
  const sRect band = Coordinates::sRectAnd(Coordinates::sRectNormalize(rect), content);
  if (band.w < 1 || band.h < 1) return indexes;

  const sSizeDbl cell = CellSize();
  const double bx = static_cast<double>(band.x - content.x);
  const double by = static_cast<double>(band.y - content.y);
  // A band reaching the content's right or bottom edge stays in the last column or row.
  const int64_t firstColumn = std::min(GridTrunc(bx / cell.w), XCount - 1);
  // The bounds limit which cells are tested: with cells 122 wide, a band from offset 100 to 200
  // spans columns 0 and 1.
  const int64_t lastColumn = std::min(GridTrunc((bx + static_cast<double>(band.w)) / cell.w), XCount - 1);
  const int64_t firstRow = std::min(GridTrunc(by / cell.h), YCount - 1);
  const int64_t lastRow = std::min(GridTrunc((by + static_cast<double>(band.h)) / cell.h), YCount - 1);
  for (int64_t row = firstRow; row <= lastRow; ++row) {
    for (int64_t column = firstColumn; column <= lastColumn; ++column) {
      const int64_t index = XCount * row + column;
      const sRect r = CellRect(index);
      // At ratio 0.8 a cell 122 wide loses 12 points on each side, truncated from 12.2.
      const sRect shrunk = Coordinates::sRectOffset(r, -GridTrunc((1.0 - ratio) * static_cast<double>(r.w) * 0.5),
                                                    -GridTrunc((1.0 - ratio) * static_cast<double>(r.h) * 0.5));
      const sRect common = Coordinates::sRectAnd(shrunk, band);
      if (common.w >= 1 && common.h >= 1) indexes.push_back(index);
    }
  }
  return indexes;
}
