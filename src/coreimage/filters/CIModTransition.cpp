// CIModTransition, a lookalike of the published filter: the target shows through holes that open
// in the source. The plane, turned by inputAngle about inputCenter, is cut into rows inputRadius
// high of cells inputCompression long, every other row shifted by half a cell; each cell holds
// one oval hole with its own delay, so the holes open unevenly, grow with inputTime, and meet.
#include "coreimage/filters/TransitionSupport.h"

#include <cmath>

namespace fx::filters {

namespace {

constexpr ParamInfo kParams[] = {
    kInputImage,
    transition::kInputTargetImage,
    transition::kInputCenter,
    transition::kInputTime,
    {.key = "inputAngle", .unit = Unit::Angle, .def = {2}, .minimum = -3.141592653589793, .maximum = 3.141592653589793},
    {.key = "inputRadius", .unit = Unit::Length, .def = {150}, .minimum = 1, .maximum = 200},
    {.key = "inputCompression", .unit = Unit::Length, .def = {300}, .minimum = 1, .maximum = 800},
};

// The width of a hole's soft rim, in units of the opening.
constexpr double kRim = 0.08;

Image Build(const Params& p) {
  const Image source = p.Input(), target = p.Input("inputTargetImage");
  const double t = transition::Time(p);
  const QPointF c = p.Vector("inputCenter");
  const double angle = p.Number("inputAngle");
  const double radius = std::max(p.Number("inputRadius"), 1e-3);
  const double length = std::max(p.Number("inputCompression"), 1e-3);
  const double cs = std::cos(angle), sn = std::sin(angle);
  return Point2(
      source, target, transition::Extent(source, target),
      [=](Pixel& a, const Pixel& b, double x, double y) {
        const double dx = x - c.x(), dy = y - c.y();
        const double u = dx * cs + dy * sn, v = dy * cs - dx * sn;
        const double row = std::floor(v / radius);
        const double shifted = u / length + (int64_t(row) % 2 == 0 ? 0.0 : 0.5);
        const double cell = std::floor(shifted);
        const double fu = (shifted - cell) * 2 - 1, fv = (v / radius - row) * 2 - 1;
        // 0 at the cell's middle, 1 at its corners; a delay of up to a third per cell.
        const double d = std::sqrt((fu * fu + fv * fv) * 0.5);
        const double field = std::min(1.0, d * 0.7 + transition::Hash(int64_t(cell), int64_t(row)) * 0.3);
        const double open = std::clamp((t * (1 + kRim) - field) / kRim, 0.0, 1.0);
        a = transition::Mix(a, b, float(open));
      });
}

}  // namespace

extern const FilterDef CIModTransition{"CIModTransition", kParams, &Build};

}  // namespace fx::filters
