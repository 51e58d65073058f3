#include "osbridge/TiffEncoder.h"
#include "osbridge/TiffStream.h"

#include <QBuffer>
#include <QColorSpace>

#include <algorithm>
#include <cmath>
#include <cstring>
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
    case QImage::Format_Indexed8: {
      // A TIFF palette has no alpha: a see-through one goes as RGBA below. (One table, looked
      // through from its own begin to its own end.)
      const QList<QRgb> table = picture.colorTable();
      if (std::all_of(table.cbegin(), table.cend(), [](QRgb c) { return qAlpha(c) == 255; }))
        return {picture, PHOTOMETRIC_PALETTE, 1, 8, false, false};
      break;
    }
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

// Tiles far beyond any a writer makes: a file that asks for them is written in strips.
constexpr qint64 kLargestTileBytes = 64 << 20;

// Whether the rows are written in tiles of like's size: libtiff's tiles are multiples of 16.
bool InTiles(const TiffRows& rows, const std::optional<Layout>& like) {
  if (!like || like->tileWidth == 0 || like->tileLength == 0 || like->tileWidth % 16 || like->tileLength % 16) return false;
  return qint64(like->tileWidth) * like->tileLength * rows.samples * rows.depth / 8 <= kLargestTileBytes;
}

// The predictor LZW and Deflate rows get: the file's own where it had one the samples take,
// else the horizontal one; PREDICTOR_NONE where there is none to write (a palette's indices
// have no order that differences would follow).
uint16_t PredictorFor(const TiffRows& rows, int compression, const std::optional<Layout>& like) {
  if ((compression != COMPRESSION_LZW && compression != COMPRESSION_ADOBE_DEFLATE) ||
      rows.photometric == PHOTOMETRIC_PALETTE)
    return PREDICTOR_NONE;
  if (like && (like->predictor == PREDICTOR_NONE || like->predictor == PREDICTOR_HORIZONTAL))
    return uint16_t(like->predictor);
  return PREDICTOR_HORIZONTAL;
}

Layout::Resolution Swapped(const Layout::Resolution& resolution) {
  return {resolution.y, resolution.x, resolution.unit};
}

// Dots per inch as written for dots per metre: the whole number that reads back as the same
// dots per metre where there is one (72, not 72.009), else the exact value.
float PerInch(int dotsPerMetre) {
  const double perInch = dotsPerMetre * 0.0254, whole = std::round(perInch);
  return float(qRound(whole / 0.0254) == dotsPerMetre ? whole : perInch);
}

// The resolution written. A TIFF written in place of another keeps the other's fields as they
// are, or none where it had none: no edit changes them, and a picture's own may be the one an
// edit's undo copy was stored with. Turned a quarter, they are swapped; whether it was turned
// the picture's resolution tells where it is still the file's read one way or the other, else
// its size does. Without such a file, the picture's own.
std::optional<Layout::Resolution> ResolutionFor(const QImage& picture, const std::optional<Layout>& like) {
  if (like) {
    if (!like->resolution) return std::nullopt;
    bool turned = like->width != like->height && picture.width() == like->height && picture.height() == like->width;
    int x = 0, y = 0;
    if (TiffStream::DotsPerMetre(like->resolution->x, like->resolution->y, like->resolution->unit, x, y) && x != y) {
      const QSize now(picture.dotsPerMeterX(), picture.dotsPerMeterY()), read(x, y);
      if (now == read || now == read.transposed()) turned = now != read;
    }
    return turned ? Swapped(*like->resolution) : *like->resolution;
  }
  const int x = picture.dotsPerMeterX(), y = picture.dotsPerMeterY();
  if (x <= 0 || y <= 0) return std::nullopt;
  return Layout::Resolution{PerInch(x), PerInch(y), RESUNIT_INCH};
}

bool WriteTiff(const TiffRows& rows, const QImage& picture, int compression, const std::optional<Layout>& like,
               TiffStream& stream) {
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
  if (const uint16_t predictor = PredictorFor(rows, compression, like); predictor != PREDICTOR_NONE)
    TIFFSetField(t, TIFFTAG_PREDICTOR, predictor);
  if (rows.alpha) {
    const uint16_t extra[] = {rows.associated ? uint16_t(EXTRASAMPLE_ASSOCALPHA) : uint16_t(EXTRASAMPLE_UNASSALPHA)};
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
  }
  const qint64 pixelBytes = qint64(rows.samples) * rows.depth / 8, rowBytes = qint64(width) * pixelBytes;
  const bool tiled = InTiles(rows, like);
  if (tiled) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, like->tileWidth);
    TIFFSetField(t, TIFFTAG_TILELENGTH, like->tileLength);
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(std::clamp<qint64>(kStripBytes / std::max<qint64>(rowBytes, 1), 1, height)));
  }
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
  if (const std::optional<Layout::Resolution> resolution = ResolutionFor(picture, like)) {
    TIFFSetField(t, TIFFTAG_XRESOLUTION, resolution->x);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, resolution->y);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, uint16_t(resolution->unit));
  }
  // A colour profile describes RGB samples; on grey or a palette it would not fit.
  if (picture.colorSpace().isValid() && rows.photometric == PHOTOMETRIC_RGB) {
    const QByteArray icc = picture.colorSpace().iccProfile();
    if (!icc.isEmpty()) TIFFSetField(t, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.constData());
  }
  // Row y's samples as written, in a buffer of their own: the predictor works on the rows it is
  // given, and the picture's may be shared with the caller's.
  std::vector<uchar> scratch(static_cast<size_t>(rowBytes));
  const auto row = [&](uint32_t y) {
    const uchar* line = rows.image.constScanLine(int(y));
    if (!rows.dropFourth) {
      std::memcpy(scratch.data(), line, scratch.size());
    } else {
      const auto* words = reinterpret_cast<const QRgba64*>(line);
      auto* packed = reinterpret_cast<uint16_t*>(scratch.data());
      for (uint32_t x = 0; x < width; ++x) {
        packed[x * 3] = words[x].red();
        packed[x * 3 + 1] = words[x].green();
        packed[x * 3 + 2] = words[x].blue();
      }
    }
    return scratch.data();
  };
  if (!tiled) {
    for (uint32_t y = 0; y < height; ++y)
      if (TIFFWriteScanline(t, row(y), y, 0) != 1) return false;
    return TIFFFlush(t) == 1;
  }
  // One band of tiles at a time, the parts past the picture's edges zero.
  const uint32_t across = (width + like->tileWidth - 1) / like->tileWidth;
  const auto tileBytes = size_t(TIFFTileSize64(t));
  const size_t tileRowBytes = size_t(like->tileWidth * pixelBytes);
  std::vector<uchar> band;
  for (uint32_t top = 0; top < height; top += like->tileLength) {
    band.assign(size_t(across) * tileBytes, 0);
    for (uint32_t r = 0; r < like->tileLength && top + r < height; ++r) {
      const uchar* line = row(top + r);
      for (uint32_t column = 0; column < across; ++column) {
        const uint32_t left = column * like->tileWidth, count = std::min(like->tileWidth, width - left);
        std::memcpy(band.data() + column * tileBytes + r * tileRowBytes, line + left * pixelBytes,
                    size_t(count * pixelBytes));
      }
    }
    for (uint32_t column = 0; column < across; ++column)
      if (TIFFWriteEncodedTile(t, TIFFComputeTile(t, column * like->tileWidth, top, 0, 0),
                               band.data() + column * tileBytes, tmsize_t(tileBytes)) < 0)
        return false;
  }
  return TIFFFlush(t) == 1;
}

}  // namespace

int DefaultCompression() { return COMPRESSION_LZW; }

bool Encode(const QImage& picture, QIODevice& device, int compression, QString* whyNot,
            const std::optional<Layout>& like) {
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
  if (!WriteTiff(rows, picture, Known(compression) ? compression : DefaultCompression(), like, stream))
    return fail(stream.why);
  if (device.write(bytes) != bytes.size()) return fail(device.errorString());
  return true;
}

}  // namespace TiffEncoder
