/*
 * Turns writer codes into Qt format names and uses them on two separate ways out. SaveTo encodes
 * straight into a device, while Save sets up an exporter with the format and quality and leaves
 * the file to PictureWrite. Both reject an unknown code before anything is encoded.
 */
#include "export/PictureCodec.h"

#include "export/OrvelGraphicsExporter.h"

#include "core/Exceptions.h"
#include "osbridge/CGImageDestination.h"
#include "osbridge/OSLib.h"
#include "viewer/PictureWrite.h"

#include <QBuffer>

namespace PictureCodec {
QByteArray QtFormat(int64_t code) {
  switch (code) {
    case kPng: return "png";
    case kJpeg: return "jpeg";
    case kTiff: return "tiff";
    case kBmp: return "bmp";
    case kGif: return "gif";
    default: return {};
  }
}

void SaveTo(const QImage& picture, QIODevice& device, int64_t code, int64_t quality, const PictureForm& form) {
  // The value -1 passes as the writer's default; -2 or 101 throws before the device is touched.
  if (quality != -1 && (quality < 0 || quality > 100))
    throw IOException(QStringLiteral("The compression value is out of range, valid values are 0-100"));
  const QByteArray format = QtFormat(code);
  if (format.isEmpty()) throw IOException(QStringLiteral("Unknown picture format code %1").arg(code));
  QString whyNot;
  if (!OSLib::CGImageDestination::Encode(picture, format, static_cast<int>(quality), device, &whyNot, -1, form))
    throw IOException(whyNot);
}

void Save(const QImage& picture, const std::filesystem::path& file, int64_t code, int64_t quality) {
  const QByteArray format = QtFormat(code);
  if (format.isEmpty()) throw IOException(QStringLiteral("Unknown picture format code %1").arg(code));
  OrvelGraphicsExporter exporter(QString::fromLatin1(format));
  exporter.Quality = quality;
  // Failure comes back as an outcome, not an exception, so its reason is rethrown here for callers
  // that expect IOException.
  const TaskOutcome outcome = PictureWrite::Save(exporter, file, picture);
  if (!outcome.IsDone()) throw IOException(outcome.reason);
}

QImage Open(const std::filesystem::path& file) {
  // An empty path is a caller's error and throws, unlike an unreadable file, which gives a null
  // picture.
  if (file.empty()) throw NilObjectException(QStringLiteral("Picture.Open: nil file"));
  return OSLib::OpenAsPictureByFramework(file);
}

}  // namespace PictureCodec
