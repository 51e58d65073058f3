// References of the blur, sharpen, glow, edge, cell and mirror filters: each written from its
// definition, pixel by pixel in doubles (the blurs as plain sums over their support, the cells by
// searching every seed near the pixel, the mirrors by reflecting step by step).
#include "reference/Reference.h"

#include "coreimage/filters/SeedGrid.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fxref {

namespace {

// Adds w times b to all four channels without clamping. A negative w subtracts, which the
// sharpening of NoiseReduction and the white under Pointillize's dots rely on.
RefPixel Add(const RefPixel& a, const RefPixel& b, double w = 1) {
  return {a.r + w * b.r, a.g + w * b.g, a.b + w * b.b, a.a + w * b.a};
}

// The weights are those of Rec. 709 and add up to 1, so a grey pixel's luma is its own value.
double Luma(const RefPixel& p) { return 0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b; }

// The pixels an extent grown by (dx, dy) from the input's rectangle touches.
QRect GrownRect(const QRect& input, double dx, double dy) {
  // Rounds outward, so pixels that are partly covered count: columns 0 to 9 grown by 2.5 run from
  // -3 to 13, which is 16 pixels.
  const int x0 = int(std::floor(input.x() - dx)), y0 = int(std::floor(input.y() - dy));
  const int x1 = int(std::ceil(input.x() + input.width() + dx)), y1 = int(std::ceil(input.y() + input.height() + dy));
  return QRect(x0, y0, x1 - x0, y1 - y0);
}

// The Gaussian of σ over out: a sum along rows into a strip tall enough, then along columns.
RefImage Gaussian(const RefImage& in, double sigma, const QRect& out) {
  // The negated test also catches NaN. A sigma of 0 would divide by zero in the weights, so the
  // pixels are copied instead.
  if (!(sigma > 0)) {
    RefImage copy(out);
    for (int y = out.y(); y <= out.bottom(); ++y)
      for (int x = out.x(); x <= out.right(); ++x) copy.Ref(x, y) = in.At(x, y);
    return copy;
  }
  // The sum is cut off at three sigmas: for sigma 2 it takes 6 pixels on either side, 13 weights
  // in all.
  const int r = int(std::ceil(3 * sigma));
  double total = 0;
  // Dividing by this total makes the cut-off weights add up to 1, so flat areas keep their value.
  for (int k = -r; k <= r; ++k) total += std::exp(-k * k / (2 * sigma * sigma));
  const auto weight = [&](int k) { return std::exp(-k * k / (2 * sigma * sigma)) / total; };
  // The column pass reads r rows above and below each output row, so the strip has to be taller
  // than out by r at both ends.
  RefImage rows(out.adjusted(0, -r, 0, r));
  for (int y = out.y() - r; y <= out.bottom() + r; ++y)
    for (int x = out.x(); x <= out.right(); ++x)
      for (int k = -r; k <= r; ++k) rows.Ref(x, y) = Add(rows.Ref(x, y), in.At(x + k, y), weight(k));
  RefImage result(out);
  for (int y = out.y(); y <= out.bottom(); ++y)
    for (int x = out.x(); x <= out.right(); ++x)
      for (int k = -r; k <= r; ++k) result.Ref(x, y) = Add(result.Ref(x, y), rows.At(x, y + k), weight(k));
  return result;
}

// f(input pixel, blurred pixel) inside the input's rectangle, transparent outside.
RefImage WithBlur(const RefImage& in, double sigma, const QRect& out,
                  const std::function<RefPixel(const RefPixel&, const RefPixel&)>& f) {
  const RefImage blurred = Gaussian(in, sigma, out);
  RefImage result(out);
  for (int y = out.y(); y <= out.bottom(); ++y)
    for (int x = out.x(); x <= out.right(); ++x)
      if (in.Rect().contains(x, y)) result.Ref(x, y) = f(in.At(x, y), blurred.At(x, y));
  return result;
}

// The input pixel nearest to (x, y) inside its rectangle: its border repeated outward.
RefPixel Clamped(const RefImage& in, int x, int y) {
  const QRect& r = in.Rect();
  // right() and bottom() of a QRect are the last pixel inside it, so they serve as upper limits
  // without subtracting 1.
  return in.At(std::clamp(x, r.left(), r.right()), std::clamp(y, r.top(), r.bottom()));
}

// The nearest seed of the jittered grid: every seed of the 9 × 9 cells around p.
QPointF NearestSeed(const QPointF& p, double spacing, const QPointF& origin, double* distance = nullptr) {
  // Floor and not truncation, so that points left of or above the origin fall into cells -1, -2
  // and so on instead of sharing cell 0.
  const auto ic = int64_t(std::floor((p.x() - origin.x()) / spacing));
  const auto jc = int64_t(std::floor((p.y() - origin.y()) / spacing));
  QPointF best;
  double bestDistance = INFINITY;
  for (int64_t j = jc - 4; j <= jc + 4; ++j)
    for (int64_t i = ic - 4; i <= ic + 4; ++i) {
      // The seeds come from the grid in coreimage/filters, so positions are shared with it; the
      // search around them is done here by brute force.
      const QPointF s = fx::SeedGrid::Seed(i, j, spacing, origin);
      const double d = std::hypot(s.x() - p.x(), s.y() - p.y());
      // The strict comparison keeps the first of two equally near seeds, the one in the lower row
      // index, then the lower column.
      if (d < bestDistance) bestDistance = d, best = s;
    }
  if (distance) *distance = bestDistance;
  return best;
}

// out's pixels read from the input at map(pixel centre).
RefImage Warped(const RefImage& in, const QRect& out, const std::function<QPointF(double, double)>& map) {
  RefImage result(out);
  for (int y = out.y(); y <= out.bottom(); ++y)
    for (int x = out.x(); x <= out.right(); ++x) {
      // Maps work on pixel centres: pixel 3 is looked up at 3.5. With the identity map that
      // returns the input pixel itself, which MotionBlur uses for its copy.
      const QPointF q = map(x + 0.5, y + 0.5);
      result.Ref(x, y) = in.Bilinear(q.x(), q.y());
    }
  return result;
}

}  // namespace

RefImage GaussianBlur(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  // The radius is taken as sigma itself, so the blur reaches about three times the radius.
  return Gaussian(in, Number(filter, "inputRadius"), out);
}

RefImage UnsharpMask(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  const double radius = Number(filter, "inputRadius"), k = Number(filter, "inputIntensity");
  return WithBlur(in, radius, out, [k](const RefPixel& p, const RefPixel& b) {
    // Moves each channel away from its blur: 0.6 over a blur of 0.5 with intensity 0.5 becomes
    // 0.65. Colours are held at 0 from below but may exceed 1, while alpha stays within 0 to 1.
    return RefPixel{std::max(0.0, p.r + k * (p.r - b.r)), std::max(0.0, p.g + k * (p.g - b.g)),
                    std::max(0.0, p.b + k * (p.b - b.b)), std::clamp(p.a + k * (p.a - b.a), 0.0, 1.0)};
  });
}

RefImage Bloom(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  const double k = Number(filter, "inputIntensity");
  return WithBlur(in, Number(filter, "inputRadius"), out, [k](const RefPixel& p, const RefPixel& b) {
    // screen of the input and k × blur
    const auto screen = [k](double s, double g) { return 1 - (1 - s) * (1 - k * g); };
    return RefPixel{screen(p.r, b.r), screen(p.g, b.g), screen(p.b, b.b), screen(p.a, b.a)};
  });
}

RefImage Gloom(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  const double k = Number(filter, "inputIntensity");
  return WithBlur(in, Number(filter, "inputRadius"), out, [k](const RefPixel& p, const RefPixel& b) {
    // Multiply for premultiplied colours: where both pixels are opaque it is just s × g, and where
    // one is transparent the other shows through. Applied to alpha it gives the usual union of the
    // two coverages.
    const auto multiply = [&](double s, double g) { return s * (1 - b.a) + g * (1 - p.a) + s * g; };
    // Intensity 0 returns the input and 1 the full multiply.
    const auto mix = [k](double s, double m) { return (1 - k) * s + k * m; };
    return RefPixel{mix(p.r, multiply(p.r, b.r)), mix(p.g, multiply(p.g, b.g)), mix(p.b, multiply(p.b, b.b)),
                    mix(p.a, multiply(p.a, b.a))};
  });
}

RefImage EdgeWork(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  return WithBlur(in, Number(filter, "inputRadius"), out, [](const RefPixel& p, const RefPixel& b) {
    const double d = Luma(p) - Luma(b);
    // A ramp on how much darker the pixel is than its surroundings: black from 0.02 darker, white
    // up to 0.01 darker, and 0.5 at 0.015. Flat areas have d 0 and come out white.
    const double v = d <= -0.02 ? 0 : d >= -0.01 ? 1 : (d + 0.02) / 0.01;
    // Colours are premultiplied, so the grey value is scaled by the pixel's alpha.
    return RefPixel{v * p.a, v * p.a, v * p.a, p.a};
  });
}

RefImage MotionBlur(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  const double radius = Number(filter, "inputRadius"), angle = Number(filter, "inputAngle");
  // Returns before n is computed, since a radius of 0 would give n 0 and divide by it below.
  if (!(radius > 0)) return Warped(in, out, [](double x, double y) { return QPointF(x, y); });
  const double dx = std::cos(angle), dy = std::sin(angle);
  // The picture grows by the stroke's share along each axis: radius 10 at angle 0 adds 10 columns
  // on both sides and no rows.
  const QRect extent = GrownRect(in.Rect(), std::abs(radius * dx), std::abs(radius * dy));
  const int n = int(std::ceil(radius));
  RefImage result(out);
  for (int y = out.y(); y <= out.bottom(); ++y)
    for (int x = out.x(); x <= out.right(); ++x) {
      if (!extent.contains(x, y)) continue;
      RefPixel sum;
      for (int k = -n; k <= n; ++k) {
        // Samples run evenly from -radius to radius, both included. A radius of 2.5 gives n 3, so
        // seven samples 2.5 / 3 apart, each weighing 1/7.
        const double t = radius * k / n;
        sum = Add(sum, in.Bilinear(x + 0.5 + t * dx, y + 0.5 + t * dy), 1.0 / (2 * n + 1));
      }
      result.Ref(x, y) = sum;
    }
  return result;
}

RefImage ZoomBlur(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  const double amount = Number(filter, "inputAmount");
  const QPointF c = Vector(filter, "inputCenter");
  const QRectF e(in.Rect());
  // The distance from the centre to the farthest corner, where the blur reaches its full amount. A
  // QRectF's right and bottom are the true outer edges, unlike those of a QRect.
  const double farthest = std::max({std::hypot(e.left() - c.x(), e.top() - c.y()), std::hypot(e.right() - c.x(), e.top() - c.y()),
                                    std::hypot(e.left() - c.x(), e.bottom() - c.y()), std::hypot(e.right() - c.x(), e.bottom() - c.y())});
  RefImage result(out);
  for (int y = out.y(); y <= out.bottom(); ++y)
    for (int x = out.x(); x <= out.right(); ++x) {
      if (!in.Rect().contains(x, y)) continue;
      const QPointF p(x + 0.5, y + 0.5);
      const double distance = std::hypot(c.x() - p.x(), c.y() - p.y());
      // Length grows in proportion to the distance: an amount of 20 blurs over 10 pixels halfway
      // to the farthest corner.
      const double length = amount > 0 ? amount * distance / farthest : 0;
      const int n = int(std::ceil(length));
      RefPixel sum;
      for (int k = 0; k <= n; ++k) {
        // t is the fraction of the way from the pixel to the centre. A pixel exactly on the centre
        // has length 0 and so n 0, which avoids the division by its distance.
        const double t = n == 0 ? 0 : length * k / n / distance;
        sum = Add(sum, in.Bilinear(p.x() + t * (c.x() - p.x()), p.y() + t * (c.y() - p.y())), 1.0 / (n + 1));
      }
      result.Ref(x, y) = sum;
    }
  return result;
}

RefImage NoiseReduction(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  const double level = Number(filter, "inputNoiseLevel"), sharpness = Number(filter, "inputSharpness");
  RefImage result(out);
  for (int y = out.y(); y <= out.bottom(); ++y)
    for (int x = out.x(); x <= out.right(); ++x) {
      if (!in.Rect().contains(x, y)) continue;
      const RefPixel centre = in.At(x, y);
      RefPixel kept, mean;
      int count = 0;
      bool edge = false;
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
          const RefPixel q = Clamped(in, x + i, y + j);
          mean = Add(mean, q, 1.0 / 9);
          // The centre pixel differs from itself by 0, so for a level of 0 or more it is kept and
          // the count can't be 0 in the division below.
          if (std::abs(Luma(q) - Luma(centre)) <= level) {
            kept = Add(kept, q);
            ++count;
          } else {
            edge = true;
          }
        }
      RefPixel v{kept.r / count, kept.g / count, kept.b / count, kept.a / count};
      if (edge) {
        // Next to an edge, sharpness times (centre - mean of all nine) is added. The mean includes
        // the neighbours that were left out of the smoothing.
        v = Add(v, Add(centre, mean, -1), sharpness);
        v = {std::max(0.0, v.r), std::max(0.0, v.g), std::max(0.0, v.b), std::clamp(v.a, 0.0, 1.0)};
      }
      result.Ref(x, y) = v;
    }
  return result;
}

RefImage Edges(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  const double intensity = Number(filter, "inputIntensity");
  static constexpr int kX[3][3] = {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}};
  RefImage result(out);
  for (int y = out.y(); y <= out.bottom(); ++y)
    for (int x = out.x(); x <= out.right(); ++x) {
      if (!in.Rect().contains(x, y)) continue;
      RefPixel gx, gy;
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
          // Repeating the border keeps the picture's outline from counting as an edge.
          const RefPixel q = Clamped(in, x + i, y + j);
          gx = Add(gx, q, kX[j + 1][i + 1]);
          // Swapping the indices transposes the kernel, which turns the horizontal gradient into
          // the vertical one.
          gy = Add(gy, q, kX[i + 1][j + 1]);
        }
      // A full step from 0 to 1 sums to 1 + 2 + 1 = 4, so dividing by 4 brings it back to 1 before
      // the intensity. Larger results are not capped.
      const auto magnitude = [&](double a, double b) { return std::hypot(a, b) / 4 * intensity; };
      result.Ref(x, y) = {magnitude(gx.r, gy.r), magnitude(gx.g, gy.g), magnitude(gx.b, gy.b), 1};
    }
  return result;
}

RefImage Pixellate(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  const double s = std::max(Number(filter, "inputScale"), 1e-3);
  const QPointF c = Vector(filter, "inputCenter");
  return Warped(in, out, [&](double x, double y) {
    // The centre is a corner shared by four cells, not the middle of one. With centre 150 and
    // scale 8, x 153.5 falls in cell 0 and reads the input at 154.
    const double i = std::floor((x - c.x()) / s), j = std::floor((y - c.y()) / s);
    return QPointF(c.x() + (i + 0.5) * s, c.y() + (j + 0.5) * s);
  });
}

RefImage Crystallize(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  const double s = std::max(Number(filter, "inputRadius"), 1.0);
  const QPointF c = Vector(filter, "inputCenter");
  // The radius is the spacing of the seed grid, at least 1. Pixels that share a nearest seed read
  // the same input point, which makes a flat cell.
  return Warped(in, out, [&](double x, double y) { return NearestSeed(QPointF(x, y), s, c); });
}

RefImage Pointillize(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  const double radius = std::max(Number(filter, "inputRadius"), 1.0);
  const QPointF c = Vector(filter, "inputCenter");
  RefImage result(out);
  for (int y = out.y(); y <= out.bottom(); ++y)
    for (int x = out.x(); x <= out.right(); ++x) {
      if (!in.Rect().contains(x, y)) continue;
      double distance = 0;
      // Seeds are spaced 1.5 radii apart, closer than a dot is wide, so discs can meet; a pixel
      // belongs to its nearest seed alone.
      const QPointF seed = NearestSeed(QPointF(x + 0.5, y + 0.5), 1.5 * radius, c, &distance);
      // Softens the rim over one pixel: with radius 20 the dot is solid up to distance 19.5 and
      // gone at 20.5.
      const double cover = std::clamp(radius + 0.5 - distance, 0.0, 1.0);
      const RefPixel dot = cover > 0 ? in.Bilinear(seed.x(), seed.y()) : RefPixel{};
      // the dot over opaque white
      result.Ref(x, y) = Add(Add({1, 1, 1, 1}, {1, 1, 1, 1}, -cover * dot.a), dot, cover);
      // The sum above gives 1 apart from rounding; this makes it exact.
      result.Ref(x, y).a = 1;
    }
  return result;
}

RefImage Kaleidoscope(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  const int count = int(std::max(1.0, std::round(Number(filter, "inputCount"))));
  const double angle = Number(filter, "inputAngle");
  const QPointF c = Vector(filter, "inputCenter");
  const double wedge = 2 * std::numbers::pi / count;
  return Warped(in, out, [&](double x, double y) {
    // The angle is measured from the first mirror line. The loops below bring it into one wedge by
    // whole turns of the wedge, whatever inputAngle is.
    double phi = std::atan2(y - c.y(), x - c.x()) - angle;
    while (phi < 0) phi += wedge;
    while (phi >= wedge) phi -= wedge;
    if (phi > wedge / 2) phi = wedge - phi;  // the mirrored half of the wedge
    const double r = std::hypot(x - c.x(), y - c.y());
    // Puts the point back at the same distance from the centre. With six wedges, one at 50° inside
    // its 60° wedge reads the input at 10°.
    return QPointF(c.x() + r * std::cos(angle + phi), c.y() + r * std::sin(angle + phi));
  });
}

RefImage TriangleTile(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  const double w = std::max(Number(filter, "inputWidth"), 1e-3), angle = Number(filter, "inputAngle");
  const QPointF c = Vector(filter, "inputCenter");
  const double h = w * std::sqrt(3.0) / 2;
  return Warped(in, out, [&](double x, double y) {
    // Into the triangle's frame: corner (0, 0), side along +x, apex (w/2, h).
    const double dx = x - c.x(), dy = y - c.y();
    // Rotates by -angle, so the triangle's base lies along u and the sides can be tested in fixed
    // directions.
    double u = dx * std::cos(angle) + dy * std::sin(angle), v = -dx * std::sin(angle) + dy * std::cos(angle);
    // Shift by whole periods (3w, 0) and (1.5w, h), then reflect across the violated side until inside.
    const double j = std::floor(v / h / 2) * 2;
    // j is even, so this shifts by pairs of rows and leaves v between 0 and 2h; the next line
    // brings u between 0 and 3w. A few reflections then suffice.
    u -= j * 1.5 * w, v -= j * h;
    u -= std::floor(u / (3 * w)) * 3 * w;
    for (int step = 0; step < 1000; ++step) {
      // Signed distances to the three sides, positive inside. A reflection moves the point by
      // twice the distance along the side's normal. With w 10, (12, 0) goes to (9, -1.73) across
      // the right side, then to (9, 1.73) across the base, which lies on the right side and ends
      // the loop.
      const double toBase = v, toLeft = std::sqrt(3.0) / 2 * u - 0.5 * v, toRight = std::sqrt(3.0) / 2 * (w - u) - 0.5 * v;
      if (toBase < 0) {
        v = -v;
      } else if (toLeft < 0) {  // mirror across the line through the corner at 60°
        const double nu = u - 2 * toLeft * std::sqrt(3.0) / 2, nv = v + 2 * toLeft * 0.5;
        u = nu, v = nv;
      } else if (toRight < 0) {  // mirror across the line through (w, 0) at 120°
        const double nu = u + 2 * toRight * std::sqrt(3.0) / 2, nv = v + 2 * toRight * 0.5;
        u = nu, v = nv;
      } else {
        break;
      }
    }
    // Rotates back by the angle and adds the centre, the inverse of the step into the triangle's
    // frame.
    return QPointF(c.x() + u * std::cos(angle) - v * std::sin(angle), c.y() + u * std::sin(angle) + v * std::cos(angle));
  });
}

}  // namespace fxref
