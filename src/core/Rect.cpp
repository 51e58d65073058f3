/*
 * Implements the axis-aligned Rect: copying, its centre, and scaling about that centre.
 */
#include "core/Rect.h"

void Rect::Rotate(int64_t) {}

std::shared_ptr<Point> Rect::Copy() const { return std::make_shared<Rect>(X, Y, W, H); }

double Rect::GetAngle() const { return 0; }

std::shared_ptr<Point> Rect::MidPoint() const {
  return std::make_shared<Point>(X + 0.5 * W, Y + 0.5 * H);
}

void Rect::Multreal(double factor) {
  // Taken before any field changes, so both shifts use the same old centre.
  const std::shared_ptr<Point> mid = MidPoint();
  SubPoint(mid);
  X *= factor;
  Y *= factor;
  W *= factor;
  H *= factor;
  AddPoint(mid);
}
