/*
 * Decodes one kind of TIFF through libtiff straight into a QImage. Takes and Read each open the
 * device afresh through a stream of their own and put the image to the same layout test, so Read
 * depends on no earlier call to Takes. Read then checks the size, decodes row by row, converts the
 * result and adds the colour profile and resolution. libtiff's messages gather in the stream's
 * why, from which Read fills the caller's reason.
 */
#include "osbridge/TiffDecoder.h"
#include "core/DecodeStop.h"
#include "osbridge/TiffStream.h"

#include <QColorSpace>
#include <QIODevice>

#include <tiffio.h>

#include <limits>
#include <memory>

namespace TiffDecoder {
namespace {

// Holds for a decoded TIFF row and for a QImage row alike, which lets Read decode without a buffer
// between them.
constexpr qint64 kBytesPerPixel = 4;

using Stream = TiffStream;
using Tiff = TiffStream::Tiff;

// The TIFF the device holds, opened from its start with errors kept in the stream; null when
// libtiff cannot read its header.
Tiff Open(Stream& stream) { return TiffStream::Open(stream, "r"); }

// Whether the open image is interleaved 8-bit RGB with one unassociated alpha, in strips.
bool IsStraightRgba8(TIFF* tiff) {
  uint16_t bits = 0, samples = 0, photometric = 0, planar = 0, sampleFormat = 0, extraCount = 0;
  uint16_t* extra = nullptr;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
  // Photometric and extra samples are asked for without defaults, so a file that lacks either tag
  // is refused. A fourth sample not declared as unassociated alpha is refused too.
  return !TIFFIsTiled(tiff) && TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) &&
         photometric == PHOTOMETRIC_RGB && bits == 8 && samples == 4 && planar == PLANARCONFIG_CONTIG &&
         sampleFormat == SAMPLEFORMAT_UINT && TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) &&
         extraCount == 1 && extra[0] == EXTRASAMPLE_UNASSALPHA;
}

// The profile the file names as the picture's colour space, as Qt's reader takes it.
void SetColourSpace(TIFF* tiff, QImage& picture) {
  uint32_t length = 0;
  void* profile = nullptr;
  if (!TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &length, &profile) || !profile || !length) return;
  const QColorSpace space = QColorSpace::fromIccProfile(QByteArray(static_cast<const char*>(profile), qsizetype(length)));
  if (space.isValid()) picture.setColorSpace(space);
}

// Needs both resolution tags; with one missing, or values DotsPerMetre turns down, the picture
// keeps the resolution it has.
void SetResolution(TIFF* tiff, QImage& picture) {
  float x = 0, y = 0;
  uint16_t unit = RESUNIT_NONE;
  if (!TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) || !TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y)) return;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  int dotsX = 0, dotsY = 0;
  if (!Stream::DotsPerMetre(x, y, unit, dotsX, dotsY)) return;
  picture.setDotsPerMeterX(dotsX);
  picture.setDotsPerMeterY(dotsY);
}

}  // namespace

bool Takes(QIODevice& device) {
  const qint64 at = device.pos();
  const QByteArray magic = device.seek(0) ? device.peek(4) : QByteArray();
  bool takes = false;
  // Classic TIFF in either byte order; BigTIFF has 43 in place of 42 ('*') and is not taken. A
  // device with fewer than four bytes matches neither.
  if (magic == QByteArrayLiteral("II*\0") || magic == QByteArrayLiteral("MM\0*")) {
    Stream stream{&device, {}};
    const Tiff tiff = Open(stream);
    takes = tiff && IsStraightRgba8(tiff.get());
  }
  device.seek(at);
  return takes;
}

QImage Read(QIODevice& device, qint64 limitBytes, QString& why) {
  Stream stream{&device, {}};
  QImage picture;
  if (const Tiff tiff = Open(stream); tiff && IsStraightRgba8(tiff.get())) {
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0 || width > uint32_t(std::numeric_limits<int>::max()) ||
        height > uint32_t(std::numeric_limits<int>::max()) ||
        qint64{width} * qint64{height} * kBytesPerPixel > limitBytes) {
      stream.why = QStringLiteral("The picture is too large to decode");
    } else if (TIFFScanlineSize64(tiff.get()) != uint64_t{width} * uint64_t(kBytesPerPixel)) {
      if (stream.why.isEmpty()) stream.why = QStringLiteral("The rows are not the size the header declares");
    } else {
      picture = QImage(int(width), int(height), QImage::Format_RGBA8888);
      if (picture.isNull()) stream.why = QStringLiteral("Out of memory");
      for (int y = 0; !picture.isNull() && y < picture.height(); ++y) {
        // Returns past the fallback reason at the end, so that an empty why tells a stop from a
        // failure.
        if (DecodeStop::Requested()) {
          why.clear();
          return {};
        }
        // One bad row drops the whole picture, and the null image ends the loop.
        if (TIFFReadScanline(tiff.get(), picture.scanLine(y), uint32_t(y)) != 1) picture = QImage();
      }
      if (!picture.isNull()) {
        // The same straight values in the program's usual order.
        picture = picture.convertToFormat(QImage::Format_ARGB32);
        SetColourSpace(tiff.get(), picture);
        SetResolution(tiff.get(), picture);
      }
    }
  } else if (tiff && stream.why.isEmpty()) {
    stream.why = QStringLiteral("Not an 8-bit RGBA TIFF with unassociated alpha");
  }
  // On success why is left as the caller passed it.
  if (picture.isNull()) why = stream.why.isEmpty() ? QStringLiteral("The TIFF cannot be read") : stream.why;
  return picture;
}

}  // namespace TiffDecoder
