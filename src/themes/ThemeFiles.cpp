#include "themes/ThemeFiles.h"

#include "osbridge/OSLib.h"

#include <QFile>

#include <algorithm>

namespace ThemeFiles {

std::filesystem::path Child(const std::filesystem::path& folder, const QString& name) {
  if (folder.empty() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
      name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
    return {};
  return folder / QFile::encodeName(name).toStdString();
}

QImage OpenPicture(const std::filesystem::path& file) {
  if (file.empty()) return {};
  const QImage picture = OSLib::OpenAsPictureByCoreGraphics(file);
  if (picture.isNull() || picture.format() == QImage::Format_ARGB32_Premultiplied) return picture;
  return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage MaskToAlpha(const QImage& mask) {
  const QImage plain = mask.convertToFormat(QImage::Format_RGB32);
  QImage alpha(plain.size(), QImage::Format_Alpha8);
  for (int y = 0; y < plain.height(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
    uchar* to = alpha.scanLine(y);
    for (int x = 0; x < plain.width(); ++x) to[x] = static_cast<uchar>(255 - qGray(from[x]));
  }
  return alpha;
}

void SetAlpha(QImage& picture, const QImage& alpha) {
  const int width = std::min(picture.width(), alpha.width());
  const int height = std::min(picture.height(), alpha.height());
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    const uchar* a = alpha.constScanLine(y);
    for (int x = 0; x < width; ++x) {
      const QRgb plain = qUnpremultiply(line[x]);
      line[x] = qPremultiply(qRgba(qRed(plain), qGreen(plain), qBlue(plain), a[x]));
    }
  }
}

QImage ScaledSmooth(const QImage& picture, int width, int height) {
  if (picture.width() == width && picture.height() == height) return picture;
  return picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace ThemeFiles
