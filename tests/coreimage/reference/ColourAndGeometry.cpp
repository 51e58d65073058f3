// References of the colour filters and the affine transform, straight from their formulas.
#include "reference/Reference.h"

#include <algorithm>
#include <cmath>

namespace fxref {

RefImage SepiaTone(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  const double k = Number(filter, "inputIntensity");
  // The blend runs on unpremultiplied linear colour. Each sepia sum is capped at 1 before the
  // intensity mixes it in: for white the red sum is 0.393 + 0.769 + 0.189 = 1.351, cut to 1, while
  // blue stays at 0.937. Capping after the mix would give a different result at partial intensity.
  return MapPixels(in, out, [k](const RefPixel& p) {
    const RefPixel c = Straight(p);
    const double sepia[3] = {std::min(1.0, 0.393 * c.r + 0.769 * c.g + 0.189 * c.b),
                             std::min(1.0, 0.349 * c.r + 0.686 * c.g + 0.168 * c.b),
                             std::min(1.0, 0.272 * c.r + 0.534 * c.g + 0.131 * c.b)};
    return Premultiplied({(1 - k) * c.r + k * sepia[0], (1 - k) * c.g + k * sepia[1], (1 - k) * c.b + k * sepia[2], c.a});
  });
}

RefImage ColorPosterize(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  // The floor of 1 keeps the division in step away from zero.
  const double levels = std::max(1.0, Number(filter, "inputLevels"));
  // Rounding happens on the encoded value, so the steps are even in sRGB rather than in linear
  // light. With 4 levels an encoded 0.6 becomes 2.4, rounds to 2 and comes back as 0.5, which is
  // then decoded.
  const auto step = [levels](double v) { return DecodeSrgb(std::round(EncodeSrgb(v) * levels) / levels); };
  return MapPixels(in, out, [&](const RefPixel& p) {
    const RefPixel c = Straight(p);
    return Premultiplied({step(c.r), step(c.g), step(c.b), c.a});
  });
}

RefImage HueAdjust(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  const double angle = Number(filter, "inputAngle");
  const double cs = std::cos(angle), sn = std::sin(angle), k = 1 / std::sqrt(3.0);
  // A rotation is linear in the colour, so the alpha factor passes straight through and the
  // premultiplied values can be turned directly. A turn of 120 degrees (given in radians) takes
  // pure red to pure green.
  return MapPixels(in, out, [&](const RefPixel& p) {
    // v cos + (axis × v) sin + axis (axis · v)(1 - cos), the axis the grey diagonal.
    const double dot = k * (p.r + p.g + p.b);
    const double cross[3] = {k * (p.b - p.g), k * (p.r - p.b), k * (p.g - p.r)};
    return RefPixel{p.r * cs + cross[0] * sn + k * dot * (1 - cs), p.g * cs + cross[1] * sn + k * dot * (1 - cs),
                    p.b * cs + cross[2] * sn + k * dot * (1 - cs), p.a};
  });
}

RefImage ColorControls(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  const double saturation = Number(filter, "inputSaturation");
  const double brightness = Number(filter, "inputBrightness");
  const double contrast = Number(filter, "inputContrast");
  return MapPixels(in, out, [&](const RefPixel& p) {
    // Hands a pixel without coverage back untouched; Straight would clear whatever colour it
    // holds.
    if (p.a <= 0) return p;
    const RefPixel c = Straight(p);
    // The weights add up to 1, so a grey pixel is its own luma and saturation leaves it unchanged.
    const double luma = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    const auto adjust = [&](double v) {
      const double saturated = luma * (1 - saturation) + v * saturation;
      // The order matters: brightness is added before contrast stretches around 0.5, so contrast
      // scales it too. A saturated value of 0.6 with brightness 0.1 and contrast 2 gives 0.2 * 2 +
      // 0.5 = 0.9.
      return std::clamp((saturated + brightness - 0.5) * contrast + 0.5, 0.0, 1.0);
    };
    return Premultiplied({adjust(c.r), adjust(c.g), adjust(c.b), c.a});
  });
}

RefImage ExposureAdjust(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  const double gain = std::pow(2.0, Number(filter, "inputEV"));
  // A plain gain needs no unpremultiplying. Nothing is clamped here, so results may exceed 1 until
  // ToPicture cuts them.
  return MapPixels(in, out, [gain](const RefPixel& p) { return RefPixel{p.r * gain, p.g * gain, p.b * gain, p.a}; });
}

RefImage GammaAdjust(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  const double power = Number(filter, "inputPower");
  return MapPixels(in, out, [power](const RefPixel& p) {
    // A power doesn't commute with the alpha factor. A premultiplied 0.25 at alpha 0.5 is 0.5
    // straight; squared and premultiplied again it is 0.125, not the 0.0625 that squaring the
    // stored value would give.
    const RefPixel c = Straight(p);
    return Premultiplied({std::pow(c.r, power), std::pow(c.g, power), std::pow(c.b, power), c.a});
  });
}

RefImage AffineTransform(const RefImage& in, const fx::Filter& filter, const QRect& out) {
  const QTransform t = Transform(filter, "inputTransform");
  // Walks the output and looks backwards into the input, so each output pixel is set at most once
  // and a magnified picture has no holes.
  const QTransform back = t.inverted();
  const QRectF extent = t.mapRect(QRectF(in.Rect()));
  RefImage result(out);
  for (int y = out.y(); y <= out.bottom(); ++y)
    for (int x = out.x(); x <= out.right(); ++x) {
      // Pixels wholly outside the moved extent stay clear.
      if (x + 1 <= extent.left() || x >= extent.right() || y + 1 <= extent.top() || y >= extent.bottom()) continue;
      // Maps the pixel centre, not its corner. Bilinear takes the half off again, so the identity
      // transform reproduces the input exactly.
      const QPointF source = back.map(QPointF(x + 0.5, y + 0.5));
      result.Ref(x, y) = in.Bilinear(source.x(), source.y());
    }
  return result;
}

}  // namespace fxref
