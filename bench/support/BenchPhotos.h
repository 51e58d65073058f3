#pragma once
// Fixture for the thumbnail benchmarks: one photo-like 4000 x 3000 JPEG (gradients and noise, so
// the coder works) written under count names in a folder. Each name is its own thumbnail cache
// entry, as the cache keys on the path.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <filesystem>
#include <string>
#include <vector>

namespace BenchPhotos {

inline std::vector<std::filesystem::path> Write(const std::filesystem::path& folder, int count) {
  QImage image(4000, 3000, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      line[x] = qRgb((x * 255 / 4000) ^ (y & 15), (y * 255 / 3000) ^ (x & 31), ((x + y) * 7) & 255);
  }
  const std::filesystem::path first = folder / "photo_0.jpg";
  QImageWriter writer(QFile::decodeName(QByteArray::fromStdString(first.native())), "jpeg");
  writer.setQuality(90);
  writer.write(image);
  std::vector<std::filesystem::path> paths{first};
  for (int i = 1; i < count; ++i) {
    paths.push_back(folder / ("photo_" + std::to_string(i) + ".jpg"));
    std::filesystem::copy_file(first, paths.back());
  }
  return paths;
}

}  // namespace BenchPhotos
