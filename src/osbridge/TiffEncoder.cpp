#include "osbridge/TiffEncoder.h"
#include "osbridge/TiffStream.h"

#include <QBuffer>
#include <QColorSpace>

#include <algorithm>
#include <vector>

namespace TiffEncoder {
namespace {

// Strips of about this many bytes: large enough that LZW and Deflate find their repeats.
constexpr qint64 kStripBytes = 256 * 1024;

// The picture's rows as libtiff takes them: samples of depth bits, interleaved.
struct TiffRows {
  QImage image;
  uint16_t photometric;
  uint16_t samples;
  uint16_t depth;
  bool alpha;
  bool dropFourth;  // 16-bit RGBX words whose fourth sample is not written
  bool associated = false;  // alpha premultiplied into the colours, as the picture holds it
};

TiffRows RowsFor(const QImage& picture) {
  switch (picture.format()) {
    case QImage::Format_Grayscale8: return {picture, PHOTOMETRIC_MINISBLACK, 1, 8, false, false};
    case QImage::Format_Grayscale16: return {picture, PHOTOMETRIC_MINISBLACK, 1, 16, false, false};
    case QImage::Format_Indexed8:
      // A TIFF palette has no alpha: a see-through one goes as RGBA below.
      if (std::all_of(picture.colorTable().begin(), picture.colorTable().end(), [](QRgb c) { return qAlpha(c) == 255; }))
        return {picture, PHOTOMETRIC_PALETTE, 1, 8, false, false};
      break;
    default: break;
  }
  const bool alpha = picture.hasAlphaChannel();
  // Premultiplied colours are written as they are: taking them back to straight ones would move
  // the half-transparent values.
  const bool premultiplied = picture.pixelFormat().premultiplied() == QPixelFormat::Premultiplied;
  if (picture.depth() == 64) {
    if (alpha)
      return {picture.convertToFormat(premultiplied ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA64),
              PHOTOMETRIC_RGB, 4, 16, true, false, premultiplied};
    return {picture.convertToFormat(QImage::Format_RGBX64), PHOTOMETRIC_RGB, 3, 16, false, true};
  }
  if (alpha)
    return {picture.convertToFormat(premultiplied ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888),
            PHOTOMETRIC_RGB, 4, 8, true, false, premultiplied};
  return {picture.convertToFormat(QImage::Format_RGB888), PHOTOMETRIC_RGB, 3, 8, false, false};
}

bool Known(int compression) {
  return compression == COMPRESSION_NONE || compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE ||
         compression == COMPRESSION_PACKBITS;
}

bool WriteTiff(const TiffRows& rows, const QImage& picture, int compression, TiffStream& stream) {
  const TiffStream::Tiff tiff = TiffStream::Open(stream, "w");
  if (!tiff) return false;
  TIFF* t = tiff.get();
  const auto width = uint32_t(rows.image.width()), height = uint32_t(rows.image.height());
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, rows.depth);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, rows.samples);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, rows.photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(compression));
  // 8-bit samples only: Qt's reader gives 16-bit samples written with the predictor back wrong.
  if ((compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE) &&
      rows.photometric != PHOTOMETRIC_PALETTE && rows.depth == 8)
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  if (rows.alpha) {
    const uint16_t extra[] = {rows.associated ? uint16_t(EXTRASAMPLE_ASSOCALPHA) : uint16_t(EXTRASAMPLE_UNASSALPHA)};
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
  }
  const qint64 rowBytes = qint64(width) * rows.samples * rows.depth / 8;
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(std::clamp<qint64>(kStripBytes / std::max<qint64>(rowBytes, 1), 1, height)));
  std::vector<uint16_t> map[3];
  if (rows.photometric == PHOTOMETRIC_PALETTE) {
    const QList<QRgb> table = rows.image.colorTable();
    for (auto& channel : map) channel.assign(256, 0);
    for (qsizetype i = 0; i < table.size() && i < 256; ++i) {
      map[0][size_t(i)] = uint16_t(qRed(table[i]) * 257);
      map[1][size_t(i)] = uint16_t(qGreen(table[i]) * 257);
      map[2][size_t(i)] = uint16_t(qBlue(table[i]) * 257);
    }
    TIFFSetField(t, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
  }
  if (picture.dotsPerMeterX() > 0 && picture.dotsPerMeterY() > 0) {
    TIFFSetField(t, TIFFTAG_XRESOLUTION, float(picture.dotsPerMeterX() * 0.0254));
    TIFFSetField(t, TIFFTAG_YRESOLUTION, float(picture.dotsPerMeterY() * 0.0254));
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
  }
  // A colour profile describes RGB samples; on grey or a palette it would not fit.
  if (picture.colorSpace().isValid() && rows.photometric == PHOTOMETRIC_RGB) {
    const QByteArray icc = picture.colorSpace().iccProfile();
    if (!icc.isEmpty()) TIFFSetField(t, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.constData());
  }
  std::vector<uint16_t> packed(rows.dropFourth ? size_t(width) * 3 : 0);
  for (uint32_t y = 0; y < height; ++y) {
    const uchar* line = rows.image.constScanLine(int(y));
    if (rows.dropFourth) {
      const auto* words = reinterpret_cast<const QRgba64*>(line);
      for (uint32_t x = 0; x < width; ++x) {
        packed[x * 3] = words[x].red();
        packed[x * 3 + 1] = words[x].green();
        packed[x * 3 + 2] = words[x].blue();
      }
      line = reinterpret_cast<const uchar*>(packed.data());
    }
    if (TIFFWriteScanline(t, const_cast<uchar*>(line), y, 0) != 1) return false;
  }
  return TIFFFlush(t) == 1;
}

}  // namespace

int DefaultCompression() { return COMPRESSION_LZW; }

bool Encode(const QImage& picture, QIODevice& device, int compression, QString* whyNot) {
  const auto fail = [whyNot](const QString& why) {
    if (whyNot) *whyNot = why.isEmpty() ? QStringLiteral("The TIFF cannot be written") : why;
    return false;
  };
  if (picture.isNull()) return fail(QStringLiteral("Image is empty"));
  const TiffRows rows = RowsFor(picture);
  if (rows.image.isNull()) return fail(QStringLiteral("Out of memory"));
  // libtiff goes back to write its directory: the file is made in memory, then written at once.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadWrite);
  TiffStream stream{&buffer, {}};
  if (!WriteTiff(rows, picture, Known(compression) ? compression : DefaultCompression(), stream))
    return fail(stream.why);
  if (device.write(bytes) != bytes.size()) return fail(device.errorString());
  return true;
}

}  // namespace TiffEncoder
