#include "osbridge/OSLib.h"

#include "core/ErrMng.h"
#include "core/MPicMng.h"
#include "osbridge/FileFacts.h"
#include "osbridge/ImageMetadata.h"
#include "osbridge/JpegDecoder.h"
#include "osbridge/MDItem.h"
#include "osbridge/PictureFile.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <algorithm>

namespace fs = std::filesystem;

namespace OSLib {
namespace {

// Decoding cap, in megabytes, of the general decoder; the declared size is checked against
// the same limit before any decoding starts.
constexpr int kAllocationLimitMB = 1024;

QString DisplayPath(const fs::path& item) { return QFile::decodeName(item.c_str()); }

bool IsReadableItem(const fs::path& item) {
  return !item.empty() && FileFacts::Exists(item) && !FileFacts::IsDirectory(item);
}

bool TooLarge(const QSize& size) {
  return int64_t{4} * size.width() * size.height() > MPicMng::kMaxPictureBytes;
}

// The stored image turned upright by the EXIF orientation (2-8), into a new picture: each
// upright pixel (x, y) takes the stored pixel (x0 + xx·x + xy·y, y0 + yx·x + yy·y).
// Walked in tiles so that the turned orientations read and write memory in short runs.
QImage Upright(const QImage& stored, int64_t orientation) {
  const int w = stored.width();
  const int h = stored.height();
  struct Map {
    int x0, xx, xy, y0, yx, yy;
  };
  Map m{};
  switch (orientation) {
    case 2: m = {w - 1, -1, 0, 0, 0, 1}; break;
    case 3: m = {w - 1, -1, 0, h - 1, 0, -1}; break;
    case 4: m = {0, 1, 0, h - 1, 0, -1}; break;
    case 5: m = {0, 0, 1, 0, 1, 0}; break;
    case 6: m = {0, 0, 1, h - 1, -1, 0}; break;
    case 7: m = {w - 1, 0, -1, h - 1, -1, 0}; break;
    case 8: m = {w - 1, 0, -1, 0, 1, 0}; break;
    default: return stored;
  }
  const bool swaps = orientation >= 5;
  QImage upright = MPicMng::NewMPicture(swaps ? h : w, swaps ? w : h, 32, 1, 1);
  upright.setDotsPerMeterX(stored.dotsPerMeterX());
  upright.setDotsPerMeterY(stored.dotsPerMeterY());
  const auto* source = reinterpret_cast<const quint32*>(stored.constBits());
  const qsizetype sourceStride = stored.bytesPerLine() / 4;
  const qsizetype step = m.xx + m.yx * sourceStride;  // one upright pixel to the right
  constexpr int kTile = 64;
  for (int ty = 0; ty < upright.height(); ty += kTile) {
    const int yEnd = std::min(ty + kTile, upright.height());
    for (int tx = 0; tx < upright.width(); tx += kTile) {
      const int xEnd = std::min(tx + kTile, upright.width());
      for (int y = ty; y < yEnd; ++y) {
        auto* out = reinterpret_cast<quint32*>(upright.scanLine(y));
        const quint32* in = source + (m.y0 + m.yx * tx + m.yy * y) * sourceStride + (m.x0 + m.xx * tx + m.xy * y);
        for (int x = tx; x < xEnd; ++x, in += step) out[x] = *in;
      }
    }
  }
  return upright;
}

// JPEG straight into the picture; nothing when the file needs the general decoder.
std::optional<QImage> DecodeJpeg(const fs::path& item) {
  JpegDecoder decoder(item);
  const JpegDecoder::Status header = decoder.ReadHeader();
  if (header == JpegDecoder::Status::NotHandled) return std::nullopt;
  if (header == JpegDecoder::Status::Failed) return QImage();
  QImage picture = MPicMng::NewMPicture(decoder.Size().width(), decoder.Size().height(), 32, 1, 1);
  if (decoder.ReadInto(picture) != JpegDecoder::Status::Ok) return QImage();
  return picture;
}

QImage DecodeGeneral(QImageReader& reader) {
  const QImage decoded = reader.read();
  if (decoded.isNull()) return {};
  QImage picture = MPicMng::NewMPicture(decoded.width(), decoded.height(), 32, 1, 1);
  QPainter painter(&picture);
  painter.drawImage(0, 0, decoded);
  return picture;
}

int BitsPerSample(QImage::Format format) {
  switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      return 1;
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
      return 16;
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
      return 32;
    default:
      return 8;
  }
}

bool IsGray(QImage::Format format) {
  return format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16 ||
         format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
}

Variant Group(const std::shared_ptr<Dictionary>& group, bool nested) {
  if (nested) return Variant(group);
  return Variant(QStringLiteral("(Dictionary)"));
}

}  // namespace

QImage OpenAsPictureByCoreGraphics(const fs::path& item) {
  if (!IsReadableItem(item)) return {};
  PictureFile file(item);
  if (!file.IsOpen()) return {};
  QImageReader& reader = file.Reader();
  reader.setAutoTransform(false);
  reader.setAllocationLimit(kAllocationLimitMB);
  if (!reader.canRead()) return {};
  const QSize declared = reader.size();
  if (declared.isValid() && TooLarge(declared)) {
    ErrMng::LogError(QStringLiteral("OSLib"), QStringLiteral("Picture is too large to open: %1x%2 %3")
                                                  .arg(declared.width())
                                                  .arg(declared.height())
                                                  .arg(DisplayPath(item)));
    return {};
  }

  QImage picture;
  std::optional<QImage> jpeg;
  if (reader.format() == "jpeg") jpeg = DecodeJpeg(item);
  picture = jpeg ? *jpeg : DecodeGeneral(reader);
  if (picture.isNull()) return {};

  const int64_t orientation = ImageMetadata::Orientation(item);
  return Upright(picture, orientation);
}

std::shared_ptr<Dictionary> GetImageSourceCopyProperties(const fs::path& item, bool nested) {
  if (!IsReadableItem(item)) return nullptr;
  PictureFile file(item);
  if (!file.IsOpen()) return nullptr;
  QImageReader& reader = file.Reader();
  reader.setAutoTransform(false);
  if (!reader.canRead()) return nullptr;
  const QSize size = reader.size();
  if (!size.isValid()) return nullptr;
  const QImage::Format format = reader.imageFormat();
  const auto metadata = ImageMetadata::Read(item);

  auto result = Dictionary::Create();
  result->SetValue("PixelWidth", int64_t{size.width()});
  result->SetValue("PixelHeight", int64_t{size.height()});
  result->SetValue("Depth", int64_t{BitsPerSample(format)});
  result->SetValue("ColorModel", IsGray(format) ? "Gray" : "RGB");
  result->SetValue("HasAlpha", format != QImage::Format_Invalid && QImage::toPixelFormat(format).alphaUsage() ==
                                                                        QPixelFormat::UsesAlpha);
  // Without a stated resolution a picture is taken at the screen's 72 dots per inch.
  result->SetValue("DPIWidth", metadata && metadata->dpiX ? *metadata->dpiX : 72.0);
  result->SetValue("DPIHeight", metadata && metadata->dpiY ? *metadata->dpiY : 72.0);
  if (!metadata) return result;
  if (metadata->orientation) result->SetValue("Orientation", *metadata->orientation);
  if (metadata->tiff) result->SetValue("{TIFF}", Group(metadata->tiff, nested));
  if (metadata->exif) result->SetValue("{Exif}", Group(metadata->exif, nested));
  if (metadata->gps) result->SetValue("{GPS}", Group(metadata->gps, nested));
  if (metadata->iptc) result->SetValue("{IPTC}", Group(metadata->iptc, nested));
  return result;
}

std::shared_ptr<Dictionary> GetFileMetaDataProps(const fs::path& item, const QStringList& keys, bool displayNames) {
  if (item.empty() || !FileFacts::Exists(item)) return Dictionary::Create();
  return MDItem(item).RbGetAllAttributes(keys, displayNames);
}

QImage OpenAsPictureByQuickLook(const fs::path& item) {
  try {
    const auto properties = GetImageSourceCopyProperties(item, false);
    if (!properties || !properties->HasKey("PixelWidth") || !properties->HasKey("PixelHeight")) return {};
    return OpenAsPictureByCoreGraphics(item);
  } catch (...) {
    return {};
  }
}

}  // namespace OSLib
