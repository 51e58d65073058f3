/*
 * Brings a picture's pixels into sRGB for showing, leaving the caller's picture untouched. One
 * test, a valid space other than sRGB, governs both the conversion and the choice of a deep format
 * for the copy drawn before it; the only shared state is an atomic hook that sees each conversion.
 */
#include "osbridge/DisplayColours.h"

#include <atomic>

namespace DisplayColours {

namespace {
std::atomic<ConversionWatch> watch{nullptr};
}  // namespace

void SetConversionWatch(ConversionWatch seen) { watch.store(seen); }

QColorSpace FromIcc(const QByteArray& profile) {
  if (profile.isEmpty()) return {};
  return QColorSpace::fromIccProfile(profile);
}

bool NeedsConversion(const QColorSpace& space) {
  return space.isValid() && space != QColorSpace(QColorSpace::SRgb);
}

// A 16-bit grey picture has a depth of only 16, so it is named apart from the formats of 64 bits
// and more.
QImage::Format CopyFormat(const QImage& picture, const QColorSpace& space) {
  const bool deep = picture.depth() >= 64 || picture.format() == QImage::Format_Grayscale16;
  return deep && NeedsConversion(space.isValid() ? space : picture.colorSpace()) ? QImage::Format_RGBA64_Premultiplied
                                                                                 : QImage::Format_ARGB32_Premultiplied;
}

QImage ToShown(const QImage& picture, const QColorSpace& space) {
  const QColorSpace from = space.isValid() ? space : picture.colorSpace();
  if (picture.isNull() || !NeedsConversion(from)) return picture;
  QImage shown = picture;
  // The transform works on 32-bit and 64-bit colour; grey and indexed pictures become colour.
  switch (shown.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
      break;
    default:
      shown.convertTo(shown.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  }
  // Loaded once, so a hook cleared on another thread between test and call cannot become a null
  // call.
  if (const ConversionWatch seen = watch.load()) seen(qint64(shown.width()) * shown.height());
  // Only relabels the pixels; convertToColorSpace then computes from this label.
  if (shown.colorSpace() != from) shown.setColorSpace(from);
  shown.convertToColorSpace(QColorSpace::SRgb);
  return shown;
}

}  // namespace DisplayColours
