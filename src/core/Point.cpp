/*
 * Vector arithmetic that changes X and Y in place, so everyone sharing the point sees the result;
 * Copy gives a separate one. Rotate alone rounds its results to single precision.
 */
#include "core/Point.h"

#include <cmath>

namespace {
constexpr double kPi = 3.141592653589793;

// Rounds to single precision. Out of line: g++ 12 at -O2 vectorises the two stores of Rotate
// and drops a plain double -> float -> double round trip.
[[gnu::noinline]] double ToSingle(double v) { return static_cast<float>(v); }
}  // namespace

void Point::Rotate(int64_t degrees) {
  int64_t a = degrees % 360;
  // The % operator keeps the sign, so -90 is lifted to 270: q is 3, r is 0, s is -1, c is 0, and
  // (1, 0) turns to (0, -1).
  if (a < 0) a += 360;
  const int64_t q = a / 90;
  const int64_t r = a - 90 * q;
  const float radians = static_cast<float>(static_cast<double>(r) * kPi / 180);
  const float sinR = static_cast<float>(std::sin(static_cast<double>(radians)));
  const float cosR = static_cast<float>(std::cos(static_cast<double>(radians)));
  float s = sinR;
  float c = cosR;
  switch (q) {
    case 1:
      s = cosR;
      c = -sinR;
      break;
    case 2:
      s = -sinR;
      c = -cosR;
      break;
    case 3:
      s = -cosR;
      c = sinR;
      break;
    default:
      break;
  }
  // Both results need the old X, so it is read before being overwritten.
  const double oldX = X;
  const double oldY = Y;
  X = ToSingle(oldX * c - oldY * s);
  Y = ToSingle(oldX * s + oldY * c);
}

void Point::AddPoint(const std::shared_ptr<Point>& p) {
  if (!p) return;
  X += p->X;
  Y += p->Y;
}

void Point::SubPoint(const std::shared_ptr<Point>& p) {
  if (!p) return;
  X -= p->X;
  Y -= p->Y;
}

double Point::DistFrom(const std::shared_ptr<Point>& p) const {
  if (!p) return 0;
  return std::hypot(X - p->X, Y - p->Y);
}

void Point::MultReal(float factor) {
  X *= factor;
  Y *= factor;
}

std::shared_ptr<Point> Point::Copy() const { return std::make_shared<Point>(X, Y); }

double Point::GetAngle() const {
  const double t = std::atan(Y / X) * 180 / kPi;
  // atan covers only the right half-plane, so points with negative X get half a turn more: (-1,
  // -1) gives 45 + 180 = 225.
  return X >= 0 ? t : t + 180;
}

bool Point::IsEqualTo(const std::shared_ptr<Point>& p) const {
  return p && p->X == X && p->Y == Y;
}
