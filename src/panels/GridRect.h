#pragma once
// Equal cells laid over a rectangle with a padding, numbered from 0 row by row from the top
// left; converts between cell indexes, cell rectangles and points. A plain value: the grid
// panel makes a fresh one for every paint and hit test. Sizes and positions are points.
#include "core/Coordinates.h"

#include <cstdint>
#include <vector>

class GridRect {
 public:
  // One 100 x 100 cell without padding.
  GridRect() = default;
  GridRect(int64_t width, int64_t height, int64_t xCount, int64_t yCount, int64_t padding);

  // All four edges of Padding; single edges may be changed afterwards.
  void SetPadding(int64_t p);
  // The area inside the padding.
  Coordinates::sRect ContentRect() const;
  // The exact size of one cell; (0, 0) without columns or rows.
  Coordinates::sSizeDbl CellSize() const;
  bool IsValidIndex(int64_t index) const;
  // Column and row; (-1, -1) for an invalid index.
  Coordinates::sPoint CellXY(int64_t index) const;
  // Position and size each truncated on their own, so neighbours touch or leave a one-point
  // seam but never overlap; (0, 0, 0, 0) for an invalid index.
  Coordinates::sRect CellRect(int64_t index) const;
  // The cell whose exact span holds the point, -1 outside the content (padding included). The
  // content's edges count as inside; its right and bottom edges belong to the last column and
  // row.
  int64_t IndexForPoint(int64_t x, int64_t y) const;
  // The cells that rect (either orientation) reaches into: each cell is first shrunk about its
  // centre to ratio of its size (0.8: grazing the outer tenth takes nothing). Row by row, left
  // to right, each index once.
  std::vector<int64_t> IndexesForRect(Coordinates::sRect rect, double ratio) const;

  int64_t Width = 100;
  int64_t Height = 100;
  Coordinates::sBorder Padding;
  int64_t XCount = 1;
  int64_t YCount = 1;

 private:
  bool HasCells() const { return XCount >= 1 && YCount >= 1; }
};
