/*
 * Encodes pictures by writer code and replaces files with the result. Save runs SaveTo into a
 * memory buffer and hands the finished bytes to the atomic write, so an encoding failure throws
 * before the target file is touched.
 */
#include "export/PictureFile.h"

#include "core/Exceptions.h"
#include "core/TextFileIO.h"
#include "osbridge/CGImageDestination.h"
#include "osbridge/OSLib.h"

#include <QBuffer>

namespace PictureFile {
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

void SaveTo(const QImage& picture, QIODevice& device, int64_t code, int64_t quality) {
  // The range is checked on the 64-bit value, before it is narrowed to int for the encoder.
  if (quality != -1 && (quality < 0 || quality > 100))
    throw IOException(QStringLiteral("The compression value is out of range, valid values are 0-100"));
  const QByteArray format = QtFormat(code);
  if (format.isEmpty()) throw IOException(QStringLiteral("Unknown picture format code %1").arg(code));
  QString whyNot;
  if (!OSLib::CGImageDestination::Encode(picture, format, static_cast<int>(quality), device, &whyNot))
    throw IOException(whyNot);
}

void Save(const QImage& picture, const std::filesystem::path& file, int64_t code, int64_t quality) {
  if (file.empty()) throw IOException(QStringLiteral("The folder item passed cannot be nil"));
  QByteArray encoded;
  QBuffer buffer(&encoded);
  // QBuffer writes directly into encoded, so the bytes are complete once SaveTo returns, without
  // closing the buffer.
  buffer.open(QIODevice::WriteOnly);
  SaveTo(picture, buffer, code, quality);
  QString whyNot;
  // An exception with error number 0 has no system reason to show and passes on unchanged; the
  // others become an IOException below, as does a plain false result.
  try {
    if (TextFileIO::WriteAtomic(file, encoded, &whyNot)) return;
  } catch (const RuntimeException& e) {
    // Failed half-way: the system's reason rather than the whole log text.
    if (e.ErrorNumber() == 0) throw;
    whyNot = TextFileIO::ErrnoText(e.ErrorNumber());
  }
  throw IOException(whyNot);
}

QImage Open(const std::filesystem::path& file) {
  if (file.empty()) throw NilObjectException(QStringLiteral("Picture.Open: nil file"));
  return OSLib::OpenAsPictureByFramework(file);
}

}  // namespace PictureFile
