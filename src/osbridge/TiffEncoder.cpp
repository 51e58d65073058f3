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
  bool inverted = false;    // grey written white at zero: each sample its opposite
  bool bilevel = false;     // 8-bit grey of black and white only, written 1 bit a sample

  qint64 RowBytes() const { return (qint64(image.width()) * samples * depth + 7) / 8; }
};

// picture as 8-bit grey when every pixel is opaque black or white; else null.
QImage BlackAndWhite(const QImage& picture) {
  if (picture.depth() > 32) return {};
  const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
  const QImage colours = picture.format() == QImage::Format_Grayscale8 ? picture : picture.convertToFormat(QImage::Format_ARGB32);
  if (grey.isNull() || colours.isNull()) return {};
  for (int y = 0; y < picture.height(); ++y) {
    if (colours.format() == QImage::Format_Grayscale8) {
      const uchar* line = colours.constScanLine(y);
      if (std::any_of(line, line + picture.width(), [](uchar v) { return v != 0 && v != 255; })) return {};
    } else {
      const auto* line = reinterpret_cast<const QRgb*>(colours.constScanLine(y));
      if (std::any_of(line, line + picture.width(), [](QRgb c) { return c != 0xFF000000u && c != 0xFFFFFFFFu; }))
        return {};
    }
  }
  return grey;
}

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

// The rows for a file laid out like like: a grey file's grey the way round it had it, and 1 bit a
// sample while the picture is still black and white.
TiffRows RowsFor(const QImage& picture, const std::optional<Layout>& like) {
  const bool whiteIsZero = like && like->greyPhotometric == PHOTOMETRIC_MINISWHITE;
  if (like && like->greyBits == 1)
    if (QImage bilevel = BlackAndWhite(picture); !bilevel.isNull()) {
      TiffRows rows{std::move(bilevel), PHOTOMETRIC_MINISBLACK, 1, 1, false, false};
      rows.bilevel = true;
      if (whiteIsZero) {
        rows.photometric = PHOTOMETRIC_MINISWHITE;
        rows.inverted = true;
      }
      return rows;
    }
  TiffRows rows = RowsFor(picture);
  if (whiteIsZero && rows.photometric == PHOTOMETRIC_MINISBLACK) {
    rows.photometric = PHOTOMETRIC_MINISWHITE;
    rows.inverted = true;
  }
  return rows;
}

bool IsFax(int compression) {
  return compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4;
}

// Whether compression can code the rows: the fax codings take bilevel rows only.
bool Known(int compression, const TiffRows& rows) {
  return compression == COMPRESSION_NONE || compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE ||
         compression == COMPRESSION_PACKBITS || (IsFax(compression) && rows.bilevel);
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
// have no order that differences would follow, libtiff takes none below 8 bits).
uint16_t PredictorFor(const TiffRows& rows, int compression, const std::optional<Layout>& like) {
  if ((compression != COMPRESSION_LZW && compression != COMPRESSION_ADOBE_DEFLATE) ||
      rows.photometric == PHOTOMETRIC_PALETTE || rows.depth < 8)
    return PREDICTOR_NONE;
  if (like && (like->predictor == PREDICTOR_NONE || like->predictor == PREDICTOR_HORIZONTAL))
    return uint16_t(like->predictor);
  return PREDICTOR_HORIZONTAL;
}

// The fields of like that describe the picture, which no edit changes, and its texts.
void SetDescribingFields(TIFF* t, const TiffRows& rows, int compression, const Layout& like) {
  if (like.fillOrder == FILLORDER_MSB2LSB || like.fillOrder == FILLORDER_LSB2MSB)
    TIFFSetField(t, TIFFTAG_FILLORDER, like.fillOrder);
  if (like.whitePoint.size() == 2) TIFFSetField(t, TIFFTAG_WHITEPOINT, like.whitePoint.data());
  if (like.primaries.size() == 6) TIFFSetField(t, TIFFTAG_PRIMARYCHROMATICITIES, like.primaries.data());
  if (like.pageNumber) TIFFSetField(t, TIFFTAG_PAGENUMBER, like.pageNumber->first, like.pageNumber->second);
  if (like.subfileType) TIFFSetField(t, TIFFTAG_SUBFILETYPE, *like.subfileType);
  // Only unsigned samples are written, whatever the file held.
  if (like.unsignedSamples) TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, uint16_t(SAMPLEFORMAT_UINT));
  // A fax coding's options belong to the file's own coding.
  if (like.faxOptions && rows.bilevel && compression == like.compression) {
    if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, *like.faxOptions);
    if (compression == COMPRESSION_CCITTFAX4) TIFFSetField(t, TIFFTAG_GROUP4OPTIONS, *like.faxOptions);
  }
  for (const auto& [tag, text] : like.texts) TIFFSetField(t, tag, text.constData());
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
  const int pixelBits = rows.samples * rows.depth;
  const qint64 rowBytes = rows.RowBytes();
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
  if (like && like->resolution) {
    TIFFSetField(t, TIFFTAG_XRESOLUTION, like->resolution->x);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, like->resolution->y);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, uint16_t(like->resolution->unit));
  }
  if (like) SetDescribingFields(t, rows, compression, *like);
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
    if (rows.bilevel) {
      // White is 1 where black is zero, and 0 where white is; the first pixel in the high bit.
      std::fill(scratch.begin(), scratch.end(), uchar(0));
      for (uint32_t x = 0; x < width; ++x)
        if ((line[x] != 0) != rows.inverted) scratch[x / 8] |= uchar(0x80u >> (x % 8));
    } else if (rows.inverted && rows.depth == 16) {
      const auto* from = reinterpret_cast<const uint16_t*>(line);
      auto* to = reinterpret_cast<uint16_t*>(scratch.data());
      for (uint32_t x = 0; x < width; ++x) to[x] = uint16_t(65535u - from[x]);
    } else if (rows.inverted) {
      for (uint32_t x = 0; x < width; ++x) scratch[x] = uchar(255u - line[x]);
    } else if (!rows.dropFourth) {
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
  // One band of tiles at a time, the parts past the picture's edges zero. Tiles are multiples of
  // 16 pixels wide: each starts on a whole byte.
  const uint32_t across = (width + like->tileWidth - 1) / like->tileWidth;
  const auto tileBytes = size_t(TIFFTileSize64(t));
  const size_t tileRowBytes = (size_t(like->tileWidth) * size_t(pixelBits) + 7) / 8;
  std::vector<uchar> band;
  for (uint32_t top = 0; top < height; top += like->tileLength) {
    band.assign(size_t(across) * tileBytes, 0);
    for (uint32_t r = 0; r < like->tileLength && top + r < height; ++r) {
      const uchar* line = row(top + r);
      for (uint32_t column = 0; column < across; ++column) {
        const uint32_t left = column * like->tileWidth, count = std::min(like->tileWidth, width - left);
        std::memcpy(band.data() + column * tileBytes + r * tileRowBytes, line + size_t(left) * size_t(pixelBits) / 8,
                    (size_t(count) * size_t(pixelBits) + 7) / 8);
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
  const TiffRows rows = RowsFor(picture, like);
  if (rows.image.isNull()) return fail(QStringLiteral("Out of memory"));
  // libtiff goes back to write its directory: the file is made in memory, then written at once.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadWrite);
  TiffStream stream{&buffer, {}};
  if (!WriteTiff(rows, picture, Known(compression, rows) ? compression : DefaultCompression(), like, stream))
    return fail(stream.why);
  if (device.write(bytes) != bytes.size()) return fail(device.errorString());
  return true;
}

}  // namespace TiffEncoder
