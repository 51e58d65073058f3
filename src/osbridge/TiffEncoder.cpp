#include "osbridge/TiffEncoder.h"
#include "osbridge/TiffStream.h"

#include <QBuffer>
#include <QFile>
#include <QColorSpace>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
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
  // Planes only where there are samples to part: grey, a palette and bilevel rows have one.
  const bool planar = like && like->planar && rows.samples > 1 && rows.depth >= 8;
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(compression));
  if (const uint16_t predictor = PredictorFor(rows, compression, like); predictor != PREDICTOR_NONE)
    TIFFSetField(t, TIFFTAG_PREDICTOR, predictor);
  if (rows.alpha) {
    const uint16_t extra[] = {rows.associated ? uint16_t(EXTRASAMPLE_ASSOCALPHA) : uint16_t(EXTRASAMPLE_UNASSALPHA)};
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
  }
  const uint16_t planes = planar ? rows.samples : 1;
  const int pixelBits = planar ? rows.depth : rows.samples * rows.depth;
  const qint64 rowBytes = rows.RowBytes();
  const bool tiled = InTiles(rows, like);
  if (tiled) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, like->tileWidth);
    TIFFSetField(t, TIFFTAG_TILELENGTH, like->tileLength);
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP,
                 uint32_t(std::clamp<qint64>(kStripBytes * planes / std::max<qint64>(rowBytes, 1), 1, height)));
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
  // Row y's samples of plane p alone where the samples go in planes; else all of them.
  std::vector<uchar> plane(planar ? size_t(width) * rows.depth / 8 : 0);
  const auto line = [&](uint32_t y, uint16_t p) {
    const uchar* all = row(y);
    if (!planar) return all;
    const size_t bytes = rows.depth / 8;
    for (uint32_t x = 0; x < width; ++x)
      std::memcpy(plane.data() + x * bytes, all + (size_t(x) * rows.samples + p) * bytes, bytes);
    return static_cast<const uchar*>(plane.data());
  };
  if (!tiled) {
    // libtiff takes a plane's rows whole before the next plane's.
    for (uint16_t p = 0; p < planes; ++p)
      for (uint32_t y = 0; y < height; ++y)
        if (TIFFWriteScanline(t, const_cast<uchar*>(line(y, p)), y, p) != 1) return false;
    return TIFFFlush(t) == 1;
  }
  // One band of tiles at a time, the parts past the picture's edges zero. Tiles are multiples of
  // 16 pixels wide: each starts on a whole byte.
  const uint32_t across = (width + like->tileWidth - 1) / like->tileWidth;
  const auto tileBytes = size_t(TIFFTileSize64(t));
  const size_t tileRowBytes = (size_t(like->tileWidth) * size_t(pixelBits) + 7) / 8;
  std::vector<uchar> band;
  for (uint16_t p = 0; p < planes; ++p)
    for (uint32_t top = 0; top < height; top += like->tileLength) {
      band.assign(size_t(across) * tileBytes, 0);
      for (uint32_t r = 0; r < like->tileLength && top + r < height; ++r) {
        const uchar* samples = line(top + r, p);
        for (uint32_t column = 0; column < across; ++column) {
          const uint32_t left = column * like->tileWidth, count = std::min(like->tileWidth, width - left);
          std::memcpy(band.data() + column * tileBytes + r * tileRowBytes,
                      samples + size_t(left) * size_t(pixelBits) / 8, (size_t(count) * size_t(pixelBits) + 7) / 8);
        }
      }
      for (uint32_t column = 0; column < across; ++column)
        if (TIFFWriteEncodedTile(t, TIFFComputeTile(t, column * like->tileWidth, top, 0, p),
                                 band.data() + column * tileBytes, tmsize_t(tileBytes)) < 0)
          return false;
    }
  return TIFFFlush(t) == 1;
}

// The interoperability directory's pointer in an EXIF directory: libtiff has no field of its own
// for it, and reads it as a tag it does not know.
constexpr uint32_t kInteroperabilityIfd = 0xA005;

// The names of the fields out learns from in, alive as long as out: libtiff keeps the pointer.
using FieldNames = std::deque<QByteArray>;

// One value of tag from in's current directory to out's, handed out in the type libtiff keeps it
// in and taken as C passes it.
template <typename Kept, typename Passed>
bool CopyValue(TIFF* in, TIFF* out, uint32_t tag) {
  Kept value{};
  return TIFFGetField(in, tag, &value) != 1 || TIFFSetField(out, tag, Passed(value)) == 1;
}

// Sets on out's current directory the field tag of in's current one, as libtiff holds it there;
// a field out has no definition of (a tag libtiff does not know, which it reads as it stands) is
// defined on out as in has it. False where the two definitions do not take the same values.
bool CopyField(TIFF* in, TIFF* out, uint32_t tag, FieldNames& names) {
  const TIFFField* field = TIFFFieldWithTag(in, tag);
  if (!field) return false;
  if (!TIFFFindField(out, tag, TIFF_ANY)) {
    names.emplace_back(TIFFFieldName(field));
    const TIFFFieldInfo info{tag,
                             short(TIFFFieldReadCount(field)),
                             short(TIFFFieldWriteCount(field)),
                             TIFFFieldDataType(field),
                             FIELD_CUSTOM,
                             1,
                             static_cast<unsigned char>(TIFFFieldPassCount(field)),
                             names.back().data()};
    if (TIFFMergeFieldInfo(out, &info, 1) != 0) return false;
  }
  const TIFFField* target = TIFFFindField(out, tag, TIFF_ANY);
  if (!target || TIFFFieldPassCount(target) != TIFFFieldPassCount(field) ||
      TIFFFieldSetGetSize(target) != TIFFFieldSetGetSize(field) ||
      TIFFFieldSetGetCountSize(target) != TIFFFieldSetGetCountSize(field) ||
      TIFFFieldReadCount(target) != TIFFFieldReadCount(field))
    return false;
  void* data = nullptr;
  if (TIFFFieldPassCount(field)) {
    if (TIFFFieldSetGetCountSize(field) == 4) {
      uint32_t count = 0;
      return TIFFGetField(in, tag, &count, &data) != 1 || !data || TIFFSetField(out, tag, count, data) == 1;
    }
    uint16_t count = 0;
    return TIFFGetField(in, tag, &count, &data) != 1 || !data || TIFFSetField(out, tag, int(count), data) == 1;
  }
  const int count = TIFFFieldReadCount(field);
  if (TIFFFieldDataType(field) == TIFF_ASCII || count == TIFF_VARIABLE || count == TIFF_VARIABLE2 ||
      count == TIFF_SPP || count > 1)
    return TIFFGetField(in, tag, &data) != 1 || !data || TIFFSetField(out, tag, data) == 1;
  switch (TIFFFieldDataType(field)) {
    case TIFF_BYTE:
    case TIFF_UNDEFINED: return CopyValue<uint8_t, int>(in, out, tag);
    case TIFF_SBYTE: return CopyValue<int8_t, int>(in, out, tag);
    case TIFF_SHORT: return CopyValue<uint16_t, int>(in, out, tag);
    case TIFF_SSHORT: return CopyValue<int16_t, int>(in, out, tag);
    case TIFF_LONG:
    case TIFF_IFD: return CopyValue<uint32_t, uint32_t>(in, out, tag);
    case TIFF_SLONG: return CopyValue<int32_t, int32_t>(in, out, tag);
    case TIFF_LONG8:
    case TIFF_IFD8: return CopyValue<uint64_t, uint64_t>(in, out, tag);
    case TIFF_SLONG8: return CopyValue<int64_t, int64_t>(in, out, tag);
    // Rationals are kept as floats or, for some fields, doubles.
    case TIFF_RATIONAL:
    case TIFF_SRATIONAL:
      return TIFFFieldSetGetSize(field) == 8 ? CopyValue<double, double>(in, out, tag) : CopyValue<float, double>(in, out, tag);
    case TIFF_FLOAT: return CopyValue<float, double>(in, out, tag);
    case TIFF_DOUBLE: return CopyValue<double, double>(in, out, tag);
    default: return false;
  }
}

// The directory offset that tag of in's current directory states (an IFD pointer, however
// libtiff keeps it: one value or a list of one); 0 for none.
uint64_t PointerOf(TIFF* in, uint32_t tag) {
  const TIFFField* field = TIFFFindField(in, tag, TIFF_ANY);
  if (!field) return 0;
  if (!TIFFFieldPassCount(field)) {
    uint64_t offset = 0;
    if (TIFFFieldSetGetSize(field) == 8) return TIFFGetField(in, tag, &offset) == 1 ? offset : 0;
    uint32_t offset32 = 0;
    return TIFFGetField(in, tag, &offset32) == 1 ? offset32 : 0;
  }
  void* data = nullptr;
  uint32_t count = 0;
  if (TIFFFieldSetGetCountSize(field) == 4) {
    if (TIFFGetField(in, tag, &count, &data) != 1) return 0;
  } else {
    uint16_t count16 = 0;
    if (TIFFGetField(in, tag, &count16, &data) != 1) return 0;
    count = count16;
  }
  if (count != 1 || !data) return 0;
  if (TIFFFieldSetGetSize(field) == 8) return *static_cast<const uint64_t*>(data);
  return TIFFFieldSetGetSize(field) == 4 ? *static_cast<const uint32_t*>(data) : 0;
}

// Sets tag, a directory pointer on out's current directory, to offset, in the way out defines it.
bool SetPointer(TIFF* out, uint32_t tag, uint64_t offset) {
  const TIFFField* field = TIFFFindField(out, tag, TIFF_ANY);
  if (!field) return false;
  uint32_t offset32 = uint32_t(offset);
  // A classic TIFF's offsets take 32 bits.
  if (offset32 != offset && TIFFFieldSetGetSize(field) != 8) return false;
  if (!TIFFFieldPassCount(field))
    return TIFFFieldSetGetSize(field) == 8 ? TIFFSetField(out, tag, offset) == 1 : TIFFSetField(out, tag, offset32) == 1;
  void* value = TIFFFieldSetGetSize(field) == 8 ? static_cast<void*>(&offset) : static_cast<void*>(&offset32);
  return TIFFFieldSetGetCountSize(field) == 4 ? TIFFSetField(out, tag, uint32_t(1), value) == 1
                                              : TIFFSetField(out, tag, 1, value) == 1;
}

// A page's own directories beside its picture, which it points at by offset.
enum class SubDirectory { Exif, Gps };

// Copies the directory of kind at offset in in, as a directory of out's that no page lists, with
// the interoperability directory an EXIF one points at; its offset in out, 0 where there is none
// to copy (a pointer to no directory libtiff reads, or one nested deeper, which only a loop in a
// damaged file makes), none where it cannot be copied. Leaves in and out on no page.
std::optional<uint64_t> CopySubDirectory(TIFF* in, uint64_t offset, SubDirectory kind, TIFF* out, FieldNames& names,
                                         int depth = 0) {
  const auto read = [&] {
    return (kind == SubDirectory::Gps ? TIFFReadGPSDirectory(in, offset) : TIFFReadEXIFDirectory(in, offset)) == 1;
  };
  if (depth > 1 || !read()) return uint64_t(0);
  // The directory pointed at first, for the offset this one states.
  uint64_t interoperability = 0;
  if (const uint64_t at = PointerOf(in, kInteroperabilityIfd)) {
    const std::optional<uint64_t> copied = CopySubDirectory(in, at, SubDirectory::Exif, out, names, depth + 1);
    if (!copied || !read()) return std::nullopt;
    interoperability = *copied;
  }
  if ((kind == SubDirectory::Gps ? TIFFCreateGPSDirectory(out) : TIFFCreateEXIFDirectory(out)) != 0) return std::nullopt;
  bool copied = true;
  for (int i = 0, count = TIFFGetTagListCount(in); i < count && copied; ++i) {
    const uint32_t tag = TIFFGetTagListEntry(in, i);
    if (tag != kInteroperabilityIfd) copied = CopyField(in, out, tag, names);
    else if (interoperability) copied = CopyField(in, out, tag, names) && SetPointer(out, tag, interoperability);
  }
  uint64_t written = 0;
  copied = copied && TIFFWriteCustomDirectory(out, &written) == 1;
  TIFFFreeDirectory(out);
  if (!copied) return std::nullopt;
  return written;
}

// The current directory of in, a page, written as out's next directory: every field that
// describes it, its metadata (XMP, IPTC, Photoshop's resources, its EXIF and GPS directories), its
// samples' bytes as they are coded (strips or tiles, copied raw), and the reduced-resolution
// images it holds as sub-directories (themselves written so after it). back makes the page in's
// current directory again. False where out cannot write its coding or a directory it points at
// cannot be copied.
bool CopyPage(TIFF* in, const std::function<bool()>& back, TIFF* out, FieldNames& names, int depth = 0) {
  // The page's own directories go first, each where out writes it, for their offsets: libtiff
  // holds one directory at a time, and the page's fields are read and set after them.
  const uint64_t exif = PointerOf(in, TIFFTAG_EXIFIFD), gps = PointerOf(in, TIFFTAG_GPSIFD);
  std::optional<uint64_t> exifAt, gpsAt;
  if (exif || gps) {
    if (exif && !(exifAt = CopySubDirectory(in, exif, SubDirectory::Exif, out, names))) return false;
    if (gps && !(gpsAt = CopySubDirectory(in, gps, SubDirectory::Gps, out, names))) return false;
    if (!back() || TIFFCreateDirectory(out) != 0) return false;
  }
  uint16_t compression = COMPRESSION_NONE, bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(in, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(in, TIFFTAG_PLANARCONFIG, &planar);
  // An old-style JPEG page is read only; a coding this build lacks cannot be set on a page.
  if (compression == COMPRESSION_OJPEG || !TIFFIsCODECConfigured(compression)) return false;
  const auto copy16 = [&](uint32_t tag) {
    uint16_t value = 0;
    if (TIFFGetField(in, tag, &value)) TIFFSetField(out, tag, value);
  };
  const auto copy32 = [&](uint32_t tag) {
    uint32_t value = 0;
    if (TIFFGetField(in, tag, &value)) TIFFSetField(out, tag, value);
  };
  const auto copyFloat = [&](uint32_t tag) {
    float value = 0;
    if (TIFFGetField(in, tag, &value)) TIFFSetField(out, tag, value);
  };
  const auto copyPair = [&](uint32_t tag) {
    uint16_t first = 0, second = 0;
    if (TIFFGetField(in, tag, &first, &second)) TIFFSetField(out, tag, first, second);
  };
  const auto copyFloats = [&](uint32_t tag) {
    float* values = nullptr;
    if (TIFFGetField(in, tag, &values) && values) TIFFSetField(out, tag, values);
  };
  const auto copyText = [&](uint32_t tag) {
    const char* text = nullptr;
    if (TIFFGetField(in, tag, &text) && text) TIFFSetField(out, tag, text);
  };
  const auto copyBytes = [&](uint32_t tag) {
    uint32_t count = 0;
    void* data = nullptr;
    if (TIFFGetField(in, tag, &count, &data) && data) TIFFSetField(out, tag, count, data);
  };
  for (const uint32_t tag : {TIFFTAG_SUBFILETYPE, TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_GROUP3OPTIONS,
                             TIFFTAG_GROUP4OPTIONS})
    copy32(tag);
  // The coding first: the codec it sets up knows its own fields (a predictor, JPEG tables).
  TIFFSetField(out, TIFFTAG_COMPRESSION, compression);
  for (const uint32_t tag : {TIFFTAG_BITSPERSAMPLE, TIFFTAG_SAMPLESPERPIXEL, TIFFTAG_PHOTOMETRIC, TIFFTAG_PLANARCONFIG,
                             TIFFTAG_FILLORDER, TIFFTAG_ORIENTATION, TIFFTAG_RESOLUTIONUNIT, TIFFTAG_SAMPLEFORMAT,
                             TIFFTAG_THRESHHOLDING, TIFFTAG_MINSAMPLEVALUE, TIFFTAG_MAXSAMPLEVALUE, TIFFTAG_INKSET,
                             TIFFTAG_YCBCRPOSITIONING})
    copy16(tag);
  if (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE)
    copy16(TIFFTAG_PREDICTOR);
  for (const uint32_t tag : {TIFFTAG_XRESOLUTION, TIFFTAG_YRESOLUTION, TIFFTAG_XPOSITION, TIFFTAG_YPOSITION})
    copyFloat(tag);
  for (const uint32_t tag : {TIFFTAG_PAGENUMBER, TIFFTAG_YCBCRSUBSAMPLING, TIFFTAG_HALFTONEHINTS}) copyPair(tag);
  for (const uint32_t tag : {TIFFTAG_WHITEPOINT, TIFFTAG_PRIMARYCHROMATICITIES, TIFFTAG_REFERENCEBLACKWHITE,
                             TIFFTAG_YCBCRCOEFFICIENTS})
    copyFloats(tag);
  for (const uint32_t tag : {TIFFTAG_DOCUMENTNAME, TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_MAKE, TIFFTAG_MODEL,
                             TIFFTAG_PAGENAME, TIFFTAG_SOFTWARE, TIFFTAG_DATETIME, TIFFTAG_ARTIST, TIFFTAG_HOSTCOMPUTER,
                             TIFFTAG_COPYRIGHT})
    copyText(tag);
  for (const uint32_t tag : {TIFFTAG_ICCPROFILE, TIFFTAG_JPEGTABLES, TIFFTAG_XMLPACKET, TIFFTAG_RICHTIFFIPTC,
                             TIFFTAG_PHOTOSHOP})
    copyBytes(tag);
  if ((exifAt && *exifAt && !SetPointer(out, TIFFTAG_EXIFIFD, *exifAt)) ||
      (gpsAt && *gpsAt && !SetPointer(out, TIFFTAG_GPSIFD, *gpsAt)))
    return false;
  uint16_t extraCount = 0;
  uint16_t* extra = nullptr;
  if (TIFFGetField(in, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extra)
    TIFFSetField(out, TIFFTAG_EXTRASAMPLES, extraCount, extra);
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  if (TIFFGetField(in, TIFFTAG_COLORMAP, &red, &green, &blue) && red && green && blue)
    TIFFSetField(out, TIFFTAG_COLORMAP, red, green, blue);
  // A JPEG page's rows are passed on coded: libtiff must not convert them to RGB on the way.
  if (compression == COMPRESSION_JPEG) TIFFSetField(out, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RAW);
  const bool tiled = TIFFIsTiled(in);
  if (tiled) {
    copy32(TIFFTAG_TILEWIDTH);
    copy32(TIFFTAG_TILELENGTH);
  } else {
    copy32(TIFFTAG_ROWSPERSTRIP);
  }
  const uint32_t count = tiled ? TIFFNumberOfTiles(in) : TIFFNumberOfStrips(in);
  uint64_t* sizes = nullptr;
  if (!TIFFGetField(in, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &sizes) || !sizes) return false;
  std::vector<uchar> raw;
  for (uint32_t i = 0; i < count; ++i) {
    raw.resize(size_t(sizes[i]));
    const tmsize_t read = tiled ? TIFFReadRawTile(in, i, raw.data(), tmsize_t(raw.size()))
                                : TIFFReadRawStrip(in, i, raw.data(), tmsize_t(raw.size()));
    if (read < 0) return false;
    const tmsize_t written = tiled ? TIFFWriteRawTile(out, i, raw.data(), read) : TIFFWriteRawStrip(out, i, raw.data(), read);
    if (written != read) return false;
  }
  // libtiff writes the directories that follow a page stating sub-directories as those; one that
  // does not read is none. (Deeper than the images of a page only a loop in a damaged file goes.)
  uint16_t subCount = 0;
  uint64_t* subs = nullptr;
  std::vector<uint64_t> subDirectories;
  if (depth == 0 && TIFFGetField(in, TIFFTAG_SUBIFD, &subCount, &subs) == 1 && subs) {
    const std::vector<uint64_t> stated(subs, subs + subCount);  // the page's, gone at the next read
    std::copy_if(stated.begin(), stated.end(), std::back_inserter(subDirectories),
                 [in](uint64_t at) { return TIFFSetSubDirectory(in, at) == 1; });
  }
  if (!subDirectories.empty()) {
    const std::vector<uint64_t> none(subDirectories.size(), 0);
    TIFFSetField(out, TIFFTAG_SUBIFD, uint16_t(none.size()), none.data());
  }
  if (TIFFWriteDirectory(out) != 1) return false;
  for (const uint64_t at : subDirectories) {
    const auto sub = [in, at] { return TIFFSetSubDirectory(in, at) == 1; };
    if (!sub() || !CopyPage(in, sub, out, names, depth + 1)) return false;
  }
  return true;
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

namespace TiffEncoder {

bool AppendPages(QByteArray& tiff, const std::filesystem::path& source, QString* whyNot) {
  const auto fail = [whyNot](const QString& why) {
    if (whyNot) *whyNot = why.isEmpty() ? QStringLiteral("The pages of the TIFF cannot be kept") : why;
    return false;
  };
  QFile file(QFile::decodeName(source.c_str()));
  if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
  TiffStream read{&file, {}};
  const TiffStream::Tiff in = TiffStream::Open(read, "r");
  if (!in) return fail(read.why);
  if (TIFFNumberOfDirectories(in.get()) < 2) return true;
  QByteArray appended = tiff;
  QBuffer buffer(&appended);
  buffer.open(QIODevice::ReadWrite);
  TiffStream write{&buffer, {}};
  FieldNames names;
  {
    const TiffStream::Tiff out = TiffStream::Open(write, "a");
    if (!out) return fail(write.why);
    for (tdir_t page = 1; TIFFSetDirectory(in.get(), page) == 1; ++page) {
      const auto back = [&in, page] { return TIFFSetDirectory(in.get(), page) == 1; };
      if (!CopyPage(in.get(), back, out.get(), names)) return fail(!read.why.isEmpty() ? read.why : write.why);
    }
  }
  if (!write.why.isEmpty()) return fail(write.why);
  tiff = std::move(appended);
  return true;
}

}  // namespace TiffEncoder
