/*
 * Checks integer rectangle arithmetic, conversions and the byte form of the coordinate types.
 * Rectangles are x, y, width, height. Most tests compare worked values, while the subtraction is
 * also checked pixel by pixel over many positions and sizes.
 */
#include "core/Coordinates.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Coordinates;

namespace {

TEST(Coordinates, IsInCountsAllFourEdges) {
  // Both end edges count, so x runs from 0 to 10 inclusive and 11 is the first value outside.
  const sRect r{0, 0, 10, 10};
  EXPECT_TRUE(IsIn(r, 0, 0));
  EXPECT_TRUE(IsIn(r, 10, 10));
  EXPECT_TRUE(IsIn(r, 10, 0));
  EXPECT_FALSE(IsIn(r, -1, 5));
  EXPECT_FALSE(IsIn(r, 11, 5));
  EXPECT_TRUE(IsIn({4, 0, 0, 10}, 4, 3));  // a zero-width rectangle holds its left edge
}

TEST(Coordinates, RectAnd) {
  const sRect r{0, 0, 10, 10};
  // A shared edge has no area, so the result is the zero rectangle and not one of width 0 at x =
  // 10.
  EXPECT_EQ(sRectAnd(r, {10, 0, 10, 10}), (sRect{0, 0, 0, 0}));  // touching only
  EXPECT_EQ(sRectAnd(r, {9, 0, 10, 10}), (sRect{9, 0, 1, 10}));
  EXPECT_EQ(sRectAnd(r, {500, -300, 4, 4}), (sRect{0, 0, 0, 0}));
  EXPECT_EQ(sRectAnd(r, {2, 3, 4, 5}), (sRect{2, 3, 4, 5}));
}

TEST(Coordinates, RectSubPinwheelOrder) {
  const sRect r1{0, 0, 10, 10};
  // The hole covers x 2 to 6 and y 3 to 8. Left, top, right and bottom pieces follow, each running
  // on past one corner of the hole. Their areas 14 + 18 + 32 + 16 make 80, which is 100 less the
  // hole's 20.
  EXPECT_EQ(sRectSub(r1, {2, 3, 4, 5}),
            (std::vector<sRect>{{0, 3, 2, 7}, {0, 0, 6, 3}, {6, 0, 4, 8}, {2, 8, 8, 2}}));
  // Here the hole reaches three edges, and the pieces without area are left out.
  EXPECT_EQ(sRectSub(r1, {0, 0, 10, 4}), (std::vector<sRect>{{0, 4, 10, 6}}));
  EXPECT_TRUE(sRectSub(r1, {-1, -1, 12, 12}).empty());
  EXPECT_EQ(sRectSub(r1, {20, 0, 5, 5}), (std::vector<sRect>{r1}));   // right of r1
  EXPECT_EQ(sRectSub(r1, {0, -20, 5, 5}), (std::vector<sRect>{r1}));  // above r1
  // Left of r1 the pieces still cover exactly r1, but as two rectangles.
  EXPECT_EQ(sRectSub(r1, {-20, 0, 5, 5}), (std::vector<sRect>{{0, 0, 10, 5}, {0, 5, 10, 5}}));
}

// Every pixel of r1 outside r2 lies in exactly one piece, and no piece pixel lies in r2.
TEST(Coordinates, RectSubCoversTheRestExactlyOnce) {
  const sRect r1{0, 0, 8, 6};
  for (int64_t x = -3; x <= 9; x += 2) {
    for (int64_t y = -3; y <= 7; y += 2) {
      // The empty size covers no pixel, so there the pieces must make up all of r1. The long thin
      // ones reach past r1 in one direction.
      for (const sSize s : {sSize{0, 0}, sSize{3, 2}, sSize{12, 1}, sSize{1, 12}}) {
        const sRect r2{x, y, s.w, s.h};
        const std::vector<sRect> pieces = sRectSub(r1, r2);
        for (int64_t px = r1.x; px < r1.x + r1.w; ++px) {
          for (int64_t py = r1.y; py < r1.y + r1.h; ++py) {
            // The right and bottom edges are excluded here, unlike in IsIn; otherwise pixels on a
            // border between two pieces would count twice.
            auto inside = [&](const sRect& r) { return px >= r.x && px < r.x + r.w && py >= r.y && py < r.y + r.h; };
            int hits = 0;
            for (const sRect& p : pieces) hits += inside(p) ? 1 : 0;
            EXPECT_EQ(hits, inside(r2) ? 0 : 1) << "r2=" << x << "," << y << "," << s.w << "," << s.h
                                                << " pixel " << px << "," << py;
          }
        }
      }
    }
  }
}

TEST(Coordinates, NormalizeMakeShiftOffset) {
  // A negative size moves the origin: 10 - 4 = 6 and 10 - 6 = 4, with the sizes made positive.
  EXPECT_EQ(sRectNormalize({10, 10, -4, -6}), (sRect{6, 4, 4, 6}));
  EXPECT_EQ(sRectNormalize({1, 2, 3, 4}), (sRect{1, 2, 3, 4}));
  EXPECT_EQ(sRectMake(10, 10, -4, -6, false), (sRect{10, 10, -4, -6}));
  EXPECT_EQ(sRectMake(10, 10, -4, -6, true), (sRect{6, 4, 4, 6}));
  EXPECT_EQ(sRectShift({1, 2, 3, 4}, 10, -10), (sRect{11, -8, 3, 4}));
  // A positive offset grows the rectangle on both sides: x is 10 - 2 = 8 and the width 20 + 2 * 2
  // = 24. A negative one shrinks it, and a single distance serves both axes.
  EXPECT_EQ(sRectOffset({10, 10, 20, 20}, 2, 3), (sRect{8, 7, 24, 26}));
  EXPECT_EQ(sRectOffset({10, 10, 20, 20}, -2), (sRect{12, 12, 16, 16}));
}

TEST(Coordinates, SizesDistancesAndFrameworkRects) {
  EXPECT_EQ(SizeToString(GetSize(640, 480)), "[w=640,h=480]");
  EXPECT_EQ(SizeToString({-1, 0}), "[w=-1,h=0]");
  EXPECT_DOUBLE_EQ(Distance({0, 0}, {3, 4}), 5.0);
  EXPECT_EQ(RBRectToSRect(std::nullopt), (sRect{0, 0, 0, 0}));
  EXPECT_EQ(RBRectToSRect(QRect(1, 2, 3, 4)), (sRect{1, 2, 3, 4}));
  EXPECT_EQ(sRectToRBRect({1, 2, 3, 4}), QRect(1, 2, 3, 4));
}

TEST(Coordinates, ByteImages) {
  const QByteArray le = ToBytes(sRect{1, 2, 3, 4});
  EXPECT_EQ(le, TestSupport::Hex("01 00 00 00 00 00 00 00  02 00 00 00 00 00 00 00"
                                 "03 00 00 00 00 00 00 00  04 00 00 00 00 00 00 00"));
  // The flag selects high byte first: 258 is 0x0102 and so ends in 01 02. Reading needs the same
  // flag.
  EXPECT_EQ(ToBytes(sPoint{-1, 258}, true),
            TestSupport::Hex("FF FF FF FF FF FF FF FF  00 00 00 00 00 00 01 02"));
  EXPECT_EQ(ToBytes(sSizeDbl{1.0, -2.0}), TestSupport::Hex("00 00 00 00 00 00 F0 3F  00 00 00 00 00 00 00 C0"));

  sRect rect;
  ASSERT_TRUE(FromBytes(le, rect));
  EXPECT_EQ(rect, (sRect{1, 2, 3, 4}));
  sBorder border;
  ASSERT_TRUE(FromBytes(ToBytes(sBorder{1, -2, 3, -4}, true), border, true));
  EXPECT_EQ(border, (sBorder{1, -2, 3, -4}));
  sSizeDbl size;
  ASSERT_TRUE(FromBytes(ToBytes(sSizeDbl{0.5, 1e300}), size));
  EXPECT_EQ(size, (sSizeDbl{0.5, 1e300}));
  // The preset values show that a failed read leaves its target unchanged.
  sRange range{7, 7};
  EXPECT_FALSE(FromBytes(le, range));  // 32 bytes are not a range
  EXPECT_EQ(range, (sRange{7, 7}));
}

}  // namespace
