#pragma once
// An image held for drawing or writing: a value that shares its pixels with every copy.
// The null image is nil.
#include <QImage>
#include <cstdint>

namespace OSLib {

class CGImageRef {
 public:
  CGImageRef() = default;
  explicit CGImageRef(QImage image) : image_(std::move(image)) {}

  const QImage& GetPointer() const { return image_; }
  bool IsNil() const { return image_.isNull(); }
  int64_t GetWidth() const { return image_.width(); }
  int64_t GetHeight() const { return image_.height(); }
  int64_t GetBitsPerPixel() const { return image_.depth(); }

 private:
  QImage image_;
};

}  // namespace OSLib
