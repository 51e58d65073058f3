#pragma once
// fx::Image: an immutable node of a filter graph. It has an extent (engine coordinates: origin
// at the source picture's lower-left corner, y up, maybe infinite) and computes the pixels of any
// rectangle from its inputs; the engine (fx::Context) does tiles, threads and memory.
//
// Writing a node: derive from fx::Node (or use the kernel makers of coreimage/Kernels.h, which
// cover point, area and warp kernels), give the extent and inputs to its constructor and
// implement Compute. Compute must give each output pixel from its position and its inputs' pixels
// only, never from what it computed for a neighbour: a render's result may not depend on how it
// was cut into tiles or on the number of threads.
//
// Images are shared values: every member is const and safe on any thread.
#include "coreimage/Pixels.h"

#include <QImage>
#include <QRectF>

#include <limits>
#include <memory>
#include <vector>

namespace fx {

class Image;
struct Recipe;

// Reads any pixel of a whole input: a picture's 8-bit pixels decoded on reading, or a buffer.
// Transparent outside its rectangle. Warp kernels read their input through it.
class Sampler {
 public:
  explicit Sampler(const Buffer& buffer) : buffer_(&buffer), rect_(buffer.Rect()) {}
  // picture in ARGB32_Premultiplied, its lowest row at engine y 0.
  explicit Sampler(const QImage& picture);

  Pixel At(int x, int y) const {
    if (!rect_.contains(x, y)) return {};
    if (buffer_) return buffer_->At(x, y);
    return FromArgb32(reinterpret_cast<const QRgb*>(bits_ + (height_ - 1 - y) * bytesPerLine_)[x]);
  }
  // Bilinear between the four pixel centres around p (centres at x + 0.5, y + 0.5).
  Pixel Bilinear(double x, double y) const;

 private:
  const Buffer* buffer_ = nullptr;
  const uchar* bits_ = nullptr;
  qsizetype bytesPerLine_ = 0;
  int height_ = 0;
  QRect rect_;
};

// The inputs handed to Node::Compute: for each input either its pixels over the region asked
// for by InputRegion (tiles[i]), or, for a node that samples its inputs whole, a sampler over
// everything it may reach (whole[i]).
struct Inputs {
  std::vector<Buffer> tiles;
  std::vector<Sampler> whole;
};

class Node {
 public:
  Node(const QRectF& extent, std::vector<Image> inputs);
  virtual ~Node();

  const QRectF& Extent() const { return extent_; }
  const std::vector<Image>& InputImages() const { return inputs_; }

  // The region of input i that Compute needs for the output pixels out. The default is out
  // (a point kernel).
  virtual QRect InputRegion(size_t input, const QRect& out) const;
  // Whether Compute reads its inputs through samplers over the whole region any output pixel
  // may reach (a warp whose reach has no cheap bound per tile) instead of per-tile buffers.
  virtual bool SamplesWhole() const { return false; }
  // The pixels of out (inside the extent) from the inputs. A point kernel may work in place in
  // inputs.tiles[0] and return it.
  virtual Buffer Compute(const QRect& out, Inputs inputs) const = 0;

  // Nodes whose pixels are held, not computed (a picture, a buffer): a sampler over them.
  virtual const Sampler* Held() const { return nullptr; }

 private:
  QRectF extent_;
  std::vector<Image> inputs_;
};

class Image {
 public:
  Image() = default;
  explicit Image(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

  // A snapshot of the picture (converted to ARGB32_Premultiplied when it is not), extent
  // (0, 0, width, height). A null picture gives a null image.
  static Image FromPicture(const QImage& picture);
  // Pixels held in a float buffer, extent its rectangle.
  static Image FromBuffer(Buffer buffer);

  bool IsNull() const { return !node_; }
  // The extent; an empty rectangle for a null image.
  QRectF extent() const;
  bool IsInfinite() const;
  const std::shared_ptr<const Node>& node() const { return node_; }
  bool SameNode(const Image& other) const { return node_ == other.node_; }

  // How a filter made this image (its filter and parameters), kept so that a scaled render can
  // make it again with scaled lengths; null for pictures and internal nodes.
  const std::shared_ptr<const Recipe>& recipe() const { return recipe_; }
  Image WithRecipe(std::shared_ptr<const Recipe> recipe) const;

  // The picture behind a picture image (null otherwise).
  QImage Picture() const;

 private:
  std::shared_ptr<const Node> node_;
  std::shared_ptr<const Recipe> recipe_;
};

// An infinite extent, as filters whose pattern covers the plane give.
QRectF InfiniteExtent();
// The pixel grid rectangle covering an extent, capped to what a QRect holds.
QRect PixelRect(const QRectF& extent);

}  // namespace fx
