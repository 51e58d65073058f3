#include "osbridge/ClipboardPicture.h"

#include "osbridge/DisplayColours.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace ClipboardPicture {
QImage Read() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (!data || !data->hasImage()) return {};
  const QImage picture = clipboard->image();
  if (picture.isNull()) return {};
  return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void Write(const QImage& picture) {
  if (picture.isNull()) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(DisplayColours::ToShown(picture));
}

}  // namespace ClipboardPicture
