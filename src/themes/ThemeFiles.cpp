/*
 * Turns a name into a path inside a folder, decodes the picture there, and masks or scales
 * pictures. OpenPicture delivers the premultiplied 32-bit format that SetAlpha needs to read rows
 * as QRgb, and MaskToAlpha makes the 8-bit alpha image SetAlpha takes. No state is kept between
 * calls.
 */
#include "themes/ThemeFiles.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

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
  // Not the general picture opener: that one lays pictures on opaque white, and a theme's
  // frames and patterns need their transparent parts.
  QImageReader reader(QFile::decodeName(file.c_str()));
  // Must come before read(), which then applies the orientation stored in the file.
  reader.setAutoTransform(true);
  const QImage picture = reader.read();
  if (picture.isNull() || picture.format() == QImage::Format_ARGB32_Premultiplied) return picture;
  return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage MaskToAlpha(const QImage& mask) {
  // A mask's own transparent parts count as white, as on paper.
  QImage plain(mask.size(), QImage::Format_RGB32);
  plain.fill(Qt::white);
  {
    QPainter g(&plain);
    g.drawImage(0, 0, mask);
  }
  QImage alpha(plain.size(), QImage::Format_Alpha8);
  for (int y = 0; y < plain.height(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
    uchar* to = alpha.scanLine(y);
    // Darker means more opaque: grey 200 gives alpha 55.
    for (int x = 0; x < plain.width(); ++x) to[x] = static_cast<uchar>(255 - qGray(from[x]));
  }
  return alpha;
}

void SetAlpha(QImage& picture, const QImage& alpha) {
  // The smaller sides bound both loops, so neither image is accessed past its edge.
  const int width = std::min(picture.width(), alpha.width());
  const int height = std::min(picture.height(), alpha.height());
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    const uchar* a = alpha.constScanLine(y);
    for (int x = 0; x < width; ++x) {
      // Stored colours are already multiplied by the old alpha, so they are divided out here and
      // multiplied by the new one below.
      const QRgb plain = qUnpremultiply(line[x]);
      // Adding 127 rounds to nearest: alphas 100 and 130 give 13127 / 255 = 51, where plain
      // division gives 50.
      const int combined = (qAlpha(plain) * a[x] + 127) / 255;
      line[x] = qPremultiply(qRgba(qRed(plain), qGreen(plain), qBlue(plain), combined));
    }
  }
}

QImage ScaledSmooth(const QImage& picture, int width, int height) {
  if (picture.width() == width && picture.height() == height) return picture;
  return picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace ThemeFiles
