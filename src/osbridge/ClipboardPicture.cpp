#include "osbridge/ClipboardPicture.h"

#include "osbridge/DisplayColours.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>

namespace ClipboardPicture {
namespace {

// Pictures from other programs decode through the image readers: beyond this their declared
// size is refused (a decompression bomb on the clipboard).
constexpr int kAllocationLimitMB = 1024;

}  // namespace

QImage Read() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (!data || !data->hasImage()) return {};
  QImageReader::setAllocationLimit(kAllocationLimitMB);
  const QImage picture = clipboard->image();
  if (picture.isNull()) return {};
  return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void Write(const QImage& picture) {
  if (picture.isNull()) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(DisplayColours::ToShown(picture));
}

}  // namespace ClipboardPicture
