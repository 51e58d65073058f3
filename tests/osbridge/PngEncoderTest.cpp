#include "osbridge/PngEncoder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QtEndian>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <string>
#include <vector>

namespace {

// A PNG's header fields and its rows as the file holds them (16-bit samples high byte first).
struct Rows {
  png_uint_32 width = 0, height = 0;
  int depth = 0, colourType = -1;
  std::vector<std::vector<png_byte>> rows;
};

void ReadBytes(png_structp png, png_bytep data, size_t length) {
  auto* buffer = static_cast<QBuffer*>(png_get_io_ptr(png));
  if (buffer->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length)) png_error(png, "short");
}

void WriteBytes(png_structp png, png_bytep data, size_t length) {
  static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

void NoFlush(png_structp) {}

bool ReadRows(QByteArray file, Rows& read) {
  QBuffer buffer(&file);
  buffer.open(QIODevice::ReadOnly);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &buffer, ReadBytes);
  png_read_info(png, info);
  read.width = png_get_image_width(png, info);
  read.height = png_get_image_height(png, info);
  read.depth = png_get_bit_depth(png, info);
  read.colourType = png_get_color_type(png, info);
  read.rows.assign(read.height, std::vector<png_byte>(png_get_rowbytes(png, info)));
  for (auto& row : read.rows) png_read_row(png, row.data(), nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// The rows written by libpng choosing among all its filters itself.
QByteArray LibpngsOwnChoice(const Rows& rows) {
  QByteArray file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &file, WriteBytes, NoFlush);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_set_IHDR(png, info, rows.width, rows.height, rows.depth, rows.colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  for (const auto& row : rows.rows) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return file;
}

// The image data of a PNG inflated: each row's filter byte and its filtered bytes (size of them).
QByteArray Filtered(const QByteArray& file, qsizetype size) {
  QByteArray data;
  for (qsizetype at = 8; at + 12 <= file.size();) {
    const qsizetype length = qFromBigEndian<quint32>(file.constData() + at);
    if (file.mid(at + 4, 4) == "IDAT") data += file.mid(at + 8, length);
    at += length + 12;
  }
  QByteArray filtered(size, '\0');
  uLongf inflated = uLongf(size);
  if (uncompress(reinterpret_cast<Bytef*>(filtered.data()), &inflated, reinterpret_cast<const Bytef*>(data.constData()),
                 uLong(data.size())) != Z_OK || qsizetype(inflated) != size)
    return {};
  return filtered;
}

// Noise over a gradient, one row in sixteen flat (too few for the encoder to take the picture
// for a flat one, which it writes unfiltered), in every one of Qt's formats the encoder gives
// libpng as they are or through its swaps and fillers, so that each filter wins some rows.
QImage Picture(QImage::Format format, int width, int height) {
  QImage picture(width, height, format);
  QRandomGenerator random(int(format) * 7919 + width);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool flat = y % 16 == 0;
      const int noise = flat ? 0 : int(random.bounded(2 << (y % 7)));
      picture.setPixelColor(x, y,
                            QColor::fromRgba64(quint16((x * 65535 / width + noise * 251) & 0xFFFF),
                                               quint16((y * 65535 / height + noise * 127) & 0xFFFF),
                                               quint16(((x ^ y) * 257 + noise * 31) & 0xFFFF),
                                               quint16(flat ? 65535 : 32768 + (noise * 97 & 0x7FFF))));
    }
  return picture;
}

TEST(PngEncoderTest, RowsAreFilteredAsLibpngChoosesThemItself) {
  struct Case {
    const char* name;
    QImage::Format format;
    int width;
    PictureForm form;
  };
  PictureForm greyAlpha;
  greyAlpha.png.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
  greyAlpha.depth = 8;
  PictureForm deepGreyAlpha = greyAlpha;
  deepGreyAlpha.depth = 16;
  const std::vector<Case> cases{
      {"RGB from 32-bit words, filler dropped", QImage::Format_RGB32, 203, {}},
      {"RGBA from 32-bit words", QImage::Format_ARGB32, 203, {}},
      {"grey", QImage::Format_Grayscale8, 203, {}},
      {"16-bit grey, bytes swapped", QImage::Format_Grayscale16, 203, {}},
      {"16-bit RGBA, bytes swapped", QImage::Format_RGBA64, 203, {}},
      {"16-bit RGB, filler dropped", QImage::Format_RGBX64, 203, {}},
      {"grey with alpha from its samples", QImage::Format_ARGB32, 203, greyAlpha},
      {"16-bit grey with alpha from its samples", QImage::Format_RGBA64, 203, deepGreyAlpha},
      {"two pixels wide", QImage::Format_RGB32, 2, {}},
      {"one pixel wide", QImage::Format_RGB32, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage picture = Picture(c.format, c.width, 160);
    if (c.form.png.colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
      // Grey pixels, the form's depth of levels.
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
          const QRgba64 p = picture.pixelColor(x, y).rgba64();
          const quint16 grey = c.form.depth == 16 ? p.green() : quint16(p.green8() * 257);
          const quint16 alpha = c.form.depth == 16 ? p.alpha() : quint16(p.alpha8() * 257);
          picture.setPixelColor(x, y, QColor::fromRgba64(grey, grey, grey, alpha));
        }
    }
    QByteArray written;
    QBuffer device(&written);
    device.open(QIODevice::WriteOnly);
    ASSERT_TRUE(PngEncoder::Encode(picture, device, nullptr, nullptr, c.form));
    Rows rows;
    ASSERT_TRUE(ReadRows(written, rows));
    if (c.form.png.colourType >= 0) {
      ASSERT_EQ(rows.colourType, c.form.png.colourType);
    }
    const qsizetype size = qsizetype(rows.height) * qsizetype(rows.rows.front().size() + 1);
    const QByteArray ours = Filtered(written, size);
    const QByteArray libpngs = Filtered(LibpngsOwnChoice(rows), size);
    ASSERT_FALSE(ours.isEmpty());
    ASSERT_EQ(ours.size(), libpngs.size());
    // Every filter byte and every filtered byte as libpng's own choice made them.
    const qsizetype stride = ours.size() / qsizetype(rows.height);
    std::vector<int> used(5);
    for (png_uint_32 y = 0; y < rows.height; ++y) {
      const qsizetype at = qsizetype(y) * stride;
      ASSERT_EQ(int(ours[at]), int(libpngs[at])) << "row " << y;
      used[size_t(ours[at]) % 5]++;
    }
    EXPECT_EQ(ours, libpngs);
    if (c.width > 2) {
      // The picture tries the choice: several filters win rows.
      EXPECT_GE(std::count_if(used.begin(), used.end(), [](int n) { return n > 0; }), 3);
    }
  }
}

// A file written over that the quick coding makes far larger than it was (noise repeated in
// tiles, which only the slower coding finds again) gets the slower coding in the quick one's
// place on the device it is written to: after what the device held before, one PNG whole, smaller
// than the quick one, with no byte of the quick one left after it.
TEST(PngEncoderTest, AFileWrittenOverTakesTheSlowerCodingInThePlaceOfTheQuickOne) {
  QImage tile(32, 32, QImage::Format_RGB32);
  QRandomGenerator random(11);
  for (int y = 0; y < tile.height(); ++y)
    for (int x = 0; x < tile.width(); ++x) tile.setPixel(x, y, random.generate() | 0xFF000000u);
  QImage picture(256, 192, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); y += tile.height())
    for (int x = 0; x < picture.width(); x += tile.width())
      for (int row = 0; row < tile.height(); ++row)
        std::copy_n(tile.constScanLine(row), tile.bytesPerLine(), picture.scanLine(y + row) + x * 4);

  QByteArray quick;
  QBuffer quickDevice(&quick);
  quickDevice.open(QIODevice::WriteOnly);
  ASSERT_TRUE(PngEncoder::Encode(picture, quickDevice));
  PictureForm over;
  over.png.colourType = PNG_COLOR_TYPE_RGB;
  over.depth = 8;
  over.png.fileBytes = quick.size() / 2;

  const QByteArray before("what the device held before", 27);
  TestSupport::ScopedTempDir temp;
  for (const bool inFile : {false, true}) {
    SCOPED_TRACE(inFile ? "a file" : "a buffer");
    QByteArray held = before;
    QBuffer buffer(&held);
    QFile file(QFile::decodeName((temp.Path() / "over.png").c_str()));
    if (inFile) {
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(file.write(before), before.size());
    } else {
      buffer.open(QIODevice::Append);
    }
    QIODevice& device = inFile ? static_cast<QIODevice&>(file) : buffer;
    QString why;
    ASSERT_TRUE(PngEncoder::Encode(picture, device, &why, nullptr, over)) << why.toStdString();
    if (inFile) {
      file.close();
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      held = file.readAll();
    }
    ASSERT_TRUE(held.startsWith(before));
    const QByteArray png = held.mid(before.size());
    EXPECT_LT(png.size(), quick.size() * 3 / 4);
    EXPECT_TRUE(png.endsWith(QByteArray("IEND\xae\x42\x60\x82", 8))) << "nothing after the PNG's end";
    EXPECT_EQ(QImage::fromData(png).convertToFormat(QImage::Format_RGB32), picture);
  }
}

}  // namespace
