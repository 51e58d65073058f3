// CITriangleTile, a lookalike: the equilateral triangle of side inputWidth with one corner at
// inputCenter and one side along inputAngle is mirrored across its sides again and again, tiling
// the plane seamlessly with copies of that part of the input. The pattern covers the plane:
// infinite extent.
#include "coreimage/Filter.h"
#include "coreimage/Kernels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fx::filters {

namespace {

constexpr ParamInfo kParams[] = {
    kInputImage,
    {.key = "inputCenter", .kind = Kind::Vector, .unit = Unit::Position, .def = {150, 150}},
    {.key = "inputAngle", .unit = Unit::Angle, .def = {0}, .minimum = -std::numbers::pi, .maximum = std::numbers::pi},
    {.key = "inputWidth", .unit = Unit::Length, .def = {100}, .minimum = 0, .maximum = 200},
};

// Folds (x, y) into the triangle (0, 0), (w, 0), (w/2, w·√3/2) by the mirrors of its sides: first
// by the translations of that mirror group (whose cell holds six triangles), then mirror by
// mirror across a side the point lies beyond, which ends within a few steps.
QPointF FoldIntoTriangle(double x, double y, double w) {
  constexpr double s3 = std::numbers::sqrt3;
  // The translations (0, √3·w) and (1.5·w, −√3/2·w); (x, y) = a·first + b·second.
  const double e1y = s3 * w, e2x = 1.5 * w, e2y = -s3 / 2 * w;
  double b = x / e2x;
  double a = (y - b * e2y) / e1y;
  a -= std::floor(a);
  b -= std::floor(b);
  x = b * e2x;
  y = a * e1y + b * e2y;
  for (int step = 0; step < 16; ++step) {
    if (y < 0) {
      y = -y;
    } else if (s3 * x - y < 0) {  // beyond the side from (0, 0) at 60°
      const double nx = -0.5 * x + s3 / 2 * y, ny = s3 / 2 * x + 0.5 * y;
      x = nx, y = ny;
    } else if (s3 * x + y > s3 * w) {  // beyond the side from (w, 0) at 120°
      const double ux = x - w;
      const double nx = -0.5 * ux - s3 / 2 * y, ny = -s3 / 2 * ux + 0.5 * y;
      x = nx + w, y = ny;
    } else {
      break;
    }
  }
  return {x, y};
}

Image Build(const Params& p) {
  const Image in = p.Input();
  if (in.IsNull()) return in;
  const QPointF c = p.Vector("inputCenter");
  const double angle = p.Number("inputAngle");
  const double cs = std::cos(angle), sn = std::sin(angle);
  // A width of 0 would fold everything onto the corner: keep a sliver of a triangle.
  const double width = std::max(p.Number("inputWidth"), 1e-3);
  return Warp(in, InfiniteExtent(), [=](const QPointF& q) {
    const double dx = q.x() - c.x(), dy = q.y() - c.y();
    const QPointF f = FoldIntoTriangle(dx * cs + dy * sn, -dx * sn + dy * cs, width);
    return QPointF(c.x() + f.x() * cs - f.y() * sn, c.y() + f.x() * sn + f.y() * cs);
  });
}

}  // namespace

extern const FilterDef CITriangleTile{"CITriangleTile", kParams, &Build};

}  // namespace fx::filters
