/*
 * Builds the picture files that tests read back: drawn images encoded through Qt, metadata put in
 * or read through Exiv2, and TIFF, PNG, JPEG and GIF bytes laid out by hand. The byte builders
 * return a QByteArray for the caller to store, while the Exiv2 functions work on a file that
 * already exists. Offsets inside the TIFF blocks are worked out by hand, so a change in the length
 * of one part moves those after it and calls for new numbers.
 */
#include "PictureFixtures.h"

#include <exiv2/exiv2.hpp>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>
#include <zlib.h>

#include <stdexcept>

namespace PictureFixtures {

QImage Quadrants(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  // Both halves round down and the right and bottom rectangles take the rest, so width 5 gives
  // columns of 2 and 3. The new QImage starts uninitialised, so the four must cover it.
  const int hw = width / 2;
  const int hh = height / 2;
  painter.fillRect(0, 0, hw, hh, kTopLeft);
  painter.fillRect(hw, 0, width - hw, hh, kTopRight);
  painter.fillRect(0, hh, hw, height - hh, kBottomLeft);
  painter.fillRect(hw, hh, width - hw, height - hh, kBottomRight);
  return image;
}

// The format argument picks the encoder, so a file can hold contents other than its extension
// says. A failed write throws instead of leaving the test to read a missing file.
void Write(const std::filesystem::path& file, const QImage& image, const char* format) {
  QImageWriter writer(QFile::decodeName(file.c_str()), format);
  writer.setQuality(100);
  if (!writer.write(image)) throw std::runtime_error(writer.errorString().toStdString());
}

void SetExifTag(const std::filesystem::path& file, const char* key, const char* value) {
  auto image = Exiv2::ImageFactory::open(file.string());
  image->readMetadata();
  // Starts from the tags already in the file, since writeMetadata replaces the stored block with
  // what the image object holds.
  Exiv2::ExifData exif = image->exifData();
  exif[key].setValue(std::string(value));  // parsed in the tag's own type ("28/10", "6")
  image->setExifData(exif);
  image->writeMetadata();
}

void SetCameraMetadata(const std::filesystem::path& file) {
  auto image = Exiv2::ImageFactory::open(file.string());
  image->readMetadata();
  Exiv2::ExifData exif = image->exifData();
  exif["Exif.Image.Make"] = "Orvel Camera Works";
  exif["Exif.Image.Model"] = "Camera 7";
  exif["Exif.Photo.DateTimeOriginal"] = "2024:05:01 10:00:00";
  image->setExifData(exif);
  // The IPTC and XMP sets start empty and replace those in the file, unlike the EXIF data above,
  // which keeps its other tags.
  Exiv2::IptcData iptc;
  iptc["Iptc.Application2.Keywords"] = "harbour";
  image->setIptcData(iptc);
  Exiv2::XmpData xmp;
  xmp["Xmp.dc.subject"] = "boats";
  image->setXmpData(xmp);
  const QByteArray icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
  Exiv2::DataBuf profile(reinterpret_cast<const Exiv2::byte*>(icc.constData()), icc.size());
  image->setIccProfile(profile, false);
  image->writeMetadata();
}

CameraMetadata ReadCameraMetadata(const std::filesystem::path& file) {
  auto image = Exiv2::ImageFactory::open(file.string());
  image->readMetadata();
  CameraMetadata found;
  const Exiv2::ExifData& exif = image->exifData();
  if (auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Make")); it != exif.end()) found.make = it->toString();
  if (auto it = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal")); it != exif.end())
    found.taken = it->toString();
  const Exiv2::IptcData& iptc = image->iptcData();
  if (auto it = iptc.findKey(Exiv2::IptcKey("Iptc.Application2.Keywords")); it != iptc.end())
    found.keywords = it->toString();
  const Exiv2::XmpData& xmp = image->xmpData();
  if (auto it = xmp.findKey(Exiv2::XmpKey("Xmp.dc.subject")); it != xmp.end()) found.subject = it->toString();
  // The bytes are copied into a QByteArray that owns them, since the image object and its profile
  // buffer go away on return.
  if (image->iccProfileDefined())
    found.icc = QByteArray(reinterpret_cast<const char*>(image->iccProfile()->pData_),
                           static_cast<qsizetype>(image->iccProfile()->size_));
  return found;
}

// Compares by squared RGB distance, so a pixel altered by JPEG loss still maps to its quadrant:
// (250, 8, 3) is 98 away from red and 61043 from yellow. On a tie the earlier colour in the array
// wins.
QColor NearestQuadrantColour(QRgb pixel) {
  const QColor colours[] = {kTopLeft, kTopRight, kBottomLeft, kBottomRight};
  QColor best;
  int bestDistance = INT_MAX;
  for (const QColor& c : colours) {
    const int dr = qRed(pixel) - c.red();
    const int dg = qGreen(pixel) - c.green();
    const int db = qBlue(pixel) - c.blue();
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = c;
    }
  }
  return best;
}

namespace {

void Append16(QByteArray& out, quint16 v) {
  char b[2];
  qToLittleEndian(v, b);
  out.append(b, 2);
}

void Append32(QByteArray& out, quint32 v) {
  char b[4];
  qToLittleEndian(v, b);
  out.append(b, 4);
}

// One image directory of a 2 x 2 uncompressed 8-bit grey page.
void AppendDirectory(QByteArray& out, quint32 pixelsAt, quint32 next) {
  struct Entry {
    quint16 tag, type;
    quint32 value;
  };
  const Entry entries[] = {
      {256, 3, 2}, {257, 3, 2}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
      {273, 4, pixelsAt}, {277, 3, 1}, {278, 3, 2}, {279, 4, 4},
  };
  // The count must match the length of entries, and TIFF wants them in ascending tag order.
  // TwoPageTiff reckons with the same nine in kDirSize.
  Append16(out, 9);
  for (const Entry& e : entries) {
    Append16(out, e.tag);
    Append16(out, e.type);
    Append32(out, 1);
    // A type 3 value is two bytes and sits in the first half of the four-byte field, so the other
    // half is filled with zero; type 4 uses the whole field.
    if (e.type == 3) {
      Append16(out, static_cast<quint16>(e.value));
      Append16(out, 0);
    } else {
      Append32(out, e.value);
    }
  }
  Append32(out, next);
}

}  // namespace

QByteArray TwoPageTiff(uchar first, uchar second) {
  // Header 8 bytes; directory 114 bytes; 4 bytes of pixels after each directory.
  constexpr quint32 kFirstDir = 8, kDirSize = 2 + 9 * 12 + 4;
  // The parts land at 8 (directory), 122 (pixels), 126 (directory) and 240 (pixels), 244 bytes in
  // all. The appends below must keep this order, since the directories name these offsets.
  constexpr quint32 kFirstPixels = kFirstDir + kDirSize, kSecondDir = kFirstPixels + 4;
  constexpr quint32 kSecondPixels = kSecondDir + kDirSize;
  QByteArray out("II*\0", 4);
  Append32(out, kFirstDir);
  AppendDirectory(out, kFirstPixels, kSecondDir);
  out.append(4, static_cast<char>(first));
  AppendDirectory(out, kSecondPixels, 0);
  out.append(4, static_cast<char>(second));
  return out;
}

namespace {

quint32 Crc32(const QByteArray& bytes) {
  quint32 crc = 0xffffffffu;
  for (const char byte : bytes) {
    crc ^= static_cast<uchar>(byte);
    // The mask 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
    // polynomial is applied only for a set bit, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void AppendChunk(QByteArray& out, const char* type, const QByteArray& data) {
  // The checksum covers the type and the data, while the length counts the data alone.
  const QByteArray typed = QByteArray(type) + data;
  char b[4];
  qToBigEndian(static_cast<quint32>(data.size()), b);
  out.append(b, 4);
  out.append(typed);
  qToBigEndian(Crc32(typed), b);
  out.append(b, 4);
}

}  // namespace

QByteArray PngDeclaring(quint32 width, quint32 height) {
  // The last three header bytes (compression, filter and interlace) stay 0. The pixel data below
  // is ten bytes whatever size is declared, so a file claiming huge dimensions stays tiny.
  QByteArray header(13, '\0');
  qToBigEndian(width, header.data());
  qToBigEndian(height, header.data() + 4);
  header[8] = 8;  // bits per sample
  header[9] = 2;  // RGB
  QByteArray out("\x89PNG\r\n\x1a\n", 8);
  AppendChunk(out, "IHDR", header);
  AppendChunk(out, "IDAT", qCompress(QByteArray(10, '\0')).mid(4));  // the zlib stream only
  AppendChunk(out, "IEND", {});
  return out;
}

QByteArray PngWithDamagedText(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "png")) throw std::runtime_error("PngWithDamagedText: cannot encode");
  QByteArray chunk;
  // Keyword, its end, compression method 0, then what should be a zlib stream.
  AppendChunk(chunk, "zTXt", QByteArray("Comment") + QByteArray(2, '\0') + QByteArray("no zlib stream here"));
  // After the signature and the header chunk (8 + 25 bytes).
  png.insert(33, chunk);
  return png;
}

namespace {

QByteArray Le16(quint16 value) {
  QByteArray bytes(2, '\0');
  qToLittleEndian(value, bytes.data());
  return bytes;
}

QByteArray Le32(quint32 value) {
  QByteArray bytes(4, '\0');
  qToLittleEndian(value, bytes.data());
  return bytes;
}

// One 12-byte directory entry: tag, type, count, value or offset.
QByteArray Entry(quint16 tag, quint16 type, quint32 count, quint32 value) {
  return Le16(tag) + Le16(type) + Le32(count) + Le32(value);
}

const QByteArray kTiffHeader = QByteArray("II*\0", 4) + Le32(8);

}  // namespace

QByteArray JpegWithExif(const QImage& image, const QByteArray& tiff) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "jpeg")) throw std::runtime_error("JpegWithExif: cannot encode");
  const QByteArray segment = QByteArray("Exif\0\0", 6) + tiff;
  QByteArray length(2, '\0');
  // The length counts its own two bytes and the segment but not the marker, so a 40-byte tiff
  // gives 6 + 40 + 2 = 48. It is a 16-bit field, which limits tiff to 65527 bytes.
  qToBigEndian(quint16(segment.size() + 2), length.data());
  // Right after the start of image.
  return jpeg.left(2) + QByteArray("\xFF\xE1", 2) + length + segment + jpeg.mid(2);
}

QByteArray ExifClaimingEntries(quint16 entries) {
  return kTiffHeader + Le16(entries) + QByteArray(30, '\0');
}

QByteArray ExifWithBrokenMakerNote() {
  // Header (8), the first directory with Make and the photo directory's pointer (30), "Canon\0"
  // (6), the photo directory with the maker note (18), then the maker note itself.
  const QByteArray makerNote = Le16(500) + QByteArray(18, '\0');
  // Make's text is at 8 + 30 = 38, the photo directory at 38 + 6 = 44 and the maker note at 44 +
  // 18 = 62; the entries name these offsets, so the parts must be joined in that order.
  const QByteArray first = Le16(2) + Entry(0x010F, 2, 6, 38) + Entry(0x8769, 4, 1, 44) + Le32(0);
  const QByteArray photo = Le16(1) + Entry(0x927C, 7, quint32(makerNote.size()), 62) + Le32(0);
  return kTiffHeader + first + QByteArray("Canon\0", 6) + photo + makerNote;
}

QByteArray Le16Bytes(quint16 value) { return Le16(value); }
QByteArray Le32Bytes(quint32 value) { return Le32(value); }
QByteArray ExifEntryLe(quint16 tag, quint16 type, quint32 count, quint32 value) { return Entry(tag, type, count, value); }
QByteArray ExifWithDamagedPhotoDirectory() {
  const QByteArray first = Le16(2) + Entry(0x010F, 2, 6, 38) + Entry(0x8769, 4, 1, 44) + Le32(0);
  return kTiffHeader + first + QByteArray("Canon\0", 6) + Le16(500) + QByteArray(18, '\0');
}

std::vector<DamagedExif> DamagedExifForms() {
  // "Maker\0" stands right after the header, at 8, the directory after it at 14; or the
  // directory at 8 and the text right after its entries, at 34.
  const QByteArray make = Entry(0x010F, 2, 6, 8), orientation = Entry(0x0112, 3, 1, 6);
  const QByteArray atFourteen = QByteArray("II*\0", 4) + Le32(14) + QByteArray("Maker\0", 6);
  // In the form with a next offset into its own entries, offset 12 falls within the first entry,
  // which spans 10 to 22. The last form puts the first directory at 2, inside the header, where
  // the bytes 2A 00 read as a count of 42, and nothing is expected from it.
  return {
      {"cut short after its entries", atFourteen + Le16(2) + make + orientation, true, 6},
      {"claiming more entries than it holds", atFourteen + Le16(300) + make + orientation, true, 6},
      {"an orientation of an unknown type before a SHORT", atFourteen + Le16(3) + make + Entry(0x0112, 0x63, 1, 8) + orientation + Le32(0),
       true, 6},
      {"no next offset, a value after its entries",
       kTiffHeader + Le16(2) + Entry(0x010F, 2, 6, 34) + orientation + QByteArray("Maker\0", 6), true, 6},
      {"a next offset into its own entries", kTiffHeader + Le16(2) + orientation + Entry(0x0131, 2, 4, 38) + Le32(12) + QByteArray("Abc\0", 4),
       false, 6},
      {"a first directory at 2", QByteArray("II*\0", 4) + Le32(2) + Le16(1) + orientation + Le32(0), false, 0},
  };
}

QByteArray ExifStating(quint16 orientation, quint32 dpiX, quint32 dpiY, bool cutShort) {
  // The header, the two resolutions, then the directory last, so that cut short it ends the block.
  const QByteArray rationals = Le32(dpiX) + Le32(1) + Le32(dpiY) + Le32(1);
  // The resolution entries point at 8 and 16, where each value is stored as a fraction over 1, and
  // the directory starts at 8 + 16 = 24. It takes 2 + 4 * 12 = 50 bytes, so a cut block ends at 74
  // and a whole one at 78.
  QByteArray directory = Le16(4) + Entry(0x0112, 3, 1, orientation) + Entry(0x011A, 5, 1, 8) + Entry(0x011B, 5, 1, 16) +
                         Entry(0x0128, 3, 1, 2);
  if (!cutShort) directory += Le32(0);
  return QByteArray("II*\0", 4) + Le32(24) + rationals + directory;
}

QByteArray JpegWithPreviewAfterIt(const QImage& image, const QImage& preview) {
  QByteArray small;
  QBuffer buffer(&small);
  buffer.open(QIODevice::WriteOnly);
  if (!preview.save(&buffer, "jpeg")) throw std::runtime_error("JpegWithPreviewAfterIt: cannot encode");
  // Header (8); the first directory with Make and the photo directory's pointer (30); "Minolta\0"
  // (8); the photo directory with the maker note (18); the maker note, a directory of its version
  // and the preview's offset and length (42). Offsets count from the header, which the JPEG's
  // start of image, the segment's marker and length and "Exif\0\0" put 12 bytes into the file.
  const auto tiff = [&small](quint32 previewAt) {
    const QByteArray first = Le16(2) + Entry(0x010F, 2, 8, 38) + Entry(0x8769, 4, 1, 46) + Le32(0);
    const QByteArray photo = Le16(1) + Entry(0x927C, 7, 42, 64) + Le32(0);
    const QByteArray makerNote = Le16(3) + Le16(0x0000) + Le16(7) + Le32(4) + QByteArray("MLT0", 4) +
                                 Entry(0x0088, 4, 1, previewAt) + Entry(0x0089, 4, 1, quint32(small.size())) + Le32(0);
    return kTiffHeader + first + QByteArray("Minolta\0", 8) + photo + makerNote;
  };
  // The first encoding, with a preview offset of 0, only measures the JPEG. The offset field has a
  // fixed width, so the second encoding has the same length, and the preview appended at main lies
  // main - 12 bytes from the TIFF header.
  const qsizetype main = JpegWithExif(image, tiff(0)).size();
  return JpegWithExif(image, tiff(quint32(main - 12))) + small;
}

QByteArray TwoFrameGif() {
  QByteArray out("GIF89a");
  out.append(QByteArray::fromHex("0100" "0100" "80" "00" "00"));  // 1 x 1, two global colours
  out.append(QByteArray::fromHex("ff0000" "0000ff"));              // red, blue
  out.append(QByteArray::fromHex("21ff0b") + "NETSCAPE2.0" + QByteArray::fromHex("03010000" "00"));
  // Each frame: a delay, then a 1 x 1 image of colour index 0 (red) or 1 (blue) in 2-bit LZW.
  const char* frames[] = {"2c0000000001000100" "00" "02" "02" "4401" "00",
                          "2c0000000001000100" "00" "02" "02" "4c01" "00"};
  for (const char* frame : frames) {
    out.append(QByteArray::fromHex("21f904" "000a0000" "00"));
    out.append(QByteArray::fromHex(frame));
  }
  // The semicolon is the GIF trailer, which marks the end of the stream.
  out.append(';');
  return out;
}

QByteArray PngChunk(const QByteArray& type, const QByteArray& data) {
  QByteArray chunk;
  AppendChunk(chunk, type.constData(), data);
  return chunk;
}

}  // namespace PictureFixtures
