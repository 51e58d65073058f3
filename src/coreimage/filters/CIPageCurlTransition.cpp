// CIPageCurlTransition, a lookalike of the published filter: the source is a page that rolls up
// over a cylinder of inputRadius and is carried off in the direction of inputAngle, showing its
// pale back and, behind it, the target. The roll's axis sweeps the pictures and inputExtent from
// their far side (time 0, nothing rolled) until the whole page has left them (time 1). Ahead of
// the axis the flat page lies as it was; behind it the target shows. The published backside and
// shading pictures are not taken: the back is the page's own picture washed pale, shaded by the
// roll.
#include "coreimage/filters/TransitionSupport.h"

#include <cmath>
#include <numbers>

namespace fx::filters {

namespace {

constexpr ParamInfo kParams[] = {
    kInputImage,
    transition::kInputTargetImage,
    {.key = "inputExtent", .kind = Kind::Rectangle, .unit = Unit::Position, .def = {0, 0, 300, 300}},
    transition::kInputTime,
    {.key = "inputAngle", .unit = Unit::Angle, .def = {0}, .minimum = -3.141592653589793, .maximum = 3.141592653589793},
    {.key = "inputRadius", .unit = Unit::Length, .def = {100}, .minimum = 0.01, .maximum = 400},
};

// How pale the page's back is.
constexpr float kPale = 0.65f;

Pixel Shaded(Pixel p, float shade) { return {p.r * shade, p.g * shade, p.b * shade, p.a}; }

Pixel Back(const Pixel& front, float shade) {
  const Pixel pale = transition::Mix(front, {front.a, front.a, front.a, front.a}, kPale);
  return Shaded(pale, shade);
}

Image Build(const Params& p) {
  const Image source = p.Input(), target = p.Input("inputTargetImage");
  const double t = transition::Time(p);
  const QRectF extent = transition::Extent(source, target);
  const QRectF swept = extent.united(p.Rect("inputExtent"));
  const double angle = p.Number("inputAngle");
  const double r = std::max(p.Number("inputRadius"), 0.01);
  const double dx = std::cos(angle), dy = std::sin(angle);
  double low = 1e300, high = -1e300;
  for (const QPointF& corner : {swept.topLeft(), swept.topRight(), swept.bottomLeft(), swept.bottomRight()}) {
    low = std::min(low, corner.x() * dx + corner.y() * dy);
    high = std::max(high, corner.x() * dx + corner.y() * dy);
  }
  // The roll's axis: past the far side at 0, a radius short of the near side at 1.
  const double axis = high + t * (low - r - high);
  const double pi = std::numbers::pi;
  return transition::Sampled(
      source, target, extent, [=](const Sampler& page, const Sampler& behind, double x, double y) -> Pixel {
        const int ix = int(std::floor(x)), iy = int(std::floor(y));
        if (t <= 0) return page.At(ix, iy);
        if (t >= 1) return behind.At(ix, iy);
        const double s = x * dx + y * dy;
        // A point of the page that lay `a` beyond the axis, seen at s.
        const auto sample = [&](double a) { return page.Bilinear(x + (axis + a - s) * dx, y + (axis + a - s) * dy); };
        Pixel out = s < axis ? page.At(ix, iy) : behind.At(ix, iy);
        if (s >= axis && s <= axis + r) {
          const double arc = std::asin(std::min(1.0, (s - axis) / r));
          const float shade = float(1 - 0.35 * ((s - axis) / r) * ((s - axis) / r));
          out = transition::Over(Shaded(sample(r * arc), shade), out);  // the roll's underside
          out = transition::Over(Back(sample(r * (pi - arc)), shade), out);
        }
        if (s <= axis) out = transition::Over(Back(sample(pi * r + axis - s), 0.9f), out);
        return out;
      });
}

}  // namespace

extern const FilterDef CIPageCurlTransition{"CIPageCurlTransition", kParams, &Build};

}  // namespace fx::filters
