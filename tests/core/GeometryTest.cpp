/*
 * Checks the arithmetic of points, rectangles and index ranges against worked values. Rect is used
 * through Point references too, so the tests pin down which Point operations it changes: rotation
 * leaves it alone, and copying keeps its size. Absent arguments are covered for points and ranges,
 * where they mean "no change", zero distance or "not equal" instead of an error.
 */
#include "core/MivoRange.h"
#include "core/Point.h"
#include "core/Rect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct RotateCase {
  double x, y;
  int64_t degrees;
  double ex, ey;
};

TEST(Point, Rotate) {
  // Positive degrees turn the x axis towards the y axis: (1, 0) by 90 gives (0, 1). Angles outside
  // one turn wrap, so 450 acts as 90.
  const RotateCase cases[] = {
      {1, 0, 90, 0, 1},  {1, 0, -90, 0, -1}, {1, 0, 270, 0, -1}, {1, 0, 450, 0, 1},
      {1, 0, 180, -1, 0}, {3, 4, 90, -4, 3}, {1, 0, 30, std::cos(M_PI / 6), 0.5},
  };
  for (const RotateCase& c : cases) {
    Point p(c.x, c.y);
    p.Rotate(c.degrees);
    EXPECT_NEAR(p.X, c.ex, 1e-6) << c.degrees;
    EXPECT_NEAR(p.Y, c.ey, 1e-6) << c.degrees;
  }
  // Results are stored in single precision, even for a full turn or none.
  Point p(0.1, 0.2);
  p.Rotate(0);
  EXPECT_EQ(p.X, static_cast<double>(0.1f));
  EXPECT_EQ(p.Y, static_cast<double>(0.2f));
  Point q(0.1, 0.2);
  q.Rotate(360);
  EXPECT_EQ(q.X, static_cast<double>(0.1f));
  Point r(0.1, 0.2);
  r.Rotate(-90);
  Point s(0.1, 0.2);
  s.Rotate(270);
  // A quarter turn back and three quarters forward must give equal points.
  EXPECT_TRUE(r.IsEqualTo(std::make_shared<Point>(s.X, s.Y)));
}

TEST(Point, GetAngle) {
  // Angles run from -90 up to below 270: (-1, -1) gives 225, while (1, -1) gives -45. The origin
  // has no direction and gives NaN.
  const struct {
    double x, y, angle;
  } cases[] = {{1, 1, 45}, {-1, 0, 180}, {-1, -1, 225}, {1, -1, -45}, {0, 1, 90}, {0, -1, -90}};
  for (const auto& c : cases) EXPECT_NEAR(Point(c.x, c.y).GetAngle(), c.angle, 1e-12) << c.x << "," << c.y;
  EXPECT_TRUE(std::isnan(Point(0, 0).GetAngle()));
}

TEST(Point, ArithmeticAndAbsentPoints) {
  auto p = std::make_shared<Point>(1, 2);
  p->AddPoint(std::make_shared<Point>(10, 20));
  p->SubPoint(std::make_shared<Point>(1, 1));
  p->AddPoint(nullptr);
  p->SubPoint(nullptr);
  EXPECT_EQ(p->X, 10);
  EXPECT_EQ(p->Y, 21);
  p->MultReal(0.5f);
  EXPECT_EQ(p->X, 5);
  // The point is now (5, 10.5), so the differences are 3 and 4.
  EXPECT_DOUBLE_EQ(p->DistFrom(std::make_shared<Point>(8, 14.5)), 5.0);
  EXPECT_EQ(p->DistFrom(nullptr), 0);
  auto copy = p->Copy();
  EXPECT_NE(copy.get(), p.get());
  EXPECT_TRUE(copy->IsEqualTo(p));
  EXPECT_FALSE(p->IsEqualTo(nullptr));
}

TEST(Rect, MultrealScalesAboutTheCentre) {
  Rect r(0, 0, 10, 20);
  // The centre (5, 10) stays put: the half width grows from 5 to 10, so X becomes 5 - 10 = -5.
  r.Multreal(2);
  EXPECT_EQ(r.X, -5);
  EXPECT_EQ(r.Y, -10);
  EXPECT_EQ(r.W, 20);
  EXPECT_EQ(r.H, 40);
  Rect z(0, 0, 10, 20);
  z.Multreal(0);
  EXPECT_EQ(z.X, 5);
  EXPECT_EQ(z.Y, 10);
  EXPECT_EQ(z.W, 0);
  EXPECT_EQ(z.H, 0);
}

TEST(Rect, StaysAlignedAndComparesCornersOnly) {
  auto r = std::make_shared<Rect>(1, 2, 3, 4);
  Point& asPoint = *r;
  asPoint.Rotate(90);
  EXPECT_EQ(r->X, 1);
  EXPECT_EQ(r->Y, 2);
  EXPECT_EQ(asPoint.GetAngle(), 0);
  EXPECT_TRUE(r->IsEqualTo(std::make_shared<Rect>(1, 2, 99, 99)));
  auto copy = std::dynamic_pointer_cast<Rect>(asPoint.Copy());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->W, 3);
  EXPECT_EQ(copy->H, 4);
  auto mid = r->MidPoint();
  EXPECT_EQ(mid->X, 2.5);
  EXPECT_EQ(mid->Y, 4);
}

TEST(MivoRange, LengthRangeAndText) {
  MivoRange r(3, 7);
  EXPECT_EQ(r.Length(), 5);
  // Both ends are inclusive, so 3 to 7 holds five positions and an end one before the start means
  // empty.
  EXPECT_EQ(MivoRange(5, 4).Length(), 0);
  EXPECT_EQ(r.Range(), (Coordinates::sRange{3, 5}));
  EXPECT_EQ(MivoRange(Coordinates::sRange{3, 5}).EndPos, 7);
  EXPECT_EQ(r.ToString(), "[Range start=3 ,end=7");
  // The end is start + length - 1, here 3 + 0 - 1 = 2.
  r.SetLength(0);
  EXPECT_EQ(r.EndPos, 2);
}

TEST(MivoRange, EqualsAndContent) {
  auto r = std::make_shared<MivoRange>(3, 7);
  // An absent range counts as contained, though it equals nothing.
  EXPECT_TRUE(r->Content(nullptr));
  EXPECT_FALSE(r->Equals(nullptr));
  EXPECT_TRUE(r->Equals(r));
  EXPECT_TRUE(r->Content(r));
  EXPECT_TRUE(r->Equals(r->Clone()));
  EXPECT_TRUE(r->Content(std::make_shared<MivoRange>(4, 7)));
  EXPECT_FALSE(r->Content(std::make_shared<MivoRange>(2, 5)));
  EXPECT_FALSE(r->Content(std::make_shared<MivoRange>(5, 8)));
  EXPECT_FALSE(r->Equals(std::make_shared<MivoRange>(3, 8)));
}

}  // namespace
