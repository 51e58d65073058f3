// CIZoomBlur, a lookalike of a zoom during the exposure: each pixel is the even mean of samples
// spaced at most a pixel apart along the streak from it toward inputCenter, read bilinearly. The
// streak grows with the distance from the centre and reaches inputAmount pixels at the input's
// corner farthest from the centre, so it scales with the picture and the centre stays sharp; an
// input without bounds gets streaks of min(distance, inputAmount). The extent is the input's.
#include "coreimage/Filter.h"
#include "coreimage/Kernels.h"

#include <algorithm>
#include <cmath>

namespace fx::filters {

namespace {

constexpr ParamInfo kParams[] = {
    kInputImage,
    {.key = "inputCenter", .kind = Kind::Vector, .unit = Unit::Position, .def = {150, 150}},
    {.key = "inputAmount", .unit = Unit::Length, .def = {20}, .minimum = 0, .maximum = 200, .identity = 0},
};

Image Build(const Params& p) {
  const Image in = p.Input();
  const double amount = p.Number("inputAmount");
  if (in.IsNull() || !(amount > 0)) return in;
  const QPointF c = p.Vector("inputCenter");
  double farthest = 0;
  if (!in.IsInfinite()) {
    const QRectF e = in.extent();
    farthest = std::hypot(std::max(std::abs(e.left() - c.x()), std::abs(e.right() - c.x())),
                          std::max(std::abs(e.top() - c.y()), std::abs(e.bottom() - c.y())));
  }
  const int margin = int(std::ceil(amount)) + 1;
  return Area(in, margin, in.extent(), [=](const Buffer& source, Buffer& out) {
    const Sampler sampler(source);
    const QRect r = out.Rect();
    for (int y = r.y(); y <= r.bottom(); ++y) {
      Pixel* dst = out.Row(y);
      for (int x = r.x(); x <= r.right(); ++x) {
        const double px = x + 0.5, py = y + 0.5;
        const double distance = std::hypot(c.x() - px, c.y() - py);
        const double length = std::min(amount, farthest > 0 ? amount * distance / farthest : distance);
        const int steps = int(std::ceil(length));
        if (steps == 0) {
          dst[x] = sampler.Bilinear(px, py);
          continue;
        }
        const double ux = (c.x() - px) / distance * length / steps, uy = (c.y() - py) / distance * length / steps;
        Pixel sum;
        for (int k = 0; k <= steps; ++k) {
          const Pixel s = sampler.Bilinear(px + k * ux, py + k * uy);
          sum.r += s.r, sum.g += s.g, sum.b += s.b, sum.a += s.a;
        }
        const float w = 1.0f / float(steps + 1);
        dst[x] = {sum.r * w, sum.g * w, sum.b * w, sum.a * w};
      }
    }
  });
}

}  // namespace

extern const FilterDef CIZoomBlur{"CIZoomBlur", kParams, &Build};

}  // namespace fx::filters
