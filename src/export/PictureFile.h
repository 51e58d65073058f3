#pragma once
// The program's own picture files: writes a picture in a format chosen by a writer code and
// reads one back. Files are replaced atomically (a failed write leaves the old file whole).
// Failures throw IOException with a message for the user. Any thread; each call stands alone.
#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <filesystem>

class QIODevice;

namespace PictureFile {

// Writer codes.
constexpr int64_t kPng = 150;
constexpr int64_t kJpeg = 151;
constexpr int64_t kTiff = 160;
constexpr int64_t kBmp = 350;
constexpr int64_t kGif = 402;

// The Qt format of a writer code; empty for an unknown code.
QByteArray QtFormat(int64_t code);

// Encodes picture into device. Quality is -1 (the writer's default) or 0 to 100 and only
// changes JPEG; JPEG and BMP, which have no alpha, are composited on white. An opaque picture
// is written without an alpha channel.
void SaveTo(const QImage& picture, QIODevice& device, int64_t code, int64_t quality);

// Writes picture to file as SaveTo encodes it, replacing the file atomically.
void Save(const QImage& picture, const std::filesystem::path& file, int64_t code, int64_t quality);

// The file's picture upright with its alpha; null when it cannot be read as one.
QImage Open(const std::filesystem::path& file);

}  // namespace PictureFile
