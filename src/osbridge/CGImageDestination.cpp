#include "osbridge/CGImageDestination.h"

#include "core/ErrMng.h"
#include "core/MPicMng.h"
#include "core/TextFileIO.h"
#include "osbridge/DisplayColours.h"
#include "osbridge/PngEncoder.h"
#include "osbridge/TiffEncoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>

#include <tiffio.h>

namespace OSLib {
namespace {

struct TypeFormat {
  const char* uti;
  const char* format;  // Qt's writer
};

constexpr TypeFormat kTypeFormats[] = {
    {"public.jpeg", "jpeg"},
    {"public.png", "png"},
    {"public.tiff", "tiff"},
    {"com.microsoft.bmp", "bmp"},
};

// key for a log line: control characters as \xNN.
QString Shown(const QString& key) {
  QString shown;
  for (const QChar c : key)
    shown += c.unicode() < 32 || c.unicode() == 127 ? QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'))
                                                    : QString(c);
  return shown;
}

// What a writer reads of a picture beside its pixels, from one picture to another of its size.
void TakeFacts(const QImage& from, QImage& to) {
  to.setDotsPerMeterX(from.dotsPerMeterX());
  to.setDotsPerMeterY(from.dotsPerMeterY());
  to.setDevicePixelRatio(from.devicePixelRatio());
  to.setColorSpace(from.colorSpace());
  for (const QString& key : from.textKeys()) to.setText(key, from.text(key));
}

}  // namespace

QStringList CGImageDestination::WritableTypes() {
  const QList<QByteArray> writers = QImageWriter::supportedImageFormats();
  QStringList types;
  for (const TypeFormat& type : kTypeFormats)
    if (writers.contains(type.format)) types << QString::fromLatin1(type.uti);
  return types;
}

QByteArray CGImageDestination::FormatForType(const QString& uti) {
  for (const TypeFormat& type : kTypeFormats)
    // The TIFF writer is a plug-in; without it the type cannot be written.
    if (uti == QLatin1String(type.uti))
      return QImageWriter::supportedImageFormats().contains(type.format) ? QByteArray(type.format) : QByteArray();
  return {};
}

QImage CGImageDestination::WithoutUnusedAlpha(const QImage& picture) {
  // Premultiplied or not, an opaque pixel holds the same colour bytes as its RGB32 (RGBX64) twin.
  QImage::Format without = QImage::Format_Invalid;
  switch (picture.format()) {
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_ARGB32: without = QImage::Format_RGB32; break;
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBA64: without = QImage::Format_RGBX64; break;
    default: return picture;
  }
  if (!MPicMng::IsOpaque(picture)) return picture;
  // A second look at the same bytes: reinterpreting a shared picture would copy every pixel
  // first. The view holds a reference to picture until it goes.
  auto* held = new QImage(picture);
  QImage opaque(held->constBits(), held->width(), held->height(), held->bytesPerLine(), without,
                [](void* info) { delete static_cast<QImage*>(info); }, held);
  TakeFacts(picture, opaque);
  return opaque;
}

QImage CGImageDestination::ForFormat(const QImage& picture, const QByteArray& format) {
  // No profile goes with a BMP: its pixels would be read as sRGB, so they are made sRGB (as shown).
  const QImage written = format == "bmp" ? DisplayColours::ToShown(WithoutUnusedAlpha(picture))
                                         : WithoutUnusedAlpha(picture);
  if (!written.hasAlphaChannel() || (format != "jpeg" && format != "bmp")) return written;
  // Their writers would drop the alpha and show what lies under it (black where premultiplied).
  QImage flat(written.size(), QImage::Format_RGB32);
  TakeFacts(written, flat);
  flat.fill(Qt::white);
  QPainter painter(&flat);
  painter.drawImage(0, 0, written);
  return flat;
}

bool CGImageDestination::Encode(const QImage& image, const QByteArray& format, int quality, QIODevice& device,
                                QString* whyNot, int compression, const PictureForm& form) {
  QImage written = ForFormat(image, format);
  if (format == "png" || format == "tiff") {
    // Grey stays grey and a palette a palette where the pixels still fit.
    QImage shaped = form.Shaped(written);
    if (shaped.cacheKey() != written.cacheKey()) {
      TakeFacts(written, shaped);
      written = shaped;
    }
  }
  if (format == "png") {
    QStringList leftOut;
    const bool encoded = PngEncoder::Encode(written, device, whyNot, &leftOut, form);
    if (!encoded && whyNot) *whyNot = TextFileIO::ErrorText(*whyNot);
    for (const QString& key : leftOut)
      ErrMng::LogError(QStringLiteral("CGImageDestination"),
                       QStringLiteral("Text left out of the PNG: its key \"") + Shown(key) + QStringLiteral("\" cannot be written"));
    return encoded;
  }
  if (format == "jpeg") {
    // Qt's writer cannot keep a source's chroma sampling.
    const int chosen = quality >= 0 ? quality : form.jpeg.quality > 0 ? form.jpeg.quality : kJpegQuality;
    return JpegEncoder::Encode(written, device, chosen, form.jpeg, whyNot);
  }
  if (format == "tiff") {
    // Settings that choose win; else the compression of the file replaced, else the default.
    const int chosen = compression == 0   ? COMPRESSION_NONE
                       : compression == 1 ? COMPRESSION_LZW
                       : form.tiff && form.tiff->compression != 0 ? form.tiff->compression
                                                                   : TiffEncoder::DefaultCompression();
    return TiffEncoder::Encode(written, device, chosen, whyNot, form.tiff);
  }
  QImageWriter writer(&device, format);
  if (writer.write(written)) return true;
  if (whyNot) *whyNot = writer.errorString();
  return false;
}

}  // namespace OSLib
