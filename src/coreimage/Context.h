#pragma once
// fx::Context renders images into QImages. A render cuts the rectangle asked for into tiles that
// the shared thread pool computes; a node whose input is needed whole (a warp without a bound on
// its reach) or by several consumers, or whose margin would make each tile recompute much more
// than itself, has that input computed once over the region the render needs and kept for the
// render. Results never depend on the thread count or the tiles.
//
// Rectangles are engine coordinates (y up, origin at the source picture's lower-left); the
// QImage's top row is the rectangle's highest row. A rectangle with fractional edges renders
// the pixels it touches.
//
// A context may be used by one thread at a time; several contexts render at once on any
// threads. The scaled render keeps the reduced sources of its last scale (under its own lock).
#include "coreimage/Image.h"

#include <QImage>
#include <QPointF>
#include <QRectF>

#include <atomic>
#include <mutex>
#include <vector>

namespace fx {

class Context {
 public:
  // width: the threads a render uses (0: the pool's default width).
  explicit Context(int width = 0);

  void SetWidth(int width) { width_ = width; }
  // Read between tiles; once set, a render stops and returns a null QImage. Null: no cancel.
  void SetCancelFlag(const std::atomic<bool>* flag) { cancel_ = flag; }

  // The pixels of rect in a new ARGB32_Premultiplied picture (MPicMng::NewMPicture, transparent;
  // its exception past the picture size limit). A null image gives a transparent picture.
  QImage Render(const Image& image, const QRectF& rect) const;
  // Renders rect and draws it source-over, unsmoothed, with its lower-left corner at `at` in
  // the target's y-up coordinates (origin at the target's lower-left corner).
  void Draw(QImage& target, const Image& image, const QRectF& rect, const QPointF& at) const;
  // A preview at scale: rect is in the scaled plane. Below 1 every picture source is reduced once
  // by area averaging (kept until the scale or the source changes) and the filters are made again
  // with their lengths and positions multiplied by the scale, for this render only; from 1 up the
  // output is scaled by an affine transform.
  QImage RenderScaled(const Image& image, const QRectF& rect, double scale);

  // How many sources the scaled render has reduced so far.
  int Reductions() const;

 private:
  Image Rebuilt(const Image& image, double scale);
  Image Reduced(const Image& source, double scale);

  int width_;
  const std::atomic<bool>* cancel_ = nullptr;

  struct ReducedSource {
    std::weak_ptr<const Node> source;
    double scale;
    Image reduced;
  };
  mutable std::mutex reducedMutex_;
  std::vector<ReducedSource> reduced_;
  int reductions_ = 0;
};

// Area-averages a picture image (or a buffer image) to scale (< 1): each output pixel is the mean
// of the source area it covers, with partial pixels weighted by their share; extent (0, 0,
// w * scale, h * scale) on the pixel grid. From 1 up the source comes back as it is; a computed
// image or a scale of 0 or less gives a null image.
Image ReduceByArea(const Image& source, double scale, int width = 0);

}  // namespace fx
