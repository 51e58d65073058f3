#include "files/OrvelFilePicNotFound.h"

#include <QString>

// The resource lives in a static library: register it explicitly, else the linker may drop it.
static void InitNotFoundResources() { Q_INIT_RESOURCE(OrvelFiles); }

const QImage& OrvelFilePicNotFound() {
  static const QImage picture = [] {
    InitNotFoundResources();
    return QImage(QStringLiteral(":/OrvelFilePicNotFound.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }();
  return picture;
}
