#pragma once
// A point or vector with double coordinates. An object with identity: callers share it through
// std::shared_ptr and several operations change it in place. Not thread-safe.
#include <cstdint>
#include <memory>

class Point {
 public:
  Point() = default;
  Point(double x, double y) : X(x), Y(y) {}
  virtual ~Point() = default;

  // Turns the point about the origin by whole degrees. The quarter turn is taken exactly and
  // only the remainder goes through sin/cos, in single precision as the stored results are.
  virtual void Rotate(int64_t degrees);
  // Adding or subtracting an absent point does nothing.
  void AddPoint(const std::shared_ptr<Point>& p);
  void SubPoint(const std::shared_ptr<Point>& p);
  // Euclidean distance; 0 for an absent point.
  double DistFrom(const std::shared_ptr<Point>& p) const;
  void MultReal(float factor);
  virtual std::shared_ptr<Point> Copy() const;
  // Direction from the origin in degrees, -90 .. 270; NaN for (0, 0).
  virtual double GetAngle() const;
  // Exact equality of X and Y only (also for a Rect); false for an absent point.
  bool IsEqualTo(const std::shared_ptr<Point>& p) const;

  double X = 0;
  double Y = 0;
};
