/*
 * Renders one file item into a picture of its own. GetImgView converts the size from points to
 * pixels, tags the new picture with its resolution and pixel ratio, and hands it to the
 * FileCellService in use; the PaintCell here is that service's default. The ratio has to be set
 * before painting, because painters then work in points while the pixels follow Scale. Standard
 * exceptions thrown on the way are caught there, so the caller gets a null picture instead.
 */
#include "fileops/OrvelFileView.h"

#include "core/ErrMng.h"
#include "core/MPicMng.h"
#include "core/Numbers.h"
#include "files/OrvelFile.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <exception>

void FileCellService::PaintCell(QImage& picture, const OrvelFileViewSettings& settings, OrvelFile& item, bool) {
  const double side = static_cast<double>(std::min({settings.ImgSize(), settings.Width, settings.Height}));
  // The automatic size can fall to zero or below in a small cell: a Height of 10 with text size 0
  // gives 10 - 11 = -1, and nothing is drawn.
  if (side < 1) return;
  const QRectF square((settings.Width - side) / 2.0, (settings.Height - side) / 2.0, side, side);
  // The icon is requested in device pixels, rounded up: a side of 33 points at scale 1.5 is 49.5,
  // so 50 pixels.
  const QImage icon = item.Icon(static_cast<int>(std::ceil(side * settings.Scale)), true);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (item.IsSelected()) {
    QColor highlight = QGuiApplication::palette().color(QPalette::Highlight);
    highlight.setAlpha(110);
    painter.setPen(Qt::NoPen);
    painter.setBrush(highlight);
    painter.drawRoundedRect(square, side * 0.08, side * 0.08);
  }
  if (!icon.isNull()) painter.drawImage(square, icon);
}

namespace OrvelFileView {

QImage GetImgView(const OrvelFileViewSettings& settings, const std::shared_ptr<OrvelFile>& item, bool loadNow) {
  if (!item) return {};
  const int64_t width = Numbers::ToInt64(static_cast<double>(settings.Width) * settings.Scale);
  const int64_t height = Numbers::ToInt64(static_cast<double>(settings.Height) * settings.Scale);
  if (width < 1 || height < 1) return {};
  try {
    QImage picture = MPicMng::NewMPicture(width, height, 32, 1, 1, true);
    // trunc(72 x Scale) dots per inch, the resolution the picture is drawn at.
    const int64_t dpi = Numbers::ToInt64(72.0 * settings.Scale);
    // An inch is 0.0254 m: scale 2 gives 144 dpi, and 144 / 0.0254 rounds to 5669 dots per metre.
    const int dotsPerMeter = static_cast<int>(std::lround(static_cast<double>(dpi) / 0.0254));
    picture.setDotsPerMeterX(dotsPerMeter);
    picture.setDotsPerMeterY(dotsPerMeter);
    picture.setDevicePixelRatio(settings.Scale);
    FileCellService::Get()->PaintCell(picture, settings, *item, loadNow);
    return picture;
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("OFView"), QStringLiteral("Err@ImgView: ") + ErrMng::ExceptionText(e));
    return {};
  }
}

QImage GetDefaultImgView(int64_t width, int64_t height, const std::shared_ptr<OrvelFile>& item) {
  return GetImgView(OrvelFileViewSettings(width, height, 0), item, false);
}

}  // namespace OrvelFileView
