#include "BrokenPictures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <array>

namespace BrokenPictures {
namespace {

QImage Ramp() {
  QImage picture(48, 32, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x * 5, y * 7, (x + y) * 3));
  return picture;
}

QByteArray Encoded(const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.write(Ramp());
  return bytes;
}

quint32 Crc32(const char* data, qsizetype size) {
  static const std::array<quint32, 256> table = [] {
    std::array<quint32, 256> t{};
    for (quint32 n = 0; n < 256; ++n) {
      quint32 c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  quint32 crc = 0xFFFFFFFFu;
  for (qsizetype i = 0; i < size; ++i) crc = table[(crc ^ uchar(data[i])) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// Where the chunk of that type starts (its length field); -1 for none.
qsizetype ChunkAt(const QByteArray& png, const char* type) {
  qsizetype at = 8;
  while (at + 12 <= png.size()) {
    const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
    if (png.mid(at + 4, 4) == type) return at;
    at += 12 + qsizetype(length);
  }
  return -1;
}

// The first data chunk with its first two bytes (the compressed stream's header) made invalid
// and its checksum made right again, so that only the stream is wrong.
QByteArray BadStream(QByteArray png) {
  const qsizetype at = ChunkAt(png, "IDAT");
  const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
  png[at + 8] = char(0x00);
  png[at + 9] = char(0x00);
  const quint32 crc = Crc32(png.constData() + at + 4, 4 + qsizetype(length));
  qToBigEndian(crc, png.data() + at + 8 + length);
  return png;
}

QByteArray BadChecksum(QByteArray png) {
  const qsizetype at = ChunkAt(png, "IDAT");
  const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
  png[at + 8 + length] = char(png[at + 8 + length] ^ 0x55);
  return png;
}

QByteArray WithoutEnd(QByteArray png) { return png.left(ChunkAt(png, "IEND")); }

}  // namespace

QByteArray WholePng() { return Encoded("png"); }

std::vector<Case> All() {
  const QByteArray png = WholePng();
  // The PNG decoder's words (libpng's, or that the file ends early); Qt's reader says no more
  // than that it failed.
  std::vector<Case> cases = {{"invalid-crc32.png", BadChecksum(png), "IDAT: CRC error", false},
                             {"bad-zlib.png", BadStream(png), "IDAT: unknown compression method", false},
                             {"no-iend.png", WithoutEnd(png), "The file ends before its picture does", true},
                             {"half.png", png.left(png.size() / 2), "The file ends before its picture does", true}};
  if (QImageWriter::supportedImageFormats().contains("webp")) {
    const QByteArray webp = Encoded("webp");
    cases.push_back({"half.webp", webp.left(webp.size() / 2), "Unable to read image data", false});
  }
  return cases;
}

std::filesystem::path Write(const std::filesystem::path& folder, const char* name, const QByteArray& bytes) {
  const std::filesystem::path path = folder / name;
  QFile out(QFile::decodeName(path.c_str()));
  if (out.open(QIODevice::WriteOnly)) out.write(bytes);
  return path;
}

}  // namespace BrokenPictures
