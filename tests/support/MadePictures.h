#pragma once
// Picture files built byte by byte in the test, in the layouts Qt's writers never produce:
// 16-bit truecolour PNGs with a transparent colour (written through libpng), BMPs with each kind
// of header (core, information, v4, v5; bottom-up or top-down) and GIFs; and progressive JPEGs,
// which Qt writes only when asked. Each comes with the
// picture it holds, so that a test compares a decode with what was written. Cut one short with
// QByteArray::chopped to get a file whose data ends early.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <png.h>

#include <csetjmp>
#include <optional>
#include <vector>

namespace MadePictures {

// A picture of distinct 16-bit colours, opaque (Format_RGBA64): no two neighbours alike, both
// bytes of each sample used.
inline QImage Rgb16Pattern(int width, int height) {
  QImage picture(width, height, QImage::Format_RGBA64);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.setPixelColor(x, y, QColor::fromRgba64(quint16(x * 1733 + y * 91 + 7), quint16(y * 2311 + x * 13 + 300),
                                                     quint16((x + 1) * (y + 3) * 517), 65535));
  return picture;
}

// The picture as a progressive JPEG (several scans) at quality 90, as Qt's writer makes it;
// empty when the writer fails.
inline QByteArray ProgressiveJpeg(const QImage& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(90);
  writer.setProgressiveScanWrite(true);
  if (!writer.write(picture)) return {};
  return bytes;
}

// The picture with every pixel of the colour key transparent (its colour kept, alpha 0), as a
// decoder that honours a transparent colour gives it.
inline QImage WithTransparentKey(QImage picture, QRgba64 key) {
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgba64 c = picture.pixelColor(x, y).rgba64();
      if (c.red() == key.red() && c.green() == key.green() && c.blue() == key.blue())
        picture.setPixelColor(x, y, QColor::fromRgba64(c.red(), c.green(), c.blue(), 0));
    }
  return picture;
}

// A PNG of colour type 2 and depth 16 holding the picture's colours (alpha is not written), with
// a tRNS chunk naming key when there is one, and a gAMA chunk of fileGamma when it is above 0.
// Empty when libpng fails.
inline QByteArray Rgb16Png(const QImage& picture, std::optional<QRgba64> key, bool interlaced, double fileGamma = 0) {
  struct Sink {
    QByteArray bytes;
  } sink;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<std::vector<png_byte>> rows(size_t(picture.height()), std::vector<png_byte>(size_t(picture.width()) * 6));
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgba64 c = picture.pixelColor(x, y).rgba64();
      png_byte* out = rows[size_t(y)].data() + size_t(x) * 6;
      qToBigEndian<quint16>(c.red(), out);
      qToBigEndian<quint16>(c.green(), out + 2);
      qToBigEndian<quint16>(c.blue(), out + 4);
    }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_color_16 transparent{};
  if (key) {
    transparent.red = key->red();
    transparent.green = key->green();
    transparent.blue = key->blue();
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &sink,
      [](png_structp p, png_bytep data, png_size_t length) {
        static_cast<Sink*>(png_get_io_ptr(p))->bytes.append(reinterpret_cast<const char*>(data), qsizetype(length));
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(picture.width()), png_uint_32(picture.height()), 16, PNG_COLOR_TYPE_RGB,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (key) png_set_tRNS(png, info, nullptr, 0, &transparent);
  if (fileGamma > 0) png_set_gAMA(png, info, fileGamma);
  png_set_rows(png, info, pointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return sink.bytes;
}

// A small picture of distinct 8-bit colours, opaque (Format_RGB32).
inline QImage Rgb8Pattern(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, (x * y * 11 + 5) % 256));
  return picture;
}

enum class BmpHeader { Core, Info, V4, V5 };

// A 24-bit uncompressed BMP of the picture with the given header kind; stored top-down (a
// negative height) when asked, which the core header cannot say.
inline QByteArray Bmp24(const QImage& picture, BmpHeader kind, bool topDown = false) {
  const int headerSize = kind == BmpHeader::Core ? 12 : kind == BmpHeader::Info ? 40 : kind == BmpHeader::V4 ? 108 : 124;
  const int rowBytes = (picture.width() * 3 + 3) / 4 * 4;
  const int offset = 14 + headerSize;
  QByteArray out(offset + rowBytes * picture.height(), '\0');
  char* d = out.data();
  d[0] = 'B';
  d[1] = 'M';
  qToLittleEndian<quint32>(quint32(out.size()), d + 2);
  qToLittleEndian<quint32>(quint32(offset), d + 10);
  qToLittleEndian<quint32>(quint32(headerSize), d + 14);
  if (kind == BmpHeader::Core) {
    qToLittleEndian<quint16>(quint16(picture.width()), d + 18);
    qToLittleEndian<quint16>(quint16(picture.height()), d + 20);
    qToLittleEndian<quint16>(1, d + 22);
    qToLittleEndian<quint16>(24, d + 24);
  } else {
    qToLittleEndian<qint32>(picture.width(), d + 18);
    qToLittleEndian<qint32>(topDown ? -picture.height() : picture.height(), d + 22);
    qToLittleEndian<quint16>(1, d + 26);
    qToLittleEndian<quint16>(24, d + 28);
    qToLittleEndian<quint32>(quint32(rowBytes * picture.height()), d + 34);
    qToLittleEndian<quint32>(2835, d + 38);
    qToLittleEndian<quint32>(2835, d + 42);
    if (kind != BmpHeader::Info) qToLittleEndian<quint32>(0x73524742, d + 14 + 56);  // "sRGB" colour space
  }
  for (int y = 0; y < picture.height(); ++y) {
    char* row = d + offset + rowBytes * (topDown ? y : picture.height() - 1 - y);
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb c = picture.pixel(x, y);
      row[x * 3] = char(qBlue(c));
      row[x * 3 + 1] = char(qGreen(c));
      row[x * 3 + 2] = char(qRed(c));
    }
  }
  return out;
}

// The four colours of the run-length BMP and the GIF below.
inline const QRgb kGifColours[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};

// The picture that Rle8Bmp(width, height) holds: each row a run of five pixels, then the rest,
// in two of the four colours.
inline QImage RunsPattern(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, kGifColours[(y + (x < 5 ? 0 : 1)) % 4]);
  return picture;
}

// An 8-bit run-length coded BMP (information header) of RunsPattern, bottom-up: two runs and
// an end-of-row code a row, an end-of-picture code last. width must be above 5.
inline QByteArray Rle8Bmp(int width, int height) {
  QByteArray runs;
  for (int y = height - 1; y >= 0; --y)
    runs.append(char(5)).append(char(y % 4)).append(char(width - 5)).append(char((y + 1) % 4)).append(char(0)).append(char(0));
  runs.append(char(0)).append(char(1));
  const int offset = 14 + 40 + 4 * 4;
  QByteArray out(offset, '\0');
  char* d = out.data();
  d[0] = 'B';
  d[1] = 'M';
  qToLittleEndian<quint32>(quint32(offset + runs.size()), d + 2);
  qToLittleEndian<quint32>(quint32(offset), d + 10);
  qToLittleEndian<quint32>(40, d + 14);
  qToLittleEndian<qint32>(width, d + 18);
  qToLittleEndian<qint32>(height, d + 22);
  qToLittleEndian<quint16>(1, d + 26);
  qToLittleEndian<quint16>(8, d + 28);
  qToLittleEndian<quint32>(1, d + 30);  // 8-bit runs
  qToLittleEndian<quint32>(quint32(runs.size()), d + 34);
  qToLittleEndian<quint32>(4, d + 46);  // four colours in the table
  for (int i = 0; i < 4; ++i) {
    char* entry = d + 54 + i * 4;
    entry[0] = char(qBlue(kGifColours[i]));
    entry[1] = char(qGreen(kGifColours[i]));
    entry[2] = char(qRed(kGifColours[i]));
  }
  return out + runs;
}

// The picture that Gif(width, height) holds: diagonal stripes of the four colours.
inline QImage GifPattern(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, kGifColours[(x + y) % 4]);
  return picture;
}

// A GIF of GifPattern, coded with 3-bit LZW codes and a clear code before every two pixels, so
// that every code is a plain colour index.
inline QByteArray Gif(int width, int height) {
  QByteArray out("GIF89a");
  char screen[7];
  qToLittleEndian<quint16>(quint16(width), screen);
  qToLittleEndian<quint16>(quint16(height), screen + 2);
  screen[4] = char(0x81);  // a global table of four colours
  screen[5] = 0;
  screen[6] = 0;
  out.append(screen, 7);
  for (const QRgb c : kGifColours) out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
  char image[10] = {0x2C};
  qToLittleEndian<quint16>(quint16(width), image + 5);
  qToLittleEndian<quint16>(quint16(height), image + 7);
  out.append(image, 10);
  out.append(char(2));  // the smallest code size: 4 colours, clear = 4, end = 5
  QByteArray codes;
  quint32 bits = 0;
  int count = 0;
  const auto put = [&](int code) {
    bits |= quint32(code) << count;
    count += 3;
    while (count >= 8) {
      codes.append(char(bits & 0xFF));
      bits >>= 8;
      count -= 8;
    }
  };
  for (int i = 0; i < width * height; ++i) {
    if (i % 2 == 0) put(4);
    put((i % width + i / width) % 4);
  }
  put(5);
  if (count > 0) codes.append(char(bits & 0xFF));
  for (qsizetype at = 0; at < codes.size(); at += 255) {
    const QByteArray block = codes.mid(at, 255);
    out.append(char(block.size()));
    out.append(block);
  }
  out.append(char(0));
  out.append(';');
  return out;
}

}  // namespace MadePictures
