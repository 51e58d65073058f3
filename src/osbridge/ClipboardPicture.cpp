#include "osbridge/ClipboardPicture.h"

#include "osbridge/DisplayColours.h"
#include "osbridge/OSLib.h"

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
  // A premultiplied copy would move half-transparent values on every edit that goes back.
  return picture.convertToFormat(OSLib::EditFormat(picture));
}

void Write(const QImage& picture) { Replace(DisplayColours::ToShown(picture)); }

void Replace(const QImage& picture) {
  if (picture.isNull()) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(picture);
}

}  // namespace ClipboardPicture
