/*
 * Checks how a recorded press is judged against a later pointer position as a double click, a drag
 * or a spring, by distance and elapsed time. The fixture's clock is advanced by hand, so limits
 * can be tested to the microsecond. The record is not constant: IsMoved shifts its point only,
 * while IsSpring may shift the point and restart the time, so the order of calls matters.
 */
#include "WidgetsTestSupport.h"
#include "widgets/ClickInfo.h"

namespace {

using namespace WidgetsTest;

class ClickInfoTest : public TimedTest {};

TEST_F(ClickInfoTest, ThresholdsAreStrictAndPerAxis) {
  enum Test { DoubleClick, Drag, Spring };
  // The limits these rows pin down: a double click needs under 4 px on each axis and under 300 ms.
  // A drag needs 5 px on one axis at once, or 3 px after more than 250 ms. A spring needs at most
  // 1 px on each axis for more than 1 s. Axes are not combined: (4, 4) is about 5.7 px away, yet
  // no drag.
  const struct {
    const char* name;
    Test test;
    int64_t dx, dy, micros;
    bool expected;
  } cases[] = {
      {"double click 3 px within 299 ms", DoubleClick, 3, -3, 299 * kMs, true},
      {"double click 4 px on x", DoubleClick, 4, 0, 0, false},
      {"double click 4 px on y", DoubleClick, 0, -4, 0, false},
      {"double click after exactly 300 ms", DoubleClick, 0, 0, 300000, false},
      {"double click just before 300 ms", DoubleClick, 0, 0, 299999, true},
      {"drag 4 px at once", Drag, 4, 0, 0, false},
      {"drag 4 px at exactly 250 ms", Drag, 0, 4, 250 * kMs, false},
      {"drag 4 px just after 250 ms", Drag, -4, 0, 250 * kMs + 1, true},
      {"drag 3 px after 250 ms", Drag, 3, 0, 260 * kMs, true},
      {"drag 2 px on both axes, late", Drag, 2, 2, 5000 * kMs, false},
      {"drag 5 px at once", Drag, 0, 5, 0, true},
      {"drag far on a diagonal below 5 px per axis", Drag, 4, 4, 0, false},
      {"spring within 1 px after exactly 1 s", Spring, 1, -1, 1000000, false},
      {"spring within 1 px after more than 1 s", Spring, 1, 0, 1000001, true},
      {"spring at 2 px re-anchors", Spring, 2, 0, 5000 * kMs, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new record for each case, as the clock keeps running across cases and a spring may have
    // moved the anchor.
    ClickInfo click(100, 200);
    clock_->Advance(c.micros);
    const int64_t x = 100 + c.dx, y = 200 + c.dy;
    switch (c.test) {
      case DoubleClick: EXPECT_EQ(click.IsDoubleClick(x, y), c.expected); break;
      case Drag: EXPECT_EQ(click.IsDrag(x, y), c.expected); break;
      case Spring: EXPECT_EQ(click.IsSpring(x, y), c.expected); break;
    }
    // Only IsSpring's re-anchoring moves the record.
    const bool reanchored = c.test == Spring && (std::abs(c.dx) >= 2 || std::abs(c.dy) >= 2);
    EXPECT_EQ(click.X(), reanchored ? x : 100);
    EXPECT_EQ(click.Y(), reanchored ? y : 200);
  }
}

TEST_F(ClickInfoTest, IsMovedMovesThePointButNotTheTime) {
  ClickInfo click(10, 10);
  EXPECT_FALSE(click.IsMoved(10, 10));
  EXPECT_TRUE(click.IsMoved(13, 10));
  EXPECT_FALSE(click.IsMoved(13, 10));
  EXPECT_EQ(click.X(), 13);
  // The drag test still measures time from the press: after 250 ms, 3 px from the new point
  // is a drag; before, it is not.
  EXPECT_FALSE(click.IsDrag(16, 10));
  clock_->Advance(251 * kMs);
  EXPECT_TRUE(click.IsDrag(16, 10));
}

TEST_F(ClickInfoTest, SpringTurnsTrueAfterTheLastSettling) {
  ClickInfo click(0, 0);
  clock_->Advance(900 * kMs);
  EXPECT_FALSE(click.IsSpring(5, 5));  // moved: new anchor now
  clock_->Advance(900 * kMs);
  // Re-anchoring restarted the time: counted from the press, 1.8 s would have passed and this
  // would be true.
  EXPECT_FALSE(click.IsSpring(6, 4));  // within 1 px, only 0.9 s
  clock_->Advance(101 * kMs);
  // 900 + 101 = 1001 ms since the anchor, just over the limit.
  EXPECT_TRUE(click.IsSpring(5, 5));
  EXPECT_TRUE(click.IsSpring(4, 6));
  // A true answer leaves the anchor alone, so it stays at 5 after the call at (4, 6).
  EXPECT_EQ(click.X(), 5);
}

}  // namespace
