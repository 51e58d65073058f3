/*
 * Judges later pointer positions against one stored point and time. IsDoubleClick and IsDrag only
 * read the record, while IsMoved and IsSpring can rewrite it, so calling either of those shifts
 * the base for the tests that follow.
 */
#include "widgets/ClickInfo.h"

#include "core/Clock.h"

#include <cmath>

namespace {

double Now() { return static_cast<double>(Clock::Microseconds()); }

// Computed as doubles so that extreme coordinates cannot overflow.
double Distance(int64_t a, int64_t b) {
  return std::fabs(static_cast<double>(a) - static_cast<double>(b));
}

}  // namespace

ClickInfo::ClickInfo(int64_t x, int64_t y) : FX(x), FY(y), FTimeMS(Now()) {}

bool ClickInfo::IsDoubleClick(int64_t x, int64_t y) const {
  if (!(Distance(x, FX) < 4 && Distance(y, FY) < 4)) return false;
  return Now() - FTimeMS < 300000;
}

bool ClickInfo::IsDrag(int64_t x, int64_t y) const {
  const double dx = Distance(x, FX);
  const double dy = Distance(y, FY);
  // Exactly 4 px is neither a double click nor, before the long hold, a drag.
  if (dx > 4 || dy > 4) return true;
  // After a long hold a small movement is deliberate.
  if ((Now() - FTimeMS) / 1000 > 250) return dx > 2 || dy > 2;
  return false;
}

bool ClickInfo::IsMoved(int64_t x, int64_t y) {
  if (x == FX && y == FY) return false;
  FX = x;
  FY = y;
  return true;
}

bool ClickInfo::IsSpring(int64_t x, int64_t y) {
  // The time is not restarted here, so further calls at rest keep answering true.
  if (Distance(x, FX) < 2 && Distance(y, FY) < 2) return Now() - FTimeMS > 1000000;
  FX = x;
  FY = y;
  FTimeMS = Now();
  return false;
}
