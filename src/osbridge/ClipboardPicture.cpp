#include "osbridge/ClipboardPicture.h"

#include "osbridge/DisplayColours.h"
#include "osbridge/OSLib.h"
#include "osbridge/PictureForm.h"
#include "osbridge/VolumeFacts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <climits>
#include <cmath>
#include <optional>

namespace ClipboardPicture {
namespace {

// Beside a picture that states no resolution; its data says nothing.
const QString kNoResolution = QStringLiteral("application/x-orvel-no-resolution");

void Put(const QImage& picture, bool noResolution) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return;
  auto* data = new QMimeData;
  data->setImageData(picture);
  if (noResolution) data->setData(kNoResolution, QByteArrayLiteral("1"));
  clipboard->setMimeData(data);
}

bool MarkedNoResolution() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  return data && data->hasFormat(kNoResolution);
}

}  // namespace

QImage Read() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (!data || !data->hasImage()) return {};
  const QImage picture = clipboard->image();
  if (picture.isNull()) return {};
  // A premultiplied copy would move half-transparent values on every edit that goes back.
  return picture.convertToFormat(OSLib::EditFormat(picture));
}

void Write(const QImage& picture, const std::filesystem::path& from, const std::optional<PictureForm>& fromForm) {
  if (picture.isNull()) return;
  QImage copied = DisplayColours::ToShown(picture);
  // A decoded picture holds 72 dpi, whatever its file states; the copy leaves that file behind,
  // so it takes the file's resolution with it, or the mark that it states none. The file's form
  // is asked as the volume's facts are: a volume that may not answer is not read here.
  double x = 0, y = 0;
  const std::optional<PictureForm> form =
      fromForm || from.empty()
          ? fromForm
          : VolumeFacts::Ask<PictureForm>(from, "picture form", [from] { return PictureForm::Of(from); });
  const std::optional<PictureForm::Resolution> stated = form ? form->ResolutionFor(picture) : std::nullopt;
  const bool states = stated && stated->PerMetre(x, y) && x >= 1 && y >= 1 && x <= INT_MAX && y <= INT_MAX;
  if (states) {
    copied.setDotsPerMeterX(int(std::lround(x)));
    copied.setDotsPerMeterY(int(std::lround(y)));
  }
  Put(copied, !states);
}

void Replace(const QImage& picture) {
  if (picture.isNull()) return;
  Put(picture, MarkedNoResolution());
}

std::optional<PictureForm::Resolution> StatedResolution(const QImage& picture) {
  if (picture.isNull() || MarkedNoResolution() || picture.dotsPerMeterX() <= 0 || picture.dotsPerMeterY() <= 0)
    return std::nullopt;
  return PictureForm::Resolution::FromDotsPerMetre(picture.dotsPerMeterX(), picture.dotsPerMeterY());
}

}  // namespace ClipboardPicture
