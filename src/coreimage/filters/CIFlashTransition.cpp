// CIFlashTransition, a lookalike of the published filter: a flash of inputColor bursts from
// inputCenter over the source, a bright disc with striations (rays of uneven length, up to
// inputMaxStriationRadius times the disc, as strong as inputStriationStrength and as sharp as
// inputStriationContrast). The disc grows until inputFadeThreshold of the time, reaching the
// farthest corner of the pictures and inputExtent; then the flash fades out onto the target.
#include "coreimage/filters/TransitionSupport.h"

#include <cmath>

namespace fx::filters {

namespace {

constexpr ParamInfo kParams[] = {
    kInputImage,
    transition::kInputTargetImage,
    transition::kInputCenter,
    {.key = "inputExtent", .kind = Kind::Rectangle, .unit = Unit::Position, .def = {0, 0, 300, 300}},
    {.key = "inputColor", .kind = Kind::Color, .def = {1, 0.8, 0.6, 1}},
    transition::kInputTime,
    {.key = "inputMaxStriationRadius", .unit = Unit::Factor, .def = {2.58}, .minimum = 0, .maximum = 10},
    {.key = "inputStriationStrength", .unit = Unit::Factor, .def = {0.5}, .minimum = 0, .maximum = 3},
    {.key = "inputStriationContrast", .unit = Unit::Factor, .def = {1.375}, .minimum = 0, .maximum = 5},
    {.key = "inputFadeThreshold", .unit = Unit::Factor, .def = {0.85}, .minimum = 0, .maximum = 1},
};

// The rays' brightness by direction, 0..1.
double Rays(double theta) {
  return 0.5 + 0.5 * (0.5 * std::sin(7 * theta + 1.3) + 0.3 * std::sin(13 * theta + 0.4) + 0.2 * std::sin(29 * theta + 2.1));
}

Image Build(const Params& p) {
  const Image source = p.Input(), target = p.Input("inputTargetImage");
  const double t = transition::Time(p);
  const QRectF extent = transition::Extent(source, target);
  const QPointF c = p.Vector("inputCenter");
  const QRectF reachOf = extent.united(p.Rect("inputExtent"));
  const double reach = std::max(std::hypot(std::max(std::abs(reachOf.left() - c.x()), std::abs(reachOf.right() - c.x())),
                                           std::max(std::abs(reachOf.top() - c.y()), std::abs(reachOf.bottom() - c.y()))),
                                1.0);
  const double threshold = std::clamp(p.Number("inputFadeThreshold"), 0.0, 1.0);
  // The flash's strength over time: rising to the threshold, falling after it; none at 0 and 1.
  const double grow = threshold > 0 ? std::min(1.0, t / threshold) : 1.0;
  const double fade = t >= 1 ? 1.0 : t <= threshold ? 0.0 : (t - threshold) / (1 - threshold);
  const double envelope = t <= 0 || t >= 1 ? 0.0 : t <= threshold ? grow : 1 - fade;
  const double disc = grow * reach;
  const double rayReach = disc * std::max(p.Number("inputMaxStriationRadius"), 0.0);
  const double strength = std::max(p.Number("inputStriationStrength"), 0.0);
  const double contrast = std::max(p.Number("inputStriationContrast"), 0.0);
  const Pixel colour = FromColor(p.Color("inputColor"));
  return Point2(
      source, target, extent, [=](Pixel& a, const Pixel& b, double x, double y) {
        const Pixel base = transition::Mix(a, b, float(fade));
        if (envelope <= 0) {
          a = base;
          return;
        }
        const double dx = x - c.x(), dy = y - c.y();
        const double d = std::hypot(dx, dy);
        const double core = disc > 0 ? std::clamp(1 - d / disc, 0.0, 1.0) : 0.0;
        const double ray = rayReach > 0 ? strength * std::pow(Rays(std::atan2(dy, dx)), contrast) *
                                              std::clamp(1 - d / rayReach, 0.0, 1.0)
                                        : 0.0;
        const double flash = std::min(1.0, std::sqrt(core) + ray) * envelope;
        a = transition::Mix(base, colour, float(flash));
      });
}

}  // namespace

extern const FilterDef CIFlashTransition{"CIFlashTransition", kParams, &Build};

}  // namespace fx::filters
