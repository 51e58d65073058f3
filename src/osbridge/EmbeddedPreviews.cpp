#include "osbridge/EmbeddedPreviews.h"

#include "osbridge/Exiv2Support.h"

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <exception>

struct EmbeddedPreviews::State {
  std::unique_ptr<Exiv2::Image> image;
  Exiv2::PreviewPropertiesList previews;
};

EmbeddedPreviews::EmbeddedPreviews(const std::filesystem::path& file) : state_(std::make_unique<State>()) {
  Exiv2Support::Initialize();
  try {
    state_->image.reset(Exiv2::ImageFactory::open(file.string()).release());
    if (!state_->image) return;
    Exiv2Support::ReadMetadata(*state_->image);
    orientation_ = static_cast<int>(Exiv2Support::Orientation(state_->image->exifData()));
    state_->previews = Exiv2::PreviewManager(*state_->image).getPreviewProperties();
  } catch (const std::exception&) {
    // Exiv2::AnyError and the other ways damaged files make the library fail (bad_alloc on
    // absurd counts): the picture is then decoded as if it had no metadata.
    state_->previews.clear();
  }
}

EmbeddedPreviews::~EmbeddedPreviews() = default;

QByteArray EmbeddedPreviews::JpegCovering(const QSize& box, const QSize& pictureSize) const {
  if (!state_->image || pictureSize.isEmpty()) return {};
  const double pictureShape = double(pictureSize.width()) / pictureSize.height();
  // The list is sorted by area, smallest first.
  for (const Exiv2::PreviewProperties& preview : state_->previews) {
    if (preview.mimeType_ != "image/jpeg" || preview.width_ == 0 || preview.height_ == 0) continue;
    if (int64_t(preview.width_) < box.width() || int64_t(preview.height_) < box.height()) continue;
    const double shape = double(preview.width_) / preview.height_;
    if (std::abs(shape - pictureShape) > 0.01 * pictureShape) continue;
    try {
      const Exiv2::PreviewImage image = Exiv2::PreviewManager(*state_->image).getPreviewImage(preview);
      if (image.size() == 0) continue;
      return QByteArray(reinterpret_cast<const char*>(image.pData()), static_cast<qsizetype>(image.size()));
    } catch (const std::exception&) {
      // A damaged preview: the next one, or the full decode, stands in for it.
      continue;
    }
  }
  return {};
}
