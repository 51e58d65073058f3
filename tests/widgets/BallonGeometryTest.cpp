/*
 * Checks the arithmetic that places a balloon window beside a target and draws its pointer.
 * AreaHolding picks the usable part of a screen, Place puts the window inside it, and the pointer
 * functions work out where the tip and its base fall on the window's edge. Directions 0 to 3 put
 * the window below, left of, above and right of the target. An unknown direction gets no
 * placement, but the pointer and content functions treat it like 3.
 */
#include "widgets/BallonGeometry.h"
#include "widgets/BallonViewer.h"

#include <gtest/gtest.h>

namespace {

using BallonGeometry::Placement;
using Coordinates::sPoint;
using Coordinates::sRect;
using Coordinates::sSize;

const sRect kArea{0, 0, 1000, 800};
const sSize kWindow{100, 50};

TEST(BallonGeometry, PlacementTable) {
  struct Case {
    const char* name;
    sRect target;
    int64_t direction;
    sSize window;
    bool autoDirection;
    Placement expected;
  };
  const Case cases[] = {
      {"point below, centred", {300, 200, 0, 0}, 0, kWindow, false, {0, {300, 200}, 250, 200}},
      {"pushed left at the right edge", {990, 200, 0, 0}, 0, kWindow, false, {0, {990, 200}, 900, 200}},
      {"wider than the area", {300, 200, 0, 0}, 0, {1200, 50}, false, {0, {300, 200}, 0, 200}},
      {"rectangle, right side", {100, 100, 40, 20}, 3, kWindow, false, {3, {140, 110}, 140, 85}},
      {"rectangle, above", {100, 100, 41, 20}, 2, kWindow, false, {2, {120, 100}, 70, 50}},
      {"left side clamped to the top", {500, 10, 0, 0}, 1, kWindow, false, {1, {500, 10}, 400, 0}},
      {"auto from 3 at the right edge", {990, 400, 0, 0}, 3, kWindow, true, {1, {990, 400}, 890, 375}},
      {"auto from 0 at the bottom", {500, 790, 0, 0}, 0, kWindow, true, {2, {500, 790}, 450, 740}},
  };
  // The window is centred on the anchor and then pushed into the area: at x 990 it would start at
  // 940, but 1000 - 100 = 900 is the limit. If it is wider than the area, the left edge wins: 300
  // - 600 = -300 becomes 0. Halves are cut off, so a target 41 wide at 100 has its anchor at 120.
  // With automatic direction, a point at x 990 has 10 px to its right, and 3 turns into 1.
  for (const Case& c : cases) {
    const auto placed = BallonGeometry::Place(c.target, c.direction, c.window, kArea, c.autoDirection);
    ASSERT_TRUE(placed) << c.name;
    EXPECT_EQ(*placed, c.expected) << c.name;
  }
}

TEST(BallonGeometry, EqualAreasKeepTheDirectionAndUnknownDirectionsPlaceNothing) {
  for (int64_t direction = 0; direction < 4; ++direction) {
    // The point is the middle of the area, so each side offers the same 400000 square px, 1000 x
    // 400 or 500 x 800, and the requested direction has to stand.
    const auto placed = BallonGeometry::Place({500, 400, 0, 0}, direction, kWindow, kArea, true);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->Direction, direction);
  }
  EXPECT_FALSE(BallonGeometry::Place({500, 400, 0, 0}, 7, kWindow, kArea, true));
  EXPECT_FALSE(BallonGeometry::Place({500, 400, 0, 0}, -1, kWindow, kArea, false));
}

TEST(BallonGeometry, TheAreaIsTheScreenHoldingTheAnchor) {
  const std::vector<sRect> screens = {{0, 0, 1000, 800}, {1000, 0, 800, 600}};
  const std::vector<sRect> areas = {{0, 30, 1000, 770}, {1000, 0, 800, 560}};
  EXPECT_EQ(BallonGeometry::AreaHolding({1790, 300}, screens, areas), areas[1]);
  // This point is on the first screen but above its usable area, which starts at y 30. The lookup
  // therefore goes by the screens, and the result comes from the entry with the same index in the
  // areas.
  EXPECT_EQ(BallonGeometry::AreaHolding({10, 10}, screens, areas), areas[0]);
  EXPECT_EQ(BallonGeometry::AreaHolding({5000, 5000}, screens, areas), areas[0]);  // off every screen
  EXPECT_EQ(BallonGeometry::AreaHolding({0, 0}, {}, {}), sRect{});

  // A target at the second screen's right edge stays on that screen.
  const sRect area = BallonGeometry::AreaHolding({1790, 300}, screens, areas);
  const auto placed = BallonGeometry::Place({1790, 300, 0, 0}, 0, kWindow, area, false);
  ASSERT_TRUE(placed);
  // Centring gives 1740, but the window must end at 1000 + 800 = 1800, so it starts at 1700.
  EXPECT_EQ(placed->Left, 1700);
}

TEST(BallonGeometry, PointerCentreKeepsTheBaseOffTheCorners) {
  struct Case {
    int64_t tip, edge, centre;
  };
  // The centre is held between 16 and edge - 16, which is half the 16 px base plus 8 px to the
  // corner. On an edge shorter than 32 these limits cross and the upper one wins: on 30, a tip at
  // 10 gives 14.
  for (const Case& c : {Case{100, 200, 100}, Case{3, 200, 16}, Case{-40, 200, 16}, Case{195, 200, 184},
                        Case{300, 200, 184}, Case{10, 30, 14}, Case{20, 31, 15}}) {
    EXPECT_EQ(BallonGeometry::PointerCentre(c.tip, c.edge), c.centre) << c.tip << " on " << c.edge;
  }
}

TEST(BallonGeometry, PointerTipAndTriangle) {
  // No point set: the middle of the edge.
  EXPECT_EQ(BallonGeometry::PointerTip(3, {0, 0}, {500, 500}, 284, 224), 112);
  EXPECT_EQ(BallonGeometry::PointerTip(0, {0, 0}, {500, 500}, 284, 224), 142);
  // A point of -5, 0 counts as not set too, and the half of 225 is rounded down.
  EXPECT_EQ(BallonGeometry::PointerTip(7, {-5, 0}, {500, 500}, 284, 225), 112);
  // A set point is measured from the window's position: 650 - 600 = 50 along a side edge, and 700
  // - 600 = 100 along the top or bottom.
  EXPECT_EQ(BallonGeometry::PointerTip(3, {700, 650}, {600, 600}, 284, 224), 50);
  EXPECT_EQ(BallonGeometry::PointerTip(2, {700, 650}, {600, 600}, 284, 224), 100);

  using T = std::array<sPoint, 3>;
  // The window pushed left at the right edge: the tip stays on the anchor, the base 8 px from
  // the corner.
  EXPECT_EQ(BallonGeometry::PointerTriangle(0, 90, 100, 50), (T{{{90, 0}, {92, 12}, {76, 12}}}));
  EXPECT_EQ(BallonGeometry::PointerTriangle(1, 25, 100, 50), (T{{{100, 25}, {88, 33}, {88, 17}}}));
  EXPECT_EQ(BallonGeometry::PointerTriangle(2, 50, 100, 50), (T{{{50, 50}, {58, 38}, {42, 38}}}));
  EXPECT_EQ(BallonGeometry::PointerTriangle(9, 25, 100, 50), (T{{{0, 25}, {12, 33}, {12, 17}}}));
  // A tip left of the window: the base stays inside, the tip outside the picture.
  EXPECT_EQ(BallonGeometry::PointerTriangle(0, -30, 100, 50), (T{{{-29, 0}, {24, 12}, {8, 12}}}));
}

TEST(BallonGeometry, ContentRectAndPictureFit) {
  // The pointer takes a 12 px strip from the side facing the target, and the content gets the
  // rest: 224 - 12 = 212 in height.
  EXPECT_EQ(BallonGeometry::ContentRect(0, 284, 224), (sRect{0, 12, 284, 212}));
  EXPECT_EQ(BallonGeometry::ContentRect(1, 284, 224), (sRect{0, 0, 272, 224}));
  EXPECT_EQ(BallonGeometry::ContentRect(2, 284, 224), (sRect{0, 0, 284, 212}));
  EXPECT_EQ(BallonGeometry::ContentRect(3, 284, 224), (sRect{12, 0, 272, 224}));
  EXPECT_EQ(BallonGeometry::ContentRect(7, 284, 224), (sRect{12, 0, 272, 224}));

  const sRect body{12, 0, 272, 224};
  // The width decides: 272 / 400 = 0.68 makes the height 68, and (224 - 68) / 2 = 78 centres it.
  EXPECT_EQ(BallonGeometry::FitInBody(body, 400, 100), QRectF(12, 78, 272, 68));
  EXPECT_EQ(BallonGeometry::FitInBody(body, 100, 50), QRectF(98, 87, 100, 50));  // never enlarged
  // A picture without width gives an empty rectangle, so no scale is computed from zero.
  EXPECT_EQ(BallonGeometry::FitInBody(body, 0, 50), QRectF());

  EXPECT_EQ(BallonViewer::LoadSizeFor(body, 1.0), 212);
  // The scale is applied before rounding down; doubling the 212 from above would give 424.
  EXPECT_EQ(BallonViewer::LoadSizeFor(body, 2.0), 425);
}

}  // namespace
