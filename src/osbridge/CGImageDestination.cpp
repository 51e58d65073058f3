#include "osbridge/CGImageDestination.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"

#include <QImageWriter>
#include <QSaveFile>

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
  return std::make_shared<CGImageDestination>(url.toLocalFile(), format);
}

void CGImageDestination::CGImageDestinationAddImage(const CGImageRef& image) { image_ = image; }

bool CGImageDestination::CGImageDestinationFinalize() {
  const auto fail = [this](const QString& why) {
    ErrMng::LogError(QStringLiteral("CGImageDestination"), QStringLiteral("Cannot write ") + path_ + " -- " + why);
    return false;
  };
  if (image_.IsNil()) return fail(QStringLiteral("no image"));
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
  QImageWriter writer(&file, format_);
  if (!writer.write(image_.GetPointer())) {
    file.cancelWriting();
    return fail(writer.errorString());
  }
  if (!file.commit()) return fail(file.errorString());
  return true;
}

}  // namespace OSLib
