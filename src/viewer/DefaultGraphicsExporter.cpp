#include "viewer/DefaultGraphicsExporter.h"

#include "osbridge/CGImageDestination.h"
#include "osbridge/CGImageRef.h"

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

bool DefaultGraphicsExporter::SavePicture(const std::filesystem::path& file, const QImage& picture) {
  failure_.clear();
  if (file.empty() || picture.isNull()) return false;
  OSLib::CGImageDestination destination(file, encoder_);
  destination.CGImageDestinationAddImage(OSLib::CGImageRef(picture));
  const bool written = destination.CGImageDestinationFinalize();
  failure_ = destination.FailureReason();
  return written;
}
