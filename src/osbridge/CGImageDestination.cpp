#include "osbridge/CGImageDestination.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/TextFileIO.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>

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

QByteArray FormatForType(const QString& uti) {
  for (const TypeFormat& type : kTypeFormats)
    if (uti == QLatin1String(type.uti)) return type.format;
  return {};
}

}  // namespace

QStringList CGImageDestination::WritableTypes() {
  const QList<QByteArray> writers = QImageWriter::supportedImageFormats();
  QStringList types;
  for (const TypeFormat& type : kTypeFormats)
    if (writers.contains(type.format)) types << QString::fromLatin1(type.uti);
  return types;
}

std::shared_ptr<CGImageDestination> CGImageDestination::CGImageDestinationCreateWithURL(const QUrl& url,
                                                                                       const QString& uti) {
  if (url.isEmpty()) throw NilObjectException(QStringLiteral("CGImageDestinationCreateWithURL: nil url"));
  const QByteArray format = FormatForType(uti);
  if (format.isEmpty() || !url.isLocalFile()) return nullptr;
  // The TIFF writer is a plug-in; without it the type cannot be written.
  if (!QImageWriter::supportedImageFormats().contains(format)) return nullptr;
  // toLocalFile would decode the path as UTF-8 and lose bytes that are not.
  const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  return std::make_shared<CGImageDestination>(std::filesystem::path(path.toStdString()), format);
}

void CGImageDestination::CGImageDestinationAddImage(const CGImageRef& image,
                                                    const std::shared_ptr<Dictionary>& properties) {
  image_ = image;
  propertyQuality_.reset();
  compression_ = -1;
  if (!properties) return;
  const Variant quality = properties->Lookup(QStringLiteral("Quality"), Variant());
  if (quality.IsNumber()) propertyQuality_ = static_cast<int>(std::clamp<int64_t>(quality.ToInt64(), 0, 100));
  const Variant compression = properties->Lookup(QStringLiteral("Compression"), Variant());
  if (compression.IsNumber()) compression_ = compression.ToInt64() == 1 ? 1 : 0;
}

bool CGImageDestination::Encode(const QImage& image, const QByteArray& format, int quality, QIODevice& device,
                                QString* whyNot, int compression) {
  QImageWriter writer(&device, format);
  if (format == "jpeg") writer.setQuality(quality < 0 ? kJpegQuality : quality);
  if (format == "tiff" && compression >= 0) writer.setCompression(compression);
  if (writer.write(image)) return true;
  if (whyNot) *whyNot = writer.errorString();
  return false;
}

bool CGImageDestination::CGImageDestinationFinalize() {
  const auto fail = [this](const QString& why) {
    ErrMng::LogError(QStringLiteral("CGImageDestination"),
                     QStringLiteral("Cannot write ") + TextFileIO::PathText(path_) + " -- " + why);
    failure_ = why;
    return false;
  };
  failure_.clear();
  if (image_.IsNil()) return fail(QStringLiteral("no image"));
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  QString whyNotEncoded;
  if (!Encode(image_.GetPointer(), format_, propertyQuality_.value_or(quality_), buffer, &whyNotEncoded, compression_))
    return fail(whyNotEncoded);
  try {
    QString whyNot;
    if (!TextFileIO::WriteAtomic(path_, encoded, &whyNot)) return fail(whyNot);
  } catch (const RuntimeException& e) {
    // A write that failed half-way: the system's reason rather than the whole log text.
    return fail(e.ErrorNumber() != 0 ? TextFileIO::ErrnoText(e.ErrorNumber()) : e.Message());
  } catch (const std::exception& e) {
    return fail(Exceptions::Message(e));
  }
  return true;
}

}  // namespace OSLib
