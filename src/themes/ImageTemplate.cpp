/*
 * Loads a frame made of three pictures and sets other pictures into it at any square size. The
 * constructor reads the document and its pictures once; after that only the cache of scaled frame
 * pictures changes, guarded by its mutex. A render checks the size, gets the scaled frame from
 * ScaledFor, lets ContentSquare place the picture, then puts the two layers together. CreateImg
 * does this on a new square, DrawImgInto copies that square into a target, and PlotImgInto paints
 * the layers straight onto a painter.
 */
#include "themes/ImageTemplate.h"

#include "core/MPicMng.h"
#include "core/Numbers.h"
#include "core/PlanePrefs.h"
#include "osbridge/BasicFileInfo.h"
#include "themes/StyleVal.h"
#include "themes/ThemeFiles.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t kMaxTemplateCompVersion = 101;
// Cell sizes in use at one time: a few per window and printer.
constexpr std::size_t kCachedSizes = 4;

QImage NewSquare(int64_t size) { return MPicMng::NewMPicture(size, size, 32, 1, 1); }

// The size as an int; a size the allocator refuses throws its exception.
int CheckedSize(int64_t size) {
  constexpr int64_t kLargest = 16384;  // 16384 x 16384 x 4 bytes is the allocator's limit
  // Called for its exception alone, before the cast below could cut a huge int64 down to a
  // plausible int.
  if (size < 1 || size > kLargest) NewSquare(size);
  return static_cast<int>(size);
}

// Limits a position to 2^28 either way, so the cast cannot wrap and adding a side of up to 16384
// still fits an int.
int Coordinate(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(int64_t{1} << 28), int64_t{1} << 28)); }

}  // namespace

// One cache entry. ScaledFor fills it before sharing it as const, so threads can read it together,
// and a caller's pointer keeps it alive after the cache has dropped it.
struct ImageTemplate::Scaled {
  QImage frameRgb;
  QImage frameAlpha;
  QImage pictureAlpha;
  QImage frameSquare;  // frameRgb with frameAlpha as its transparency
};

ImageTemplate::ImageTemplate(const std::filesystem::path& file) {
  if (!BasicFileInfo::IsFolderItemExist(file)) return;
  const PlanePrefs doc(file);
  if (doc.Name.compare(QLatin1String("Class:ImageTemplate"), Qt::CaseInsensitive) != 0 ||
      doc.CompVersion > kMaxTemplateCompVersion)
    return;

  const std::filesystem::path folder = file.parent_path();
  const auto open = [&](const char* key) {
    return ThemeFiles::OpenPicture(ThemeFiles::Child(folder, doc.GetPrefForKey(QLatin1String(key))));
  };
  frameMask_ = open("ImgFrameMask");
  frameRgb_ = open("ImgFrameRGB");
  pictureMask_ = open("ImgPictureMask");
  // With one of the three missing, inited_ stays false, though the getters still return those that
  // did load.
  if (frameMask_.isNull() || frameRgb_.isNull() || pictureMask_.isNull()) return;

  // At most 2, then cut toward zero: 5 is 2, 1.9 is 1, -0.5 is 0 and -1 stays -1.
  clopMethod_ = Numbers::ToInt64(std::min(StyleVal::Val(doc.GetPrefForKey(QStringLiteral("ClopMethod"))), 2.0));
  infoCreator_ = doc.GetPrefForKey(QStringLiteral("Info_Creator"));
  infoMessage_ = doc.GetPrefForKey(QStringLiteral("Info_Message"));
  infoUrl_ = doc.GetPrefForKey(QStringLiteral("Info_URL"));
  inited_ = true;
}

ImageTemplate::~ImageTemplate() = default;

std::shared_ptr<const ImageTemplate::Scaled> ImageTemplate::ScaledFor(int size) const {
  {
    std::lock_guard lock(cacheMutex_);
    const auto found = cache_.find(size);
    if (found != cache_.end()) return found->second;
  }
  // Made outside the lock: two threads may both make one, and either result serves.
  auto scaled = std::make_shared<Scaled>();
  scaled->frameRgb = ThemeFiles::ScaledSmooth(frameRgb_, size, size);
  scaled->frameAlpha = ThemeFiles::MaskToAlpha(ThemeFiles::ScaledSmooth(frameMask_, size, size));
  scaled->pictureAlpha = ThemeFiles::MaskToAlpha(ThemeFiles::ScaledSmooth(pictureMask_, size, size));
  scaled->frameSquare = NewSquare(size);
  {
    QPainter g(&scaled->frameSquare);
    g.drawImage(0, 0, scaled->frameRgb);
  }
  // The painter's block has ended by now: an image's pixels must not be changed while a painter is
  // open on it.
  ThemeFiles::SetAlpha(scaled->frameSquare, scaled->frameAlpha);

  std::lock_guard lock(cacheMutex_);
  // The map is ordered by size, so the smallest size goes, not the oldest: with 16, 32, 48 and 64
  // cached, adding 96 drops 16.
  if (cache_.size() >= kCachedSizes) cache_.erase(cache_.begin());
  cache_[size] = scaled;
  return scaled;
}

QImage ImageTemplate::ContentSquare(const QImage& picture, int size, const Scaled& scaled) const {
  QImage square = NewSquare(size);
  if (clopMethod_ < 0) return square;  // blank and opaque: it covers what lies beneath
  {
    QPainter g(&square);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    if (clopMethod_ == kStretch) {
      g.drawImage(QRectF(0, 0, size, size), picture);
    } else {
      const double w = picture.width(), h = picture.height();
      // The scale is held in single precision, the products in double, unrounded.
      const auto k = static_cast<float>(size / (clopMethod_ == kFit ? std::max(w, h) : std::min(w, h)));
      // For a 200 x 100 picture and size 100, kFit gives k = 0.5, so 100 x 50 at (0, 25); kFill
      // gives k = 1, so 200 x 100 at (-50, 0), with both sides cut off by the square.
      const double dw = w * k, dh = h * k;
      g.drawImage(QRectF(std::trunc((size - dw) * 0.5), std::trunc((size - dh) * 0.5), dw, dh), picture);
    }
  }
  // The mask applies to the whole square, so the blank bars beside a fitted picture show through
  // the window too.
  ThemeFiles::SetAlpha(square, scaled.pictureAlpha);
  return square;
}

QImage ImageTemplate::CreateImg(const QImage& picture, int64_t size) const {
  if (picture.isNull()) return {};
  // Checked before ScaledFor, so a refused size never reaches the cache.
  const int side = CheckedSize(size);
  QImage result = NewSquare(side);
  const auto scaled = ScaledFor(side);
  const QImage content = ContentSquare(picture, side, *scaled);
  {
    QPainter g(&result);
    g.drawImage(0, 0, scaled->frameRgb);
    g.drawImage(0, 0, content);
  }
  // Set last, so the frame mask cuts the picture as well as the frame.
  ThemeFiles::SetAlpha(result, scaled->frameAlpha);
  return result;
}

void ImageTemplate::DrawImgInto(const QImage& picture, QImage& target, int64_t x, int64_t y, int64_t size) const {
  if (picture.isNull() || target.isNull()) return;
  // Made before the painter opens, so an exception leaves the target as it was.
  const QImage framed = CreateImg(picture, size);
  QPainter g(&target);
  // Source mode copies transparency too; the default mode would let the old target show through
  // the frame's clear areas.
  g.setCompositionMode(QPainter::CompositionMode_Source);
  g.drawImage(Coordinate(x), Coordinate(y), framed);
}

void ImageTemplate::PlotImgInto(const QImage& picture, QPainter& g, int64_t x, int64_t y, int64_t size) const {
  if (picture.isNull()) return;
  const int side = CheckedSize(size);
  const auto scaled = ScaledFor(side);
  const QImage content = ContentSquare(picture, side, *scaled);
  const QPainter::CompositionMode mode = g.compositionMode();
  g.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // Here the frame mask applies to the frame alone; the content is limited only by the picture
  // mask, unlike in CreateImg.
  g.drawImage(Coordinate(x), Coordinate(y), scaled->frameSquare);
  g.drawImage(Coordinate(x), Coordinate(y), content);
  g.setCompositionMode(mode);
}
