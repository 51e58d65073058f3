#include "osbridge/ClipboardPicture.h"

#include "osbridge/DisplayColours.h"
#include "osbridge/OSLib.h"
#include "osbridge/PictureForm.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <climits>
#include <cmath>
#include <optional>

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

void Write(const QImage& picture, const std::filesystem::path& from) {
  if (picture.isNull()) return;
  QImage copied = DisplayColours::ToShown(picture);
  // A decoded picture holds 72 dpi, whatever its file states; the copy leaves that file behind,
  // so it takes the file's resolution with it.
  double x = 0, y = 0;
  if (const std::optional<PictureForm::Resolution> stated =
          from.empty() ? std::nullopt : PictureForm::Of(from).ResolutionFor(picture);
      stated && stated->PerMetre(x, y) && x >= 1 && y >= 1 && x <= INT_MAX && y <= INT_MAX) {
    copied.setDotsPerMeterX(int(std::lround(x)));
    copied.setDotsPerMeterY(int(std::lround(y)));
  }
  Replace(copied);
}

void Replace(const QImage& picture) {
  if (picture.isNull()) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(picture);
}

}  // namespace ClipboardPicture
