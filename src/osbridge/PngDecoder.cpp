#include "osbridge/PngDecoder.h"
#include "core/DecodeStop.h"
#include "osbridge/PngStream.h"

#include <QColorSpace>
#include <QIODevice>

#include <png.h>

#include <csetjmp>
#include <vector>

namespace PngDecoder {
namespace {

constexpr int kSignatureBytes = 8;
// Signature, IHDR length and type, width, height, bit depth, colour type.
constexpr int kHeaderBytes = 26;
constexpr int kDepthAt = 24;
constexpr int kColourTypeAt = 25;
// Four channels of 16 bits.
constexpr qint64 kBytesPerPixel = 8;

void PngRead(png_structp png, png_bytep data, png_size_t length) {
  auto* source = static_cast<PngStream*>(png_get_io_ptr(png));
  if (source->device->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length))
    png_error(png, "The file ends before its picture does");
}

// libpng reports a failure by a long jump back into the function that set the jump point, so
// the two functions below hold nothing with a destructor.

// Reads the chunks before the pixels and sets up 16-bit RGBA rows in the machine's order.
bool ReadHeader(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  if (png_get_bit_depth(png, info) != 16 || png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB) return false;
  if (png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_tRNS_to_alpha(png);
  else
    png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
  if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) png_set_swap(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return png_get_rowbytes(png, info) == png_get_image_width(png, info) * size_t(kBytesPerPixel);
}

// Reads every row, pass by pass, and the end of the PNG. Before each row it looks at the
// thread's stop flag: a stopped read sets stopped and answers false, as a failed one does.
bool ReadRows(png_structp png, png_infop info, png_bytepp rows, png_uint_32 height, int passes, bool* stopped) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) {
      if (DecodeStop::Requested()) {
        *stopped = true;
        return false;
      }
      png_read_row(png, rows[y], nullptr);
    }
  png_read_end(png, info);
  return true;
}

// Reads every row and the end of the PNG, each row into the same memory.
bool ReadToItsEnd(png_structp png, png_infop info, std::vector<png_byte>* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  row->resize(png_get_rowbytes(png, info));
  const png_uint_32 height = png_get_image_height(png, info);
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row->data(), nullptr);
  png_read_end(png, nullptr);
  return true;
}

// What the file says about its colours, as Qt's own reader takes it: a profile first, then the
// sRGB chunk, then a gamma over the file's chromaticities (cHRM), or over sRGB's without them.
QColorSpace ColourSpaceOf(png_structp png, png_infop info) {
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 length = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &length) && profile && length) {
    const QColorSpace space =
        QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(profile), qsizetype(length)));
    if (space.isValid()) return space;
  }
  if (png_get_valid(png, info, PNG_INFO_sRGB)) return QColorSpace(QColorSpace::SRgb);
  double gamma = 0;
  if (!png_get_gAMA(png, info, &gamma) || gamma <= 0) return {};
  double white[2], red[2], green[2], blue[2];
  if (png_get_cHRM(png, info, &white[0], &white[1], &red[0], &red[1], &green[0], &green[1], &blue[0], &blue[1])) {
    const QColorSpace space({white[0], white[1]}, {red[0], red[1]}, {green[0], green[1]}, {blue[0], blue[1]},
                            QColorSpace::TransferFunction::Gamma, float(1.0 / gamma));
    if (space.isValid()) return space;
  }
  return QColorSpace(QColorSpace::Primaries::SRgb, float(1.0 / gamma));
}

void SetResolution(png_structp png, png_infop info, QImage& picture) {
  png_uint_32 x = 0, y = 0;
  int unit = 0;
  if (!png_get_pHYs(png, info, &x, &y, &unit) || unit != PNG_RESOLUTION_METER || !x || !y) return;
  picture.setDotsPerMeterX(int(x));
  picture.setDotsPerMeterY(int(y));
}

}  // namespace

bool Takes(QIODevice& device) {
  const qint64 at = device.pos();
  if (!device.seek(0)) return false;
  const QByteArray header = device.read(kHeaderBytes);
  device.seek(at);
  return header.size() == kHeaderBytes &&
         png_sig_cmp(reinterpret_cast<png_const_bytep>(header.constData()), 0, kSignatureBytes) == 0 &&
         header.mid(12, 4) == "IHDR" && quint8(header[kDepthAt]) == 16 &&
         quint8(header[kColourTypeAt]) == PNG_COLOR_TYPE_RGB;
}

QImage Read(QIODevice& device, qint64 limitBytes, QString& why) {
  PngStream source{&device, {}};
  if (!device.seek(0)) {
    why = device.errorString();
    return {};
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, PngStream::Failed, PngStream::Warned);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    why = QStringLiteral("Out of memory");
    return {};
  }
  png_set_read_fn(png, &source, PngRead);
  QImage picture;
  if (ReadHeader(png, info)) {
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (qint64{width} * qint64{height} * kBytesPerPixel > limitBytes) {
      source.why = QStringLiteral("The picture is too large to decode");
    } else {
      // Without a transparent colour every pixel is opaque: the alpha filled in is no channel of
      // the file's, and a write of the picture stores none.
      picture = QImage(int(width), int(height),
                       png_get_valid(png, info, PNG_INFO_tRNS) ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
      if (picture.isNull()) source.why = QStringLiteral("Out of memory");
    }
  } else if (source.why.isEmpty()) {
    source.why = QStringLiteral("Not a 16-bit truecolour PNG");
  }
  if (!picture.isNull()) {
    std::vector<png_bytep> rows(size_t(picture.height()));
    for (int y = 0; y < picture.height(); ++y) rows[size_t(y)] = picture.scanLine(y);
    const int passes = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7 ? PNG_INTERLACE_ADAM7_PASSES : 1;
    bool stopped = false;
    if (ReadRows(png, info, rows.data(), png_uint_32(picture.height()), passes, &stopped)) {
      picture.setColorSpace(ColourSpaceOf(png, info));
      SetResolution(png, info, picture);
    } else {
      picture = QImage();
      if (stopped) source.why.clear();
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (picture.isNull()) why = source.why;
  return picture;
}

QString Failure(QIODevice& device) {
  PngStream source{&device, {}};
  if (!device.seek(0)) return {};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, PngStream::Failed, PngStream::Warned);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_byte> row;
  bool read = false;
  if (info) {
    png_set_read_fn(png, &source, PngRead);
    read = ReadToItsEnd(png, info, &row);
  }
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  return read ? QString() : source.why;
}

}  // namespace PngDecoder
