#include "panels/GridRect.h"

#include <gtest/gtest.h>

namespace {

using Coordinates::sPoint;
using Coordinates::sRect;
using Coordinates::sSizeDbl;
using Indexes = std::vector<int64_t>;

TEST(GridRect, DefaultIsOneCellOfAHundredPoints) {
  const GridRect grid;
  EXPECT_EQ(grid.IndexForPoint(0, 0), 0);
  EXPECT_EQ(grid.CellRect(0), (sRect{0, 0, 100, 100}));
  EXPECT_EQ(grid.ContentRect(), (sRect{0, 0, 100, 100}));
}

TEST(GridRect, CellsOfAPaddedGrid) {
  const GridRect grid(400, 300, 4, 2, 6);
  EXPECT_EQ(grid.ContentRect(), (sRect{6, 6, 388, 288}));
  EXPECT_EQ(grid.CellSize(), (sSizeDbl{97.0, 144.0}));
  EXPECT_EQ(grid.CellRect(5), (sRect{103, 150, 97, 144}));
  EXPECT_EQ(grid.CellXY(5), (sPoint{1, 1}));
  for (int64_t invalid : {int64_t{-1}, int64_t{8}}) {
    EXPECT_EQ(grid.CellXY(invalid), (sPoint{-1, -1})) << invalid;
    EXPECT_EQ(grid.CellRect(invalid), (sRect{0, 0, 0, 0})) << invalid;
    EXPECT_FALSE(grid.IsValidIndex(invalid));
  }

  const struct {
    int64_t x, y, index;
  } points[] = {
      {3, 3, -1},      // padding
      {200, 200, 6},
      {6, 6, 0},       // the content's top-left edge
      {394, 100, 3},   // the right edge: last cell of its own row
      {394, 294, 7},   // the bottom-right corner
      {395, 100, -1},
      {100, 295, -1},
  };
  for (const auto& p : points) EXPECT_EQ(grid.IndexForPoint(p.x, p.y), p.index) << p.x << "," << p.y;

  // The whole area takes every cell once, although its far edges lie on the last column and row.
  EXPECT_EQ(grid.IndexesForRect({0, 0, 400, 300}, 0.8), (Indexes{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(GridRect, FractionalCellsLeaveASeamButNeverOverlap) {
  const GridRect grid(100, 50, 3, 1, 6);  // content 88 wide
  EXPECT_EQ(grid.CellRect(0), (sRect{6, 6, 29, 38}));
  EXPECT_EQ(grid.CellRect(1), (sRect{35, 6, 29, 38}));
  EXPECT_EQ(grid.CellRect(2), (sRect{64, 6, 29, 38}));
  // The seam before 94 still belongs to the cell whose exact span holds it.
  EXPECT_EQ(grid.IndexForPoint(93, 20), 2);
  EXPECT_EQ(grid.IndexForPoint(34, 20), 0);
}

TEST(GridRect, RubberBandEdgeCases) {
  GridRect grid(400, 300, 4, 2, 6);
  grid.Padding.top = 24;  // a head line
  EXPECT_EQ(grid.IndexForPoint(200, 23), -1);
  EXPECT_EQ(grid.IndexForPoint(200, 24), 2);

  const sRect band{50, 50, 150, 150};
  const Indexes forward = grid.IndexesForRect(band, 0.8);
  EXPECT_FALSE(forward.empty());
  EXPECT_EQ(grid.IndexesForRect({200, 200, -150, -150}, 0.8), forward);
  EXPECT_TRUE(grid.IndexesForRect({0, 0, 5, 20}, 0.8).empty());  // in the padding

  GridRect noColumns(400, 300, 0, 2, 6);
  EXPECT_TRUE(noColumns.IndexesForRect({0, 0, 400, 300}, 0.8).empty());
  EXPECT_EQ(noColumns.IndexForPoint(200, 200), -1);
  EXPECT_EQ(noColumns.CellSize(), (sSizeDbl{0, 0}));
}

TEST(GridRect, RatioShrinksEachCellByTruncatedAmounts) {
  const GridRect grid(412, 300, 4, 2, 6);  // cells 100 x 144, the first at (6, 6)
  ASSERT_EQ(grid.CellRect(0), (sRect{6, 6, 100, 144}));
  // (1 - 0.8) x 100 x 0.5 is just below 10: the cell shrinks by 9 on each side.
  const struct {
    sRect band;
    Indexes expected;
  } cases[] = {
      {{0, 50, 15, 10}, {}},      // ends 9 points into the cell
      {{0, 50, 16, 10}, {0}},     // ends 10 points into it
      {{30, 0, 20, 20}, {}},      // 14 points at the top: rows 6 .. 19 are outside
      {{30, 0, 20, 21}, {0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(grid.IndexesForRect(c.band, 0.8), c.expected) << c.band.x << "," << c.band.y << " " << c.band.w << "x" << c.band.h;
}

}  // namespace
