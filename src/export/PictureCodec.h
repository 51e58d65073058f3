#pragma once
// Encodes a picture in a format chosen by a writer code, writes it as a file (through
// PictureWrite, the one write: replaced atomically, a failed write leaves the old file whole) and
// reads one back.
// Failures throw IOException with a message for the user. Any thread; each call stands alone.
#include "osbridge/PictureForm.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <filesystem>

class QIODevice;

namespace PictureCodec {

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
// form: that of the file replaced or copied, kept as CGImageDestination::Encode keeps it.
void SaveTo(const QImage& picture, QIODevice& device, int64_t code, int64_t quality,
            const PictureForm& form = {});

// Writes picture to file as SaveTo encodes it, with the metadata of the file it replaces.
void Save(const QImage& picture, const std::filesystem::path& file, int64_t code, int64_t quality);

// The file's picture upright with its alpha; null when it cannot be read as one.
QImage Open(const std::filesystem::path& file);

}  // namespace PictureCodec
