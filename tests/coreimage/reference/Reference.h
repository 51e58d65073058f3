#pragma once
// The golden pictures' source: a naive second implementation of every filter, in doubles, over
// the whole picture, on one thread, with the sRGB formulas instead of tables. It shares nothing
// with the engine but the parameter tables (read through fx::Filter), so a fault in a kernel or
// in the engine's tiling shows as a difference from its pictures.
//
// Each filter's reference is a ReferenceFn: the input picture as a RefImage (engine
// coordinates, y up, origin at its lower-left corner), the filter holding the parameter values,
// and the rectangle to compute.
#include "coreimage/Filter.h"

#include <QImage>
#include <QRect>

#include <functional>
#include <vector>

namespace fxref {

// Premultiplied, linear light.
struct RefPixel {
  double r = 0, g = 0, b = 0, a = 0;
};

class RefImage {
 public:
  explicit RefImage(const QRect& rect);
  // A premultiplied 8-bit picture, extent (0, 0, width, height).
  static RefImage FromPicture(const QImage& picture);

  const QRect& Rect() const { return rect_; }
  // Transparent outside the rectangle.
  RefPixel At(int x, int y) const;
  RefPixel& Ref(int x, int y);
  // Between the four pixel centres around (x, y), as the engine defines it.
  RefPixel Bilinear(double x, double y) const;
  // A premultiplied 8-bit picture whose top row is the highest row.
  QImage ToPicture() const;

 private:
  QRect rect_;
  std::vector<RefPixel> px_;
};

double DecodeSrgb(double encoded);
double EncodeSrgb(double linear);
RefPixel Straight(const RefPixel& p);
RefPixel Premultiplied(const RefPixel& p);

// The parameter key of the filter as a number, a vector or a transform.
double Number(const fx::Filter& filter, const char* key);
QPointF Vector(const fx::Filter& filter, const char* key);
QTransform Transform(const fx::Filter& filter, const char* key);

// out's pixels of a point filter: f of each input pixel (transparent outside the input stays so).
RefImage MapPixels(const RefImage& in, const QRect& out, const std::function<RefPixel(const RefPixel&)>& f);

using ReferenceFn = RefImage (*)(const RefImage& input, const fx::Filter& filter, const QRect& out);

}  // namespace fxref

// The references, one per filter.
namespace fxref {
// Colour and geometry filters (ColourAndGeometry.cpp).
RefImage AffineTransform(const RefImage& in, const fx::Filter& filter, const QRect& out);
RefImage ColorControls(const RefImage& in, const fx::Filter& filter, const QRect& out);
RefImage ColorPosterize(const RefImage& in, const fx::Filter& filter, const QRect& out);
RefImage ExposureAdjust(const RefImage& in, const fx::Filter& filter, const QRect& out);
RefImage GammaAdjust(const RefImage& in, const fx::Filter& filter, const QRect& out);
RefImage HueAdjust(const RefImage& in, const fx::Filter& filter, const QRect& out);
RefImage SepiaTone(const RefImage& in, const fx::Filter& filter, const QRect& out);
// Area, warp and graph filters (AreaAndWarp.cpp).
RefImage Bloom(const RefImage& in, const fx::Filter& filter, const QRect& out);
RefImage Crystallize(const RefImage& in, const fx::Filter& filter, const QRect& out);
RefImage EdgeWork(const RefImage& in, const fx::Filter& filter, const QRect& out);
RefImage Edges(const RefImage& in, const fx::Filter& filter, const QRect& out);
RefImage GaussianBlur(const RefImage& in, const fx::Filter& filter, const QRect& out);
RefImage Gloom(const RefImage& in, const fx::Filter& filter, const QRect& out);
RefImage Kaleidoscope(const RefImage& in, const fx::Filter& filter, const QRect& out);
RefImage MotionBlur(const RefImage& in, const fx::Filter& filter, const QRect& out);
RefImage NoiseReduction(const RefImage& in, const fx::Filter& filter, const QRect& out);
RefImage Pixellate(const RefImage& in, const fx::Filter& filter, const QRect& out);
RefImage Pointillize(const RefImage& in, const fx::Filter& filter, const QRect& out);
RefImage TriangleTile(const RefImage& in, const fx::Filter& filter, const QRect& out);
RefImage UnsharpMask(const RefImage& in, const fx::Filter& filter, const QRect& out);
RefImage ZoomBlur(const RefImage& in, const fx::Filter& filter, const QRect& out);
// Transitions (Transitions.cpp): the target is the filter's "inputTargetImage" picture.
RefImage DissolveTransition(const RefImage& in, const fx::Filter& filter, const QRect& out);
RefImage FlashTransition(const RefImage& in, const fx::Filter& filter, const QRect& out);
RefImage ModTransition(const RefImage& in, const fx::Filter& filter, const QRect& out);
RefImage PageCurlTransition(const RefImage& in, const fx::Filter& filter, const QRect& out);
}  // namespace fxref
