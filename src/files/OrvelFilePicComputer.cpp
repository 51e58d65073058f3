#include "files/OrvelFilePicComputer.h"

#include <QString>

// The resource lives in a static library: register it explicitly, else the linker may drop it.
static void InitFilesResources() { Q_INIT_RESOURCE(OrvelFiles); }

const QImage& OrvelFilePicComputer() {
  static const QImage picture = [] {
    InitFilesResources();
    return QImage(QStringLiteral(":/OrvelFilePicComputer.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }();
  return picture;
}
