#include "viewer/DefaultGraphicsExporter.h"

#include "core/Exceptions.h"
#include "osbridge/CGImageDestination.h"

#include <QBuffer>

namespace {

struct ExportFormat {
  const char* name;
  const char* extension;
  const char* encoder;
  std::initializer_list<const char*> spellings;  // upper case, without blanks
};

const ExportFormat kExportFormats[] = {
    {"PNG", "png", "png", {"PNG", "PNGF"}},
    {"JPEG", "jpg", "jpeg", {"JPEG", "JFIF"}},
    {"TIFF", "tif", "tiff", {"TIFF", ""}},
    {"BMP", "bmp", "bmp", {"BMP", "BMPF"}},
};

QString WithoutBlanks(const QString& text) {
  QString result;
  for (const QChar c : text)
    if (!c.isSpace()) result += c;
  return result;
}

}  // namespace

DefaultGraphicsExporter::DefaultGraphicsExporter(const QString& format) {
  const QString key = WithoutBlanks(format).toUpper();
  for (const ExportFormat& entry : kExportFormats) {
    for (const char* spelling : entry.spellings) {
      if (key == QLatin1String(spelling)) {
        name_ = QLatin1String(entry.name);
        extension_ = QLatin1String(entry.extension);
        encoder_ = entry.encoder;
        return;
      }
    }
  }
  throw UnsupportedFormatException(QStringLiteral("Format=[") + format + QStringLiteral("]"));
}

bool DefaultGraphicsExporter::RequestSettings(const QImage&, QWidget*) { return true; }

bool DefaultGraphicsExporter::EncodePicture(const QImage& picture, QByteArray& bytes, const PictureForm& form) {
  failure_.clear();
  if (picture.isNull()) return false;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::Append);
  return OSLib::CGImageDestination::Encode(picture, encoder_, Quality, buffer, &failure_, Compression, form);
}
