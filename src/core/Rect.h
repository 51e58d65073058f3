#pragma once
// A Point with a width and a height, always aligned with the axes. X and Y are the corner from
// which W and H are measured.
#include "core/Point.h"

class Rect : public Point {
 public:
  Rect() = default;
  Rect(double x, double y, double w, double h) : Point(x, y), W(w), H(h) {}

  // A Rect stays aligned with the axes: turning does nothing and its angle is 0.
  void Rotate(int64_t degrees) override;
  std::shared_ptr<Point> Copy() const override;  // a Rect
  double GetAngle() const override;

  std::shared_ptr<Point> MidPoint() const;
  // Scales about the centre: the centre stays, W and H are multiplied by factor.
  void Multreal(double factor);

  double W = 0;
  double H = 0;
};
