#pragma once
// Lets a tween move a Point by name: owns one Point and publishes its coordinates as the numeric
// properties "X" and "Y" (doubles, written as they come). Point lives below the widget kit and
// cannot publish properties itself. Shared through std::shared_ptr; a tween holds it weakly.
// Main thread only, as the tweens that move it.
#include "core/Point.h"
#include "widgets/NumericPropertyHost.h"

#include <memory>

class TweenPointHost : public NumericPropertyHost {
 public:
  TweenPointHost(double x, double y) : point_(std::make_shared<Point>(x, y)) {}

  const std::shared_ptr<Point>& GetPoint() const { return point_; }

  const PropertyTable& NumericProperties() const override;

 private:
  std::shared_ptr<Point> point_;
};
