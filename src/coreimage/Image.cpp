/*
 * Wraps source pixels, from a picture or a float buffer, in graph nodes without inputs, and gives
 * images their handles. Such a node serves its stored pixels in two ways: Compute copies out a
 * rectangle, while Held lends a sampler that reads the same memory in place. The extent helpers
 * bound and round rectangles for the pixel grid.
 */
#include "coreimage/Image.h"

#include <cmath>

namespace fx {

namespace {

// A rectangle of a QRect's range that still leaves room for margins around it.
constexpr double kFar = 1 << 28;

class PictureNode : public Node {
 public:
  explicit PictureNode(QImage picture)
      : Node(QRectF(0, 0, picture.width(), picture.height()), {}), picture_(std::move(picture)), sampler_(picture_) {}

  Buffer Compute(const QRect& out, Inputs) const override {
    Buffer result(out);
    const int height = picture_.height();
    for (int y = out.y(); y <= out.bottom(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(picture_.constScanLine(height - 1 - y));
      FromArgb32(line + out.x(), result.Row(y) + out.x(), out.width());
    }
    return result;
  }
  const Sampler* Held() const override { return &sampler_; }
  const QImage& Picture() const { return picture_; }

 private:
  QImage picture_;
  // Points into picture_'s pixels, so it must stay declared after picture_.
  Sampler sampler_;
};

class BufferNode : public Node {
 public:
  explicit BufferNode(Buffer buffer)
      : Node(QRectF(buffer.Rect()), {}), buffer_(std::move(buffer)), sampler_(buffer_) {}

  Buffer Compute(const QRect& out, Inputs) const override { return buffer_.Region(out); }
  const Sampler* Held() const override { return &sampler_; }

 private:
  Buffer buffer_;
  Sampler sampler_;
};

}  // namespace

Sampler::Sampler(const QImage& picture)
    : bits_(picture.constBits()), bytesPerLine_(picture.bytesPerLine()), height_(picture.height()),
      rect_(0, 0, picture.width(), picture.height()) {}

Pixel Sampler::Bilinear(double x, double y) const {
  // Centres sit at .5: x 2.25 gives 1.75, so pixel 1 weighs 0.25 and pixel 2 weighs 0.75. Taps
  // outside the rectangle read transparent, which fades the borders.
  const double fx = x - 0.5, fy = y - 0.5;
  const double x0 = std::floor(fx), y0 = std::floor(fy);
  const float tx = float(fx - x0), ty = float(fy - y0);
  const int ix = int(x0), iy = int(y0);
  const Pixel p00 = At(ix, iy), p10 = At(ix + 1, iy), p01 = At(ix, iy + 1), p11 = At(ix + 1, iy + 1);
  const float w00 = (1 - tx) * (1 - ty), w10 = tx * (1 - ty), w01 = (1 - tx) * ty, w11 = tx * ty;
  return {p00.r * w00 + p10.r * w10 + p01.r * w01 + p11.r * w11, p00.g * w00 + p10.g * w10 + p01.g * w01 + p11.g * w11,
          p00.b * w00 + p10.b * w10 + p01.b * w01 + p11.b * w11, p00.a * w00 + p10.a * w10 + p01.a * w01 + p11.a * w11};
}

Node::Node(const QRectF& extent, std::vector<Image> inputs) : extent_(extent), inputs_(std::move(inputs)) {}
// Defined here because destroying inputs_ needs Image complete, and the header defines Image only
// after Node.
Node::~Node() = default;

QRect Node::InputRegion(size_t, const QRect& out) const { return out; }

Image Image::FromPicture(const QImage& picture) {
  if (picture.isNull()) return {};
  QImage snapshot = picture.format() == QImage::Format_ARGB32_Premultiplied
                        ? picture
                        : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return Image(std::make_shared<PictureNode>(std::move(snapshot)));
}

Image Image::FromBuffer(Buffer buffer) { return Image(std::make_shared<BufferNode>(std::move(buffer))); }

QRectF Image::extent() const { return node_ ? node_->Extent() : QRectF(); }

bool Image::IsInfinite() const {
  const QRectF e = extent();
  // The limit is half of InfiniteExtent's width, so an infinite extent cut in half still counts.
  return e.width() >= kFar || e.height() >= kFar;
}

Image Image::WithRecipe(std::shared_ptr<const Recipe> recipe) const {
  // A new handle on the same node: SameNode still holds, and this image keeps its own recipe.
  Image image(node_);
  image.recipe_ = std::move(recipe);
  return image;
}

QImage Image::Picture() const {
  const auto* picture = dynamic_cast<const PictureNode*>(node_.get());
  return picture ? picture->Picture() : QImage();
}

QRectF InfiniteExtent() { return QRectF(-kFar, -kFar, 2 * kFar, 2 * kFar); }

QRect PixelRect(const QRectF& extent) {
  if (extent.isEmpty()) return {};
  // Capping comes first to keep the int conversions in range; rounding outward then covers partial
  // pixels, so 0.2 to 2.7 becomes 0 to 3.
  const QRectF capped = extent & InfiniteExtent();
  const int x0 = int(std::floor(capped.left())), y0 = int(std::floor(capped.top()));
  const int x1 = int(std::ceil(capped.right())), y1 = int(std::ceil(capped.bottom()));
  return QRect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace fx
