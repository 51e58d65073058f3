#pragma once
// Fixtures for the thumbnail benchmarks: photo-like JPEGs (gradients and noise, so the coder
// works) written under many names in a folder. Each name is its own thumbnail cache entry, as
// the cache keys on the path.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QString>

#include <exiv2/exiv2.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace BenchPhotos {

inline QImage Photo(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x)
      line[x] = qRgb((x * 255 / width) ^ (y & 15), (y * 255 / height) ^ (x & 31), ((x + y) * 7) & 255);
  }
  return image;
}

inline void WriteJpeg(const std::filesystem::path& file, const QImage& image) {
  QImageWriter writer(QFile::decodeName(QByteArray::fromStdString(file.native())), "jpeg");
  writer.setQuality(90);
  writer.write(image);
}

// Stores an EXIF orientation (1-8) in the file, replacing its EXIF data.
inline void SetOrientation(const std::filesystem::path& file, int orientation) {
  auto metadata = Exiv2::ImageFactory::open(file.string());
  metadata->readMetadata();
  Exiv2::ExifData exif;
  exif["Exif.Image.Orientation"] = uint16_t(orientation);
  metadata->setExifData(exif);
  metadata->writeMetadata();
}

// Writes the first file and copies it under count - 1 more names.
inline std::vector<std::filesystem::path> Copies(const std::filesystem::path& folder, const std::string& stem,
                                                 int count, const std::filesystem::path& first) {
  std::vector<std::filesystem::path> paths{first};
  for (int i = 1; i < count; ++i) {
    paths.push_back(folder / (stem + "_" + std::to_string(i) + ".jpg"));
    std::filesystem::copy_file(first, paths.back());
  }
  return paths;
}

// count copies of one 4000 x 3000 photo.
inline std::vector<std::filesystem::path> Write(const std::filesystem::path& folder, int count) {
  const std::filesystem::path first = folder / "photo_0.jpg";
  WriteJpeg(first, Photo(4000, 3000));
  return Copies(folder, "photo", count, first);
}

// Embeds a 160 x 120 EXIF thumbnail of the picture, as cameras write it: a wide picture is
// letterboxed into the 4:3 thumbnail.
inline void EmbedThumbnail(const std::filesystem::path& file, const QImage& picture) {
  QImage thumbnail(160, 120, QImage::Format_RGB32);
  thumbnail.fill(Qt::black);
  const QImage scaled = picture.scaled(160, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPainter(&thumbnail).drawImage((160 - scaled.width()) / 2, (120 - scaled.height()) / 2, scaled);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  thumbnail.save(&buffer, "JPG", 85);
  auto image = Exiv2::ImageFactory::open(file.string());
  image->readMetadata();
  Exiv2::ExifData exif = image->exifData();
  Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(data.constData()),
                                          static_cast<long>(data.size()));
  image->setExifData(exif);
  image->writeMetadata();
}

// A camera's folder of count photos: 4000 x 3000 and 4000 x 2250 (16:9), half of them with an
// EXIF thumbnail; one in five of those is a 16:9 photo whose thumbnail is padded to 4:3.
inline std::vector<std::filesystem::path> WriteCameraFolder(const std::filesystem::path& folder, int count) {
  struct Kind {
    std::string stem;
    QSize size;
    bool thumbnail;
    int share;  // in tenths
  };
  const Kind kinds[] = {{"standard_thumb", {4000, 3000}, true, 4}, {"wide_padded_thumb", {4000, 2250}, true, 1},
                        {"standard", {4000, 3000}, false, 4}, {"wide", {4000, 2250}, false, 1}};
  std::vector<std::filesystem::path> paths;
  for (const Kind& kind : kinds) {
    const QImage picture = Photo(kind.size.width(), kind.size.height());
    const std::filesystem::path first = folder / (kind.stem + "_0.jpg");
    WriteJpeg(first, picture);
    if (kind.thumbnail) EmbedThumbnail(first, picture);
    const std::vector<std::filesystem::path> copies = Copies(folder, kind.stem, count * kind.share / 10, first);
    paths.insert(paths.end(), copies.begin(), copies.end());
  }
  return paths;
}

}  // namespace BenchPhotos
