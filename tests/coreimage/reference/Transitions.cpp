// The transitions' references: the target is the filter's "inputTargetImage" picture, read again
// here; every frame is written out per pixel, in doubles.
#include "reference/Reference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace fxref {

namespace {

RefImage Target(const fx::Filter& filter) {
  // Converts the whole picture on each call, so the transitions call it once, before their pixel
  // loop. The result starts at (0, 0), whatever rectangle the source has.
  return RefImage::FromPicture(filter.GetValue(QStringLiteral("inputTargetImage")).ToImage().Picture());
}

double Time(const fx::Filter& filter) { return std::clamp(Number(filter, "inputTime"), 0.0, 1.0); }

RefPixel Mix(const RefPixel& a, const RefPixel& b, double t) {
  // Alpha is mixed along with the premultiplied colour, so with t from 0 to 1 a transparent side
  // adds no colour of its own.
  return {a.r * (1 - t) + b.r * t, a.g * (1 - t) + b.g * t, a.b * (1 - t) + b.b * t, a.a * (1 - t) + b.a * t};
}

RefPixel Over(const RefPixel& top, const RefPixel& below) {
  // What the top leaves uncovered shows the pixel below: a top alpha of 0.25 lets 0.75 of it
  // through. Both pixels must be premultiplied.
  const double k = 1 - top.a;
  return {top.r + below.r * k, top.g + below.g * k, top.b + below.b * k, top.a + below.a * k};
}

// Each pixel of out inside both pictures' rectangles from f(source, target, centre x, centre y).
template <class F>
RefImage EachPixel(const RefImage& in, const RefImage& target, const QRect& out, F f) {
  // The operator gives the bounding rectangle of the two, so a pixel that only one picture covers
  // is computed as well, with the other read as transparent. f receives the pixel's indices and
  // its centre and does its own reading.
  const QRect both = in.Rect() | target.Rect();
  RefImage result(out);
  for (int y = out.y(); y <= out.bottom(); ++y)
    for (int x = out.x(); x <= out.right(); ++x)
      if (both.contains(x, y)) result.Ref(x, y) = f(x, y, x + 0.5, y + 0.5);
  return result;
}

double CellHash(int64_t i, int64_t j) {
  // The casts wrap negative cell numbers in a defined way, so cells left of or below the centre
  // hash too. The result depends on the cell alone, which keeps it the same in every frame, and
  // runs from 0 to just under 1.
  uint32_t h = uint32_t(i) * 73856093u ^ uint32_t(j) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return double(h & 0xffffu) / 65536.0;
}

}  // namespace

RefImage DissolveTransition(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  const RefImage target = Target(filter);
  const double t = Time(filter);
  return EachPixel(in, target, out, [&](int x, int y, double, double) { return Mix(in.At(x, y), target.At(x, y), t); });
}

RefImage ModTransition(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  const RefImage target = Target(filter);
  const double t = Time(filter);
  const QPointF c = Vector(filter, "inputCenter");
  const double angle = Number(filter, "inputAngle");
  // The lower bounds here and on the length keep the divisions below from hitting zero.
  const double radius = std::max(Number(filter, "inputRadius"), 1e-3);
  const double length = std::max(Number(filter, "inputCompression"), 1e-3);
  return EachPixel(in, target, out, [&](int x, int y, double px, double py) {
    // Turned into the pattern's frame: along the cells (u) and across the rows (v).
    const double u = (px - c.x()) * std::cos(angle) + (py - c.y()) * std::sin(angle);
    const double v = (py - c.y()) * std::cos(angle) - (px - c.x()) * std::sin(angle);
    const double row = std::floor(v / radius);
    // Every other row is shifted by half a cell, like bricks. An odd negative row leaves a
    // remainder of -1, which is also not 0, so the pattern continues below the centre.
    const double along = u / length + (int64_t(row) % 2 == 0 ? 0.0 : 0.5);
    const double cell = std::floor(along);
    // Position within the cell, 0 at its middle and 1 in size at its edges.
    const double du = 2 * (along - cell) - 1, dv = 2 * (v / radius - row) - 1;
    // The time at which this pixel opens: 0 in the middle of a cell and 0.7 at its corners, plus
    // up to 0.3 that differs by cell. Holes thus grow from the middles, some cells ahead of
    // others.
    const double field = std::min(1.0, 0.7 * std::sqrt((du * du + dv * dv) / 2) + 0.3 * CellHash(int64_t(cell), int64_t(row)));
    // The factor 1.08 leaves room for the soft edge of 0.08: at t = 1 even a field of 1 gives 0.08
    // / 0.08, fully open, and at t = 0 nothing is open. At t = 0.5 a field of 0.5 gives 0.04 /
    // 0.08, half open.
    const double open = std::clamp((t * 1.08 - field) / 0.08, 0.0, 1.0);
    return Mix(in.At(x, y), target.At(x, y), open);
  });
}

RefImage FlashTransition(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  const RefImage target = Target(filter);
  const double t = Time(filter);
  const QPointF c = Vector(filter, "inputCenter");
  const QRectF pictures = QRectF(in.Rect()) | QRectF(target.Rect());
  const QRectF area = pictures | filter.GetValue(QStringLiteral("inputExtent")).ToRect();
  // Distance from the centre to the farthest corner, so the full-grown disc covers the whole area.
  // Starting from 1 keeps it above zero.
  double reach = 1;
  for (const QPointF& corner : {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()})
    reach = std::max(reach, std::hypot(corner.x() - c.x(), corner.y() - c.y()));
  const double threshold = std::clamp(Number(filter, "inputFadeThreshold"), 0.0, 1.0);
  // A threshold of 0 skips the growing phase and avoids the division.
  const double grow = threshold > 0 ? std::min(1.0, t / threshold) : 1.0;
  double fade = 0;
  // Testing the end first shows the target at t = 1 even with a threshold of 1. The next branch
  // then needs threshold < t < 1, so its divisor is above zero.
  if (t >= 1) fade = 1;
  else if (t > threshold) fade = (t - threshold) / (1 - threshold);
  double envelope = 0;
  // The flash rises with the disc and falls as the target fades in. With a threshold of 0.4 it is
  // 0.5 both at t = 0.2 and at t = 0.7, and it is 0 at both ends, which leaves the pictures pure.
  if (t > 0 && t < 1) envelope = t <= threshold ? grow : 1 - fade;
  const QColor colour = filter.GetValue(QStringLiteral("inputColor")).ToColor();
  const RefPixel flashColour = Premultiplied({DecodeSrgb(colour.redF()), DecodeSrgb(colour.greenF()),
                                              DecodeSrgb(colour.blueF()), colour.alphaF()});
  const double disc = grow * reach, rays = disc * std::max(Number(filter, "inputMaxStriationRadius"), 0.0);
  return EachPixel(in, target, out, [&](int x, int y, double px, double py) {
    const RefPixel base = Mix(in.At(x, y), target.At(x, y), fade);
    if (envelope <= 0) return base;
    const double d = std::hypot(px - c.x(), py - c.y());
    const double theta = std::atan2(py - c.y(), px - c.x());
    // The three amplitudes add up to 0.5, so the sum stays between 0 and 1 and is a valid base for
    // the power. Whole multiples of theta make the rays meet without a seam where atan2 jumps from
    // pi to -pi.
    const double brightness =
        0.5 + 0.25 * std::sin(7 * theta + 1.3) + 0.15 * std::sin(13 * theta + 0.4) + 0.1 * std::sin(29 * theta + 2.1);
    const double core = disc > 0 ? std::sqrt(std::clamp(1 - d / disc, 0.0, 1.0)) : 0.0;
    const double ray = rays > 0 ? std::max(Number(filter, "inputStriationStrength"), 0.0) *
                                      std::pow(brightness, std::max(Number(filter, "inputStriationContrast"), 0.0)) *
                                      std::clamp(1 - d / rays, 0.0, 1.0)
                                : 0.0;
    // The cap keeps the weight at 1 or below where disc and rays overlap, so Mix doesn't overshoot
    // the flash colour.
    return Mix(base, flashColour, std::min(1.0, core + ray) * envelope);
  });
}

RefImage PageCurlTransition(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  const RefImage target = Target(filter);
  const double t = Time(filter);
  const double angle = Number(filter, "inputAngle");
  const double r = std::max(Number(filter, "inputRadius"), 0.01);
  const QPointF dir(std::cos(angle), std::sin(angle));
  const QRectF area = (QRectF(in.Rect()) | QRectF(target.Rect())) | filter.GetValue(QStringLiteral("inputExtent")).ToRect();
  // Finds how far the area reaches along the curl's direction by projecting its corners, which
  // works for any angle.
  double low = 1e300, high = -1e300;
  for (const QPointF& corner : {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()}) {
    low = std::min(low, QPointF::dotProduct(corner, dir));
    high = std::max(high, QPointF::dotProduct(corner, dir));
  }
  // The fold line runs from the far edge to one radius past the near edge, so the bulge in front
  // of it has left the page at t = 1. For an area from 0 to 100 at angle 0 with r = 10, it stands
  // at 45 when t = 0.5.
  const double axis = (1 - t) * high + t * (low - r);
  const auto back = [](const RefPixel& p, double shade) {
    // Four times p.a is premultiplied white of the same coverage, so the back of the page pales by
    // 65 % without changing its alpha.
    const RefPixel pale = Mix(p, {p.a, p.a, p.a, p.a}, 0.65);
    return RefPixel{pale.r * shade, pale.g * shade, pale.b * shade, pale.a};
  };
  return EachPixel(in, target, out, [&](int x, int y, double px, double py) {
    if (t <= 0) return in.At(x, y);
    if (t >= 1) return target.At(x, y);
    // The pixel's position along the curl direction. Below, page shifts the point along that
    // direction only, until it lies the given length of paper beyond the axis.
    const double s = px * dir.x() + py * dir.y();
    // The page point that lay `a` past the axis.
    const auto page = [&](double a) { return in.Bilinear(px + (axis + a - s) * dir.x(), py + (axis + a - s) * dir.y()); };
    RefPixel result = s < axis ? in.At(x, y) : target.At(x, y);
    if (s >= axis && s <= axis + r) {
      // The curl is a half cylinder seen from above, so each pixel over it meets the paper twice.
      // At k = 0.5 the arc is pi / 6: the front lies 0.52 r along the paper and the back 2.62 r.
      // The shade falls from 1 at the axis to 0.65 at the outer rim.
      const double k = (s - axis) / r, arc = std::asin(std::min(1.0, k)), shade = 1 - 0.35 * k * k;
      const RefPixel under = page(r * arc);
      result = Over({under.r * shade, under.g * shade, under.b * shade, under.a}, result);
      // The back is drawn after the front because it is the upper half of the roll.
      result = Over(back(page(r * (std::numbers::pi - arc)), shade), result);
    }
    // Paper beyond the half turn lies flat over the page, face down. At the axis its length is pi
    // * r, where the cylinder's back ends, so the picture runs on unbroken; 10 further back it is
    // pi * r + 10.
    if (s <= axis) result = Over(back(page(std::numbers::pi * r + axis - s), 0.9), result);
    return result;
  });
}

}  // namespace fxref
