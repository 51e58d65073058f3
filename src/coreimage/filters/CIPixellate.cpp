// CIPixellate: squares of inputScale pixels on a grid through inputCenter, each the colour of the
// input at the square's centre (read bilinearly). The pattern covers the plane: infinite extent.
#include "coreimage/Filter.h"
#include "coreimage/Kernels.h"

#include <algorithm>
#include <cmath>

namespace fx::filters {

namespace {

constexpr ParamInfo kParams[] = {
    kInputImage,
    {.key = "inputCenter", .kind = Kind::Vector, .unit = Unit::Position, .def = {150, 150}},
    {.key = "inputScale", .unit = Unit::Length, .def = {8}, .minimum = 1, .maximum = 100},
};

Image Build(const Params& p) {
  const Image in = p.Input();
  if (in.IsNull()) return in;
  const QPointF c = p.Vector("inputCenter");
  // A scale shrunk below a pixel by a scaled preview still makes whole squares.
  const double scale = std::max(p.Number("inputScale"), 1e-3);
  const auto centreOf = [c, scale](double v, double origin) {
    return origin + (std::floor((v - origin) / scale) + 0.5) * scale;
  };
  return Warp(
      in, InfiniteExtent(),
      [=](const QPointF& q) { return QPointF(centreOf(q.x(), c.x()), centreOf(q.y(), c.y())); },
      [scale](const QRect& out) { return QRectF(out).adjusted(-scale, -scale, scale, scale); });
}

}  // namespace

extern const FilterDef CIPixellate{"CIPixellate", kParams, &Build};

}  // namespace fx::filters
