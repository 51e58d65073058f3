/*
 * Works out, from numbers alone, where a speech balloon stands beside a target and what shape it
 * has there. Place runs Anchor and then Position for one side, or for all four when it may choose,
 * and returns the side, the aimed-at point and the window corner together. For drawing, PointerTip
 * turns that point into a distance along the window's edge, and PointerTriangle builds the corners
 * around the base centre from PointerCentre. Nothing is kept between calls.
 */
#include "widgets/BallonGeometry.h"

#include "core/Math.h"

#include <algorithm>
#include <cmath>

namespace BallonGeometry {
namespace {

using Coordinates::sPoint;
using Coordinates::sRect;
using Coordinates::sSize;

// Cuts toward zero, so -2.5 gives -2 where floor would give -3.
int64_t Trunc(double value) { return int64_t(std::trunc(value)); }

// Rounds by adding a half and cutting toward zero.
int64_t RoundHalfUp(double value) { return int64_t(std::trunc(value + 0.5)); }

bool IsKnown(int64_t direction) { return direction >= 0 && direction <= 3; }

}  // namespace

sRect ContentRect(int64_t direction, int64_t width, int64_t height) {
  switch (direction) {
    case 0: return {0, kPointerDepth, width, height - kPointerDepth};
    case 1: return {0, 0, width - kPointerDepth, height};
    case 2: return {0, 0, width, height - kPointerDepth};
    default: return {kPointerDepth, 0, width - kPointerDepth, height};
  }
}

sPoint Anchor(sRect target, int64_t direction) {
  switch (direction) {
    case 0: return {Trunc(double(target.x) + double(target.w) * 0.5), target.y + target.h};
    case 1: return {target.x, Trunc(double(target.y) + double(target.h) * 0.5)};
    case 2: return {Trunc(double(target.x) + double(target.w) * 0.5), target.y};
    default: return {target.x + target.w, Trunc(double(target.y) + double(target.h) * 0.5)};
  }
}

// Centres the window on the anchor, then clamps along that axis only. With avail 0 to 1000 and a
// window 284 wide, an anchor at 950 gives 808, which is pulled back to 716; the pointer still aims
// at 950, now 234 from the window's left.
sPoint Position(int64_t direction, sPoint anchor, sSize window, sRect avail) {
  // The upper bound first: a window larger than the area lands at its left or top.
  const auto clampX = [&](int64_t v) { return std::max(std::min(v, avail.x + avail.w - window.w), avail.x); };
  const auto clampY = [&](int64_t v) { return std::max(std::min(v, avail.y + avail.h - window.h), avail.y); };
  switch (direction) {
    case 0: return {clampX(Trunc(double(anchor.x) - double(window.w) * 0.5)), anchor.y};
    case 1: return {anchor.x - window.w, clampY(Trunc(double(anchor.y) - double(window.h) * 0.5))};
    case 2: return {clampX(Trunc(double(anchor.x) - double(window.w) * 0.5)), anchor.y - window.h};
    default: return {anchor.x, clampY(Trunc(double(anchor.y) - double(window.h) * 0.5))};
  }
}

std::optional<Placement> Place(sRect target, int64_t direction, sSize window, sRect avail, bool autoDirection) {
  if (!IsKnown(direction)) return std::nullopt;
  // Tries all four sides and measures the visible area of each. For a 284 x 224 window, a target
  // {100, 100, 50, 20} and avail {0, 0, 1000, 800}, side 2 shows 284 x 100 but side 0 all 63616
  // pixels, so a balloon set to 2 moves to 0.
  if (autoDirection) {
    std::array<int64_t, 4> visible{};
    for (int64_t d = 0; d < 4; ++d) {
      const sPoint at = Position(d, Anchor(target, d), window, avail);
      const sRect shown = Coordinates::sRectAnd({at.x, at.y, window.w, window.h}, avail);
      visible[size_t(d)] = shown.w * shown.h;
    }
    const int64_t best = *std::max_element(visible.begin(), visible.end());
    static constexpr int64_t kPreference[4][4] = {{0, 2, 3, 1}, {1, 3, 0, 2}, {2, 0, 1, 3}, {3, 1, 0, 2}};
    // best is one of the four values and each row names all four sides, so this loop always
    // settles on one.
    for (const int64_t d : kPreference[direction]) {
      if (visible[size_t(d)] == best) {
        direction = d;
        break;
      }
    }
  }
  const sPoint anchor = Anchor(target, direction);
  const sPoint at = Position(direction, anchor, window, avail);
  return Placement{direction, anchor, at.x, at.y};
}

sRect AreaHolding(sPoint point, const std::vector<sRect>& screens, const std::vector<sRect>& availableAreas) {
  const size_t count = std::min(screens.size(), availableAreas.size());
  if (count == 0) return {};
  for (size_t i = 0; i < count; ++i) {
    const sRect& s = screens[i];
    // The right and bottom edges are exclusive: with screens starting at 0 and 1920, x = 1920
    // belongs to the second. The test uses the full geometry, so a point outside the available
    // area still finds its screen.
    if (point.x >= s.x && point.x < s.x + s.w && point.y >= s.y && point.y < s.y + s.h) return availableAreas[i];
  }
  return availableAreas[0];
}

int64_t PointerCentre(int64_t tip, int64_t edge) {
  int64_t centre = tip;
  // A tip nearer than 16 to the start moves the base, not the tip: tip 3 gives centre 16 and a
  // base from 8 to 24. On an edge of 284, tip 280 gives 268. Below a length of 32 both limits
  // cannot hold, and the far end's wins.
  if (tip - kPointerHalfBase < kPointerHalfBase) centre = 2 * kPointerHalfBase;
  if (edge - kPointerHalfBase < centre + kPointerHalfBase) centre = edge - 2 * kPointerHalfBase;
  return centre;
}

int64_t PointerTip(int64_t direction, sPoint pDirection, sPoint windowTopLeft, int64_t width, int64_t height) {
  const bool horizontal = direction == 0 || direction == 2;
  const int64_t edge = horizontal ? width : height;
  if (pDirection.x < 1 && pDirection.y < 1) return Trunc(double(edge) * 0.5);
  return horizontal ? pDirection.x - windowTopLeft.x : pDirection.y - windowTopLeft.y;
}

// Only the base is kept off the ends, so near a corner the pointer leans: direction 0 with tip 3
// and width 284 gives (3, 0), (24, 12) and (8, 12).
std::array<sPoint, 3> PointerTriangle(int64_t direction, int64_t tip, int64_t width, int64_t height) {
  const bool horizontal = direction == 0 || direction == 2;
  const int64_t c = PointerCentre(tip, horizontal ? width : height);
  const double p = double(tip);
  const double a = double(c + kPointerHalfBase);
  const double b = double(c - kPointerHalfBase);
  const double w = double(width);
  const double h = double(height);
  const double d = double(kPointerDepth);
  const auto pt = [](double x, double y) { return sPoint{RoundHalfUp(x), RoundHalfUp(y)}; };
  switch (direction) {
    case 0: return {pt(p, 0), pt(a, d), pt(b, d)};
    case 1: return {pt(w, p), pt(w - d, a), pt(w - d, b)};
    case 2: return {pt(p, h), pt(a, h - d), pt(b, h - d)};
    default: return {pt(0, p), pt(d, a), pt(d, b)};
  }
}

QRectF FitInBody(sRect body, int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return {};
  const double pw = double(width);
  const double ph = double(height);
  // The tighter side decides, capped at 1. A 400 x 200 picture in the body {0, 12, 284, 212} gets
  // 0.71 and lands at (0, 47) as 284 x 142.
  const double scale = std::min(1.0, std::min(double(body.w) / pw, double(body.h) / ph));
  return {double(body.x) + (double(body.w) - pw * scale) * 0.5, double(body.y) + (double(body.h) - ph * scale) * 0.5,
          pw * scale, ph * scale};
}

}  // namespace BallonGeometry
