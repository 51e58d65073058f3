// CIKaleidoscope: the wedge of 180°/inputCount that starts at inputAngle around inputCenter,
// mirrored and turned about the centre so that the picture repeats inputCount times around it,
// each repetition mirror-symmetric (2 × inputCount pieces in all). inputCount is rounded to a
// whole number of at least 1. The pattern covers the plane: infinite extent.
#include "coreimage/Filter.h"
#include "coreimage/Kernels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fx::filters {

namespace {

constexpr ParamInfo kParams[] = {
    kInputImage,
    {.key = "inputCount", .unit = Unit::Count, .def = {6}, .minimum = 1, .maximum = 64},
    {.key = "inputCenter", .kind = Kind::Vector, .unit = Unit::Position, .def = {150, 150}},
    {.key = "inputAngle", .unit = Unit::Angle, .def = {0}, .minimum = -std::numbers::pi, .maximum = std::numbers::pi},
};

Image Build(const Params& p) {
  const Image in = p.Input();
  if (in.IsNull()) return in;
  const QPointF c = p.Vector("inputCenter");
  const double angle = p.Number("inputAngle");
  const double count = std::clamp(std::round(p.Number("inputCount")), 1.0, 1e6);
  const double wedge = 2 * std::numbers::pi / count;
  return Warp(in, InfiniteExtent(), [=](const QPointF& q) {
    const double dx = q.x() - c.x(), dy = q.y() - c.y();
    double phi = std::atan2(dy, dx) - angle;
    phi -= std::floor(phi / wedge) * wedge;
    if (phi > wedge / 2) phi = wedge - phi;
    const double r = std::hypot(dx, dy);
    return QPointF(c.x() + r * std::cos(phi + angle), c.y() + r * std::sin(phi + angle));
  });
}

}  // namespace

extern const FilterDef CIKaleidoscope{"CIKaleidoscope", kParams, &Build};

}  // namespace fx::filters
