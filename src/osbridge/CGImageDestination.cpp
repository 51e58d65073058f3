#include "osbridge/CGImageDestination.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/TextFileIO.h"

#include <QBuffer>
#include <QImageWriter>

namespace OSLib {
namespace {

QByteArray FormatForType(const QString& uti) {
  if (uti == QLatin1String("public.jpeg")) return "jpeg";
  if (uti == QLatin1String("public.png")) return "png";
  if (uti == QLatin1String("public.tiff")) return "tiff";
  if (uti == QLatin1String("com.microsoft.bmp")) return "bmp";
  return {};
}

}  // namespace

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

void CGImageDestination::CGImageDestinationAddImage(const CGImageRef& image) { image_ = image; }

bool CGImageDestination::Encode(const QImage& image, const QByteArray& format, int quality, QIODevice& device,
                                QString* whyNot) {
  QImageWriter writer(&device, format);
  if (format == "jpeg") writer.setQuality(quality < 0 ? kJpegQuality : quality);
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
  if (!Encode(image_.GetPointer(), format_, quality_, buffer, &whyNotEncoded)) return fail(whyNotEncoded);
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
