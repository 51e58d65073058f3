/*
 * Checks the arithmetic that places a scaled picture inside a view: scroll ranges, covered and
 * uncovered areas, the mapping between view and picture points, fitting, and the guides that snap
 * to a selection. An offset of 0 means centred, and the range reaches equally far both ways, so a
 * 1000 wide picture in a 400 wide view scrolls from -300 to 300. The range depends on picture
 * size, view size and scale, so these are set before an offset is stored, which is clamped on the
 * way in.
 */
#include "picview/ImgViewGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Coordinates::sRect;

namespace {

ImgViewGeometry Geometry(int64_t pw, int64_t ph, int64_t vw, int64_t vh) {
  ImgViewGeometry g;
  g.SetPictureSize(pw, ph);
  g.SetViewSize(vw, vh);
  return g;
}

TEST(ImgViewGeometry, SmallPictureIsCentredWithAnEmptyScrollRange) {
  ImgViewGeometry g = Geometry(100, 50, 300, 200);
  EXPECT_EQ(g.ScrollXMaximum(), 0);
  EXPECT_EQ(g.ScrollYMaximum(), 0);
  EXPECT_EQ(g.ScrollXMinimum(), 0);
  EXPECT_EQ(g.ImageArea(), (sRect{100, 75, 100, 50}));
  EXPECT_EQ(g.ImageSourceArea(), (sRect{0, 0, 100, 50}));
  // The four strips run round the picture like a pinwheel and do not overlap: 12500 + 15000 +
  // 12500 + 15000 points, plus the picture's 5000, make up the view's 60000.
  const std::vector<sRect> expected{{0, 75, 100, 125}, {0, 0, 200, 75}, {200, 0, 100, 125}, {100, 125, 200, 75}};
  EXPECT_EQ(g.BackgroundArea(), expected);
  EXPECT_FALSE(g.SetScrollX(40));
  EXPECT_EQ(g.ScrollX(), 0);
}

TEST(ImgViewGeometry, LargePictureScrollsWithinItsRange) {
  ImgViewGeometry g = Geometry(1000, 800, 400, 300);
  EXPECT_EQ(g.ScrollXMaximum(), 300);
  EXPECT_EQ(g.ScrollYMaximum(), 250);
  // The result tells whether the stored offset changed, not whether the request was met: 10000
  // becomes (1000 - 400) / 2 = 300, which differs from 0, while the repeat lands on 300 again.
  EXPECT_TRUE(g.SetScrollX(10000));
  EXPECT_EQ(g.ScrollX(), 300);
  EXPECT_FALSE(g.SetScrollX(10000));
  EXPECT_EQ(g.ImageArea(), (sRect{0, 0, 400, 300}));
  // The vertical offset is still 0, so y is the centred 250, while x is the centred 300 plus the
  // offset of 300.
  EXPECT_EQ(g.ImageSourceArea(), (sRect{600, 250, 400, 300}));
  EXPECT_EQ(g.ToViewRect({0, 0, 1000, 800}), (sRect{-600, -250, 1000, 800}));
  EXPECT_TRUE(g.BackgroundArea().empty());
  // Mapping back: the view's top-left is picture pixel (600, 250), unclipped outside.
  EXPECT_EQ(g.ToSourceRect({0, 0, 0, 0}), (sRect{600, 250, 0, 0}));
  EXPECT_EQ(g.ToSourceRect({-700, -300, 0, 0}), (sRect{-100, -50, 0, 0}));
  EXPECT_TRUE(g.SetScrollXY(-5000, 5000));
  EXPECT_EQ(g.ScrollX(), -300);
  EXPECT_EQ(g.ScrollY(), 250);
  EXPECT_FALSE(g.SetScrollXY(-300, 260));
}

TEST(ImgViewGeometry, ScaleKeepsTheCentreAndIgnoresInvalidValues) {
  ImgViewGeometry g = Geometry(1000, 800, 400, 300);
  g.SetScrollX(100);
  EXPECT_TRUE(g.SetScale(2.0));
  EXPECT_EQ(g.ScrollX(), 200);
  // 2.0 is a valid scale and stands here because it is the current one: nothing changes, so the
  // answer is false as well.
  for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 2.0}) {
    EXPECT_FALSE(g.SetScale(bad)) << bad;
    EXPECT_EQ(g.Scale(), 2.0);
    EXPECT_EQ(g.ScrollX(), 200);
  }
  // Back to a scale whose range is smaller: the scaled offset is clamped.
  g.SetScrollX(1700);
  // The 1700 was stored as (2000 - 400) / 2 = 800. A quarter of the scale makes that 200, still
  // beyond the new limit of (500 - 400) / 2 = 50.
  EXPECT_TRUE(g.SetScale(0.5));
  EXPECT_EQ(g.ScrollX(), 50);
}

TEST(ImgViewGeometry, SetScalAutoFitsNeverAboveTheMaximumAndCentres) {
  struct Case {
    int64_t pw, ph;
    double scale;
  };
  // The large picture would fit at 0.2 by width and 1/6 by height, and the smaller wins. The small
  // one would fit at 5, and the maximum of 1 holds it.
  for (const Case& c : {Case{4000, 3000, 500.0 / 3000.0}, Case{100, 100, 1.0}}) {
    ImgViewGeometry g = Geometry(c.pw, c.ph, 800, 500);
    g.SetScale(3.0);
    g.SetScrollXY(40, 30);
    g.SetScalAuto(1.0);
    EXPECT_DOUBLE_EQ(g.Scale(), c.scale) << c.pw;
    EXPECT_EQ(g.ScrollX(), 0);
    EXPECT_EQ(g.ScrollY(), 0);
  }
  ImgViewGeometry none;
  none.SetViewSize(800, 500);
  EXPECT_FALSE(none.SetScalAuto(1.0).scaleChanged);
  EXPECT_EQ(none.Scale(), 1.0);
}

TEST(ImgViewGeometry, WithoutAPictureEverythingHasItsDefinedValue) {
  ImgViewGeometry g;
  g.SetViewSize(300, 200);
  EXPECT_EQ(g.ScrollXMaximum(), 0);
  EXPECT_EQ(g.ImageArea(), sRect{});
  EXPECT_EQ(g.ImageSourceArea(), sRect{});
  EXPECT_EQ(g.ImageSourceRect(), sRect{});
  EXPECT_EQ(g.BackgroundArea(), (std::vector<sRect>{{0, 0, 300, 200}}));
  EXPECT_EQ(g.ToViewRect({1, 2, 3, 4}), (sRect{1, 2, 3, 4}));
  EXPECT_EQ(g.ToSourceRect({1, 2, 3, 4}), (sRect{1, 2, 3, 4}));
}

// An offset stored for a larger range stays stored; every placement then uses it clamped, so
// the covered area, the mapping and the pre-scaled copy's position agree.
TEST(ImgViewGeometry, PlacementsAgreeWhenTheViewChangesAfterScrolling) {
  // At 900 x 700 both ranges shrink to 50, so the picture starts at -50 - 50 = -100. At 700 x 200
  // the x offset is clamped to 150 while y keeps its 250.
  for (sRect view : {sRect{0, 0, 200, 150}, sRect{0, 0, 900, 700}, sRect{0, 0, 700, 200}}) {
    ImgViewGeometry g = Geometry(1000, 800, 400, 300);
    g.SetScrollXY(g.ScrollXMaximum(), g.ScrollYMaximum());
    g.SetViewSize(view.w, view.h);
    EXPECT_EQ(g.ScrollX(), 300);
    const sRect mapped = g.ToViewRect(g.ImageSourceRect());
    EXPECT_EQ(g.ImageArea(), Coordinates::sRectAnd(view, mapped)) << view.w;
    const Coordinates::sPoint cache = g.CachePosition(1000, 800);
    EXPECT_EQ(cache.x, mapped.x) << view.w;
    EXPECT_EQ(cache.y, mapped.y) << view.w;
    // The visible part maps back onto the covered area.
    EXPECT_EQ(g.ToViewRect(g.ImageSourceArea()), g.ImageArea()) << view.w;
  }
}

TEST(ImgViewGeometry, UpdateGridMarksTheNearestEdgeOfTheSelection) {
  ImgViewGeometry g = Geometry(300, 200, 300, 200);
  g.SetSelection({100, 50, 4, 40});
  // 4 points wide: the pointer in the middle is within 3 of both edges; the right one wins.
  EXPECT_TRUE(g.UpdateGrid(102, 120));
  EXPECT_EQ(g.GuideX, 104);
  EXPECT_EQ(g.GuideY, -1);
  EXPECT_FALSE(g.UpdateGrid(102, 121));
  EXPECT_TRUE(g.UpdateGrid(150, 52));
  EXPECT_EQ(g.GuideX, -1);
  EXPECT_EQ(g.GuideY, 50);
  // Far from every edge the guides vanish, whatever ShowGuideAlways says.
  g.SetShowGuideAlways(true);
  EXPECT_TRUE(g.UpdateGrid(250, 150));
  EXPECT_EQ(g.GuideX, -1);
  EXPECT_EQ(g.GuideY, -1);
}

TEST(ImgViewGeometry, UpdateGridWithoutASelectionFollowsThePointerOnlyWhenAsked) {
  ImgViewGeometry g = Geometry(600, 400, 300, 200);
  g.SetScale(2.0);
  g.SetShowGuideAlways(true);
  EXPECT_TRUE(g.UpdateGrid(10, 20));
  // Without a selection the same point reports a change again. It maps to picture pixel (230,
  // 160), from (10 + 450) / 2 and (20 + 300) / 2.
  EXPECT_TRUE(g.UpdateGrid(10, 20));
  EXPECT_EQ(g.ToSourceRect({10, 20, 0, 0}), (sRect{g.GuideX, g.GuideY, 0, 0}));
  g.SetShowGuideAlways(false);
  EXPECT_EQ(g.GuideX, -1);
  // Marker values: they show that the call leaves the guides alone instead of resetting them to
  // -1.
  g.GuideX = 7;
  g.GuideY = 8;
  EXPECT_FALSE(g.UpdateGrid(10, 20));
  EXPECT_EQ(g.GuideX, 7);
  EXPECT_EQ(g.GuideY, 8);
}

}  // namespace
