#include "osbridge/PngEncoder.h"
#include "osbridge/PngStream.h"

#include <QColorSpace>
#include <QIODevice>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

namespace PngEncoder {
namespace {

// The zlib level and row filter of vips' own PNG writer: unfiltered rows deflate several times
// faster than libpng's adaptive choice, for files about a fifth larger.
constexpr int kPngCompression = 6;

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngStream*>(png_get_io_ptr(png));
  if (sink->device->write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length)) {
    sink->why = sink->device->errorString();
    png_error(png, "write failed");
  }
}

void PngFlush(png_structp) {}


// The picture's rows as libpng takes them, and how: 8-bit or 16-bit grey, 16-bit RGB(A), or
// 8-bit RGB(A) from Qt's 32-bit B, G, R, A words; an opaque picture's unused channel is dropped.
struct PngRows {
  QImage image;
  int colourType;
  int depth;
  bool bgr;
  bool filler;
};

PngRows RowsFor(const QImage& picture) {
  switch (picture.format()) {
    case QImage::Format_Grayscale8: return {picture, PNG_COLOR_TYPE_GRAY, 8, false, false};
    case QImage::Format_Grayscale16: return {picture, PNG_COLOR_TYPE_GRAY, 16, false, false};
    case QImage::Format_RGBX64: return {picture, PNG_COLOR_TYPE_RGB, 16, false, true};
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
      return {picture.convertToFormat(QImage::Format_RGBA64), PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false};
    default: break;
  }
  if (picture.hasAlphaChannel())
    return {picture.convertToFormat(QImage::Format_ARGB32), PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false};
  return {picture.convertToFormat(QImage::Format_RGB32), PNG_COLOR_TYPE_RGB, 8, true, true};
}

// Whether libpng writes key as it is: 1 to 79 Latin-1 characters, printable ones (no control
// character, no no-break space) with single spaces between words. libpng rewrites any other key
// with a warning, and fails the whole picture when nothing of the key is left. The keyword of
// every text chunk is Latin-1, so a key beyond it has no place either.
bool PngTakesKey(const QString& key) {
  constexpr qsizetype kLongestKey = 79;
  if (key.isEmpty() || key.size() > kLongestKey || key.front() == u' ' || key.back() == u' ') return false;
  for (qsizetype i = 0; i < key.size(); ++i) {
    const char16_t c = key[i].unicode();
    if (c == u' ' ? key[i - 1] == u' ' : c < 33 || (c > 126 && c < 161) || c > 255) return false;
  }
  return true;
}

// The chunks Qt's writer gives a picture besides its rows: colour profile, resolution, and the
// texts whose keys a PNG holds as they are.
struct PngChunks {
  QByteArray profile;
  QByteArray profileName;
  int dotsPerMeterX;
  int dotsPerMeterY;
  std::vector<QByteArray> keys;
  std::vector<QByteArray> values;
  std::vector<png_text> texts;  // pointing into keys and values

  QStringList leftOut;       // the texts' keys a PNG cannot hold as they are

  explicit PngChunks(const QImage& picture)
      : dotsPerMeterX(picture.dotsPerMeterX()), dotsPerMeterY(picture.dotsPerMeterY()) {
    const QColorSpace colourSpace = picture.colorSpace();
    if (colourSpace.isValid()) {
      profile = colourSpace.iccProfile();
      profileName = colourSpace.description().toLatin1();
      if (profileName.isEmpty()) profileName = QByteArrayLiteral("Custom");
    }
    for (const QString& key : picture.textKeys()) {
      const QString value = picture.text(key);
      if (value.isEmpty()) continue;
      if (!PngTakesKey(key)) {
        leftOut.append(key);
        continue;
      }
      const bool latin1 = std::all_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 0x100; });
      keys.push_back(key.toLatin1());
      values.push_back(latin1 ? value.toLatin1() : value.toUtf8());
      png_text text{};
      if (latin1) {
        text.compression = values.back().size() > 40 ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
        text.text_length = size_t(values.back().size());
      } else {
        text.compression = PNG_ITXT_COMPRESSION_NONE;
        text.itxt_length = size_t(values.back().size());
      }
      texts.push_back(text);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
      texts[i].key = keys[i].data();
      texts[i].text = values[i].data();
    }
  }
};

// libpng reports a failure by a long jump back into this function, so nothing in it has a
// destructor: what the file needs is made by the caller.
bool WritePng(const PngRows& rows, PngChunks& chunks, PngStream& sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, PngStream::Failed, PngStream::Warned);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    sink.why = QStringLiteral("Out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, PngWrite, PngFlush);
  // A profile that does not fit the rows (an RGB one on grey) is left out, not the picture.
  png_set_benign_errors(png, 1);
  png_set_compression_level(png, kPngCompression);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, png_uint_32(rows.image.width()), png_uint_32(rows.image.height()), rows.depth,
               rows.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (!chunks.profile.isEmpty())
    png_set_iCCP(png, info, chunks.profileName.constData(), PNG_COMPRESSION_TYPE_BASE,
                 reinterpret_cast<png_const_bytep>(chunks.profile.constData()), png_uint_32(chunks.profile.size()));
  if (chunks.dotsPerMeterX > 0 || chunks.dotsPerMeterY > 0)
    png_set_pHYs(png, info, png_uint_32(chunks.dotsPerMeterX), png_uint_32(chunks.dotsPerMeterY),
                 PNG_RESOLUTION_METER);
  if (!chunks.texts.empty()) png_set_text(png, info, chunks.texts.data(), int(chunks.texts.size()));
  png_write_info(png, info);
  // Qt's 32-bit words lie B, G, R, A in memory, and its 16-bit channels in the machine's order.
  if (rows.bgr) png_set_bgr(png);
  if (rows.filler) png_set_filler(png, 0, PNG_FILLER_AFTER);
  if (rows.depth == 16 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN) png_set_swap(png);
  for (int y = 0; y < rows.image.height(); ++y)
    png_write_row(png, const_cast<png_bytep>(rows.image.constScanLine(y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}


}  // namespace

bool Encode(const QImage& picture, QIODevice& device, QString* whyNot, QStringList* leftOutKeys) {
  const PngRows rows = RowsFor(picture);
  PngStream sink{&device, {}};
  if (rows.image.isNull()) sink.why = QStringLiteral("Image is empty");
  PngChunks chunks(picture);
  if (leftOutKeys) *leftOutKeys = chunks.leftOut;
  if (!rows.image.isNull() && WritePng(rows, chunks, sink)) return true;
  if (whyNot) *whyNot = sink.why;
  return false;
}

}  // namespace PngEncoder
