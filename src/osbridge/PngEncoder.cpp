#include "osbridge/PngEncoder.h"
#include "osbridge/PngStream.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFileDevice>
#include <QIODevice>
#include <QtEndian>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <optional>
#include <vector>

namespace PngEncoder {
namespace {

// How the rows are coded: zlib's level and strategy, and the row filters libpng chooses among.
struct Coding {
  int level;
  int strategy;
  int filters;
};

// A photo: adaptive filters (a third smaller than unfiltered rows) at level 1 with run-length
// matching, which on filtered rows finds what level 6 finds, at a fraction of its time.
constexpr Coding kPhotoCoding{1, Z_RLE, PNG_ALL_FILTERS};
// 16 bits a sample: the low bytes are noise that runs do not catch, and level 1 falls far behind;
// level 5 comes within a hair of level 6, in less time.
constexpr Coding kDeepPhotoCoding{5, Z_DEFAULT_STRATEGY, PNG_ALL_FILTERS};
// A flat picture: unfiltered rows at level 6, smaller than any filtered coding of them.
constexpr Coding kFlatCoding{6, Z_DEFAULT_STRATEGY, PNG_FILTER_NONE};
// What a careful writer does: adaptive filters at level 6, for a file written over that the
// quicker codings would make larger than it was.
constexpr Coding kTightCoding{6, Z_DEFAULT_STRATEGY, PNG_ALL_FILTERS};
// A cache entry: one filter, no choosing, run-length matching.
constexpr Coding kCacheCoding{1, Z_RLE, PNG_FILTER_SUB};

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngStream*>(png_get_io_ptr(png));
  if (sink->device->write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length)) {
    sink->why = sink->device->errorString();
    png_error(png, "write failed");
  }
}

void PngFlush(png_structp) {}


// The picture's rows as libpng takes them, and how: a palette of 1 to 8 bits (one index a byte,
// packed by libpng), 8-bit or 16-bit grey, 16-bit RGB(A), or 8-bit RGB(A) from Qt's 32-bit
// B, G, R, A words; an opaque picture's unused channel is dropped. Or, for a form Qt has no
// storage of (grey with alpha, grey of 1, 2 or 4 bits, one transparent grey or colour), the
// rows as the file holds them in samples: one a byte below 8 bits (packed by libpng), 16-bit
// ones high byte first.
struct PngRows {
  PngRows(QImage rows, int type, int bits, bool swapped, bool filled)
      : image(std::move(rows)), colourType(type), depth(bits), bgr(swapped), filler(filled) {}

  QImage image;
  int colourType;
  int depth;
  bool bgr;
  bool filler;
  std::vector<png_byte> samples;  // when not empty, the rows instead of image's
  size_t sampleRowBytes = 0;
  std::optional<png_color_16> transparent;  // tRNS of grey or RGB samples
  bool filePalette = false;  // a palette that is the replaced file's own, written with its tRNS
  bool interlaced = false;

  int Width() const { return image.width(); }
  int Height() const { return image.height(); }
};

// The fewest bits a palette index of entries colours takes, as a PNG allows them.
int IndexBits(qsizetype entries) { return entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8; }

PngRows RowsFor(const QImage& picture) {
  switch (picture.format()) {
    case QImage::Format_Indexed8:
      if (picture.colorCount() > 0)
        return {picture, PNG_COLOR_TYPE_PALETTE, IndexBits(picture.colorCount()), false, false};
      break;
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

// A sample at 16 bits as one of bits bits, when it is exactly such a sample widened as Qt's reader
// widens it (an 8-bit v as v * 257, a 2-bit v as v * 85 in 8 bits).
std::optional<int> Narrowed(quint16 value, int bits) {
  if (bits == 16) return value;
  if (value % 257 != 0) return std::nullopt;
  const int eight = value / 257, step = 255 / ((1 << bits) - 1);
  if (eight % step != 0) return std::nullopt;
  return eight / step;
}

// The picture in a PNG colour type and depth (the replaced PNG's own, with its tRNS as
// transparency), where Qt holds it in another (grey with an alpha channel, grey of fewer than 8
// bits, one transparent grey or colour, an alpha channel of opaque pixels): nothing when they ask
// for none of these, or the pixels no longer fit it (a colour in a grey file, half transparency
// where one colour was transparent, the transparent colour on an opaque pixel, a value between
// the file's levels).
std::optional<PngRows> InFileForm(const QImage& picture, int type, int depth, const QByteArray& transparency) {
  const bool grey = type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA;
  const bool alphaChannel = type == PNG_COLOR_TYPE_GRAY_ALPHA || type == PNG_COLOR_TYPE_RGB_ALPHA;
  const bool keyed = (type == PNG_COLOR_TYPE_GRAY && transparency.size() == 2) ||
                     (type == PNG_COLOR_TYPE_RGB && transparency.size() == 6);
  const bool fewBits = type == PNG_COLOR_TYPE_GRAY && depth < 8;
  if (picture.isNull() || (!alphaChannel && !keyed && !fewBits)) return std::nullopt;
  // An RGBA file is written as Qt holds it, its alpha channel kept by RowsFor where opaque.
  if (type == PNG_COLOR_TYPE_RGB_ALPHA) return std::nullopt;
  const int channels = (grey ? 1 : 3) + (alphaChannel ? 1 : 0);
  const int bytesPerSample = depth == 16 ? 2 : 1;
  std::array<int, 3> key{-1, -1, -1};
  if (keyed) {
    const QByteArray& t = transparency;
    for (int c = 0; c < (grey ? 1 : 3); ++c) key[size_t(c)] = qFromBigEndian<quint16>(t.constData() + 2 * c);
    if (grey) key[1] = key[2] = key[0];
  }
  // Straight colours, through 8 bits for a file of 8 bits or fewer: an 8-bit picture's half
  // transparent pixels, premultiplied, come back as the 8-bit values they were.
  const QImage straight = depth == 16 ? picture.convertToFormat(QImage::Format_RGBA64)
                                      : picture.convertToFormat(QImage::Format_ARGB32).convertToFormat(QImage::Format_RGBA64);
  if (straight.isNull()) return std::nullopt;
  PngRows rows{straight, type, depth, false, false};
  rows.sampleRowBytes = size_t(straight.width()) * size_t(channels * bytesPerSample);
  rows.samples.resize(rows.sampleRowBytes * size_t(straight.height()));
  png_byte* to = rows.samples.data();
  const auto put = [&to, bytesPerSample](int value) {
    if (bytesPerSample == 2) *to++ = png_byte(value >> 8);
    *to++ = png_byte(value);
  };
  for (int y = 0; y < straight.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgba64*>(straight.constScanLine(y));
    for (int x = 0; x < straight.width(); ++x) {
      const QRgba64 pixel = line[x];
      std::array<int, 3> colour{};
      const bool clear = keyed && pixel.alpha() == 0;
      if (clear) {
        colour = key;
      } else {
        if (!alphaChannel && pixel.alpha() != 65535) return std::nullopt;
        const quint16 values[3] = {pixel.red(), pixel.green(), pixel.blue()};
        for (int c = 0; c < 3; ++c) {
          const std::optional<int> narrowed = Narrowed(values[c], depth);
          if (!narrowed) return std::nullopt;
          colour[size_t(c)] = *narrowed;
        }
        if (grey && (colour[0] != colour[1] || colour[1] != colour[2])) return std::nullopt;
        if (keyed && colour == key) return std::nullopt;
      }
      for (int c = 0; c < (grey ? 1 : 3); ++c) put(colour[size_t(c)]);
      if (alphaChannel) {
        const std::optional<int> alpha = Narrowed(pixel.alpha(), depth);
        if (!alpha) return std::nullopt;
        put(*alpha);
      }
    }
  }
  if (keyed) {
    png_color_16 held{};
    held.red = png_uint_16(key[0]);
    held.green = png_uint_16(key[1]);
    held.blue = png_uint_16(key[2]);
    held.gray = png_uint_16(key[0]);
    rows.transparent = held;
  }
  return rows;
}

// The picture's rows for the replaced file's form: its own colour type and depth where the
// pixels fit them, its palette whole when the picture's is that palette, and an alpha channel it
// had even when every pixel is opaque. A file of another format stored in grey of 1, 2 or 4 bits
// (a bilevel TIFF) gives grey of its depth, which a PNG holds too, while the pixels fit it.
PngRows RowsFor(const QImage& picture, const PictureForm& form) {
  if (form.png.colourType >= 0 && form.png.colourType != PNG_COLOR_TYPE_PALETTE)
    if (std::optional<PngRows> rows = InFileForm(picture, form.png.colourType, form.depth, form.png.transparency)) {
      rows->interlaced = form.png.interlaced;
      return std::move(*rows);
    }
  if (form.png.colourType < 0 && form.colours == PictureForm::Colours::Grey && !form.alpha &&
      (form.depth == 1 || form.depth == 2 || form.depth == 4))
    if (std::optional<PngRows> rows = InFileForm(picture, PNG_COLOR_TYPE_GRAY, form.depth, {})) return std::move(*rows);
  PngRows rows = RowsFor(picture);
  rows.interlaced = form.png.interlaced;
  if (rows.colourType == PNG_COLOR_TYPE_PALETTE && form.png.colourType == PNG_COLOR_TYPE_PALETTE &&
      form.depth >= rows.depth && form.png.palette.size() == 3 * rows.image.colorCount()) {
    // The file's palette, when the picture's is it (PictureForm::Shaped keeps it whole), keeps the
    // file's index depth and its tRNS and bKGD as they are.
    const QList<QRgb> table = rows.image.colorTable();
    bool same = true;
    for (qsizetype i = 0; i < table.size() && same; ++i) {
      const QByteArray& p = form.png.palette;
      const int alpha = i < form.png.transparency.size() ? quint8(form.png.transparency[i]) : 255;
      same = table[i] == qRgba(quint8(p[3 * i]), quint8(p[3 * i + 1]), quint8(p[3 * i + 2]), alpha);
    }
    if (same) {
      rows.depth = form.depth;
      rows.filePalette = true;
    }
  }
  // An opaque picture written over a file with an alpha channel keeps the channel: Qt's 32-bit
  // and 64-bit storage without alpha hold it opaque already.
  if (form.png.colourType == PNG_COLOR_TYPE_RGB_ALPHA && rows.colourType == PNG_COLOR_TYPE_RGB && rows.filler) {
    rows.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    rows.filler = false;
  }
  return rows;
}

// Whether four fifths of the pixels of every eighth row repeat their left neighbour, as in
// screenshots and drawings (nearly all do); a photo's seldom do, and a picture that is part
// photo, part flat or transparent, is coded as a photo, which suits its photo part.
template <class Pixel>
bool RepeatsMostly(const QImage& image) {
  qint64 repeated = 0, looked = 0;
  for (int y = 0; y < image.height(); y += 8) {
    const auto* line = reinterpret_cast<const Pixel*>(image.constScanLine(y));
    for (int x = 1; x < image.width(); ++x) repeated += line[x] == line[x - 1];
    looked += image.width() - 1;
  }
  return looked > 0 && repeated * 5 >= looked * 4;
}

Coding CodingFor(const PngRows& rows, Use use) {
  if (use == Use::CacheEntry) return kCacheCoding;
  if (rows.colourType == PNG_COLOR_TYPE_PALETTE) return kFlatCoding;
  bool flat = false;
  switch (rows.image.depth()) {
    case 8: flat = RepeatsMostly<quint8>(rows.image); break;
    case 16: flat = RepeatsMostly<quint16>(rows.image); break;
    case 32: flat = RepeatsMostly<quint32>(rows.image); break;
    default: flat = RepeatsMostly<quint64>(rows.image); break;
  }
  return flat ? kFlatCoding : rows.depth == 16 ? kDeepPhotoCoding : kPhotoCoding;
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

// The chunks that say what a PNG's colours mean; a reader takes the first of iCCP, sRGB, and
// gAMA with cHRM, that it knows.
bool IsColourChunk(const QByteArray& type) {
  return type == "iCCP" || type == "sRGB" || type == "gAMA" || type == "cHRM" || type == "cICP";
}

// Whether the replaced file's chunks of what its colours mean still say it of the picture: its
// profile is the picture's colour space, its sRGB chunk (with the gAMA and cHRM beside it) the
// sRGB space the reader made of it; gamma and primaries alone, or cICP, are kept as they are
// rather than a profile made up from them. A picture without a colour space has the file's.
// Without them (KeepsFileColours false) the picture's colour space is written as a profile.
bool KeepsFileColours(const QColorSpace& space, const PictureForm& form) {
  if (!space.isValid()) return true;
  for (const PictureForm::Chunk& chunk : form.pngChunks) {
    if (chunk.type == "iCCP") {
      constexpr qsizetype kLargestProfile = 64 << 20;
      const qsizetype nameEnd = chunk.data.indexOf('\0');
      if (nameEnd < 0) return false;
      // qUncompress takes the data's size first, as a hint it grows past.
      QByteArray compressed(4, '\0');
      qToBigEndian(quint32(std::min<qsizetype>(chunk.data.size() * 4, kLargestProfile)), compressed.data());
      const QByteArray profile = qUncompress(compressed + chunk.data.mid(nameEnd + 2));
      return QColorSpace::fromIccProfile(profile) == space;
    }
  }
  if (form.HasPngChunk("sRGB")) return space == QColorSpace(QColorSpace::SRgb);
  if (form.HasPngChunk("gAMA") || form.HasPngChunk("cHRM") || form.HasPngChunk("cICP")) return true;
  // A PNG that says nothing of its colours is read as sRGB, and stays silent while it is that.
  return form.png.colourType >= 0 && space == QColorSpace(QColorSpace::SRgb);
}

// Where libpng writes a chunk that stood at place in the file replaced.
png_byte LocationOf(PictureForm::Place place) {
  switch (place) {
    case PictureForm::Place::BeforePalette: return PNG_HAVE_IHDR;
    case PictureForm::Place::BeforeData: return PNG_HAVE_PLTE;
    default: return PNG_AFTER_IDAT;
  }
}

// The chunks Qt's writer gives a picture besides its rows: colour profile, resolution, and the
// texts whose keys a PNG holds as they are.
struct PngChunks {
  QByteArray profile;
  QByteArray profileName;
  png_uint_32 resolutionX = 0;  // none when 0
  png_uint_32 resolutionY = 0;
  int resolutionUnit = PNG_RESOLUTION_METER;
  std::vector<QByteArray> keys;
  std::vector<QByteArray> values;
  std::vector<png_text> texts;  // pointing into keys and values

  QStringList leftOut;       // the texts' keys a PNG cannot hold as they are
  std::vector<png_unknown_chunk> kept;  // the replaced file's chunks, pointing into form or turned
  QByteArray turnedResolution;          // the file's pHYs with its two densities swapped
  std::optional<QRgba64> background;
  QByteArray fileBackground;             // the file's bKGD, for rows of its own colour type and depth
  std::vector<png_color> palette;        // of a Format_Indexed8 picture
  std::vector<png_byte> transparency;    // its alpha, through the last entry not opaque

  PngChunks(const QImage& picture, const PictureForm& form, const PngRows& rows) : background(form.pngBackground) {
    if (picture.format() == QImage::Format_Indexed8) {
      for (const QRgb entry : picture.colorTable()) {
        palette.push_back({png_byte(qRed(entry)), png_byte(qGreen(entry)), png_byte(qBlue(entry))});
        transparency.push_back(png_byte(qAlpha(entry)));
      }
      while (!transparency.empty() && transparency.back() == 255) transparency.pop_back();
      if (rows.filePalette)
        transparency.assign(form.png.transparency.begin(), form.png.transparency.end());
    }
    if (rows.filePalette || (rows.colourType == form.png.colourType && rows.depth == form.depth))
      fileBackground = form.png.background;
    const bool fileColours = KeepsFileColours(picture.colorSpace(), form);
    const bool turned = form.IsTurnedIn(rows.image);
    // Significant bits are counted in the samples as the file stored them.
    const bool sameSamples = rows.colourType == form.png.colourType &&
                             (rows.colourType == PNG_COLOR_TYPE_PALETTE || rows.depth == form.depth);
    const std::vector<QByteArray> keptKeys = form.PngTextKeys();
    for (const PictureForm::Chunk& chunk : form.pngChunks) {
      const bool colours = IsColourChunk(chunk.type);
      if (colours && !fileColours) continue;
      if (chunk.type == "sBIT" && !sameSamples) continue;
      png_unknown_chunk raw{};
      std::memcpy(raw.name, chunk.type.constData(), 4);
      raw.data = reinterpret_cast<png_bytep>(const_cast<char*>(chunk.data.constData()));
      raw.size = size_t(chunk.data.size());
      if (chunk.type == "pHYs" && turned && chunk.data.size() == 9) {
        // A turn swaps the picture's two densities.
        turnedResolution = chunk.data.mid(4, 4) + chunk.data.left(4) + chunk.data.mid(8);
        raw.data = reinterpret_cast<png_bytep>(turnedResolution.data());
      }
      // What the colours mean goes before a palette; the rest where it stood.
      raw.location = colours ? PNG_HAVE_IHDR : LocationOf(chunk.place);
      kept.push_back(raw);
    }
    // A PNG written over keeps the file's own pHYs, or its lack of one, above; a PNG from another
    // file gets that file's resolution, or none where it stated none, rather than the one every
    // decoded picture is given; so does a picture whose resolution is given with its form.
    if (form.png.colourType < 0 || form.resolutionGiven)
      if (const std::optional<PictureForm::Resolution> resolution = form.ResolutionFor(picture)) {
        double x = resolution->x, y = resolution->y;
        if (!resolution->PerMetre(x, y)) resolutionUnit = PNG_RESOLUTION_UNKNOWN;
        if (x >= 0.5 && y >= 0.5 && x < 0x7FFFFFFF && y < 0x7FFFFFFF) {
          resolutionX = png_uint_32(std::lround(x));
          resolutionY = png_uint_32(std::lround(y));
        }
      }
    const QColorSpace colourSpace = picture.colorSpace();
    if (colourSpace.isValid() && !fileColours) {
      profile = colourSpace.iccProfile();
      profileName = colourSpace.description().toLatin1();
      if (profileName.isEmpty()) profileName = QByteArrayLiteral("Custom");
    }
    for (const QString& key : picture.textKeys()) {
      const QString value = picture.text(key);
      if (value.isEmpty()) continue;
      // The replaced file's own chunk of that key is kept as it was.
      if (std::find(keptKeys.begin(), keptKeys.end(), key.toLatin1()) != keptKeys.end()) continue;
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

// The background colour as the rows' colour type holds it: a palette entry of that colour (none
// when the palette has no such entry), a grey level, or RGB, at the rows' depth.
std::optional<png_color_16> BackgroundIn(const QRgba64& colour, const PngRows& rows,
                                         const std::vector<png_color>& palette) {
  png_color_16 held{};
  if (rows.colourType == PNG_COLOR_TYPE_PALETTE) {
    const auto entry = std::find_if(palette.begin(), palette.end(), [&colour](const png_color& c) {
      return c.red == colour.red8() && c.green == colour.green8() && c.blue == colour.blue8();
    });
    if (entry == palette.end()) return std::nullopt;
    held.index = png_byte(entry - palette.begin());
    return held;
  }
  const auto at = [&rows](quint16 value) { return png_uint_16(rows.depth == 16 ? value : value / 257); };
  held.red = at(colour.red());
  held.green = at(colour.green());
  held.blue = at(colour.blue());
  held.gray = at(colour.red());
  return held;
}

// The replaced file's bKGD as libpng takes it, for rows of the file's colour type and depth;
// nothing when there is none, or it is not whole.
std::optional<png_color_16> FileBackground(const QByteArray& data, int colourType) {
  png_color_16 held{};
  const auto u16 = [&data](int at) { return png_uint_16(qFromBigEndian<quint16>(data.constData() + at)); };
  if (colourType == PNG_COLOR_TYPE_PALETTE && data.size() == 1) {
    held.index = png_byte(data[0]);
  } else if ((colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) && data.size() == 2) {
    held.gray = u16(0);
  } else if ((colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA) && data.size() == 6) {
    held.red = u16(0);
    held.green = u16(2);
    held.blue = u16(4);
  } else {
    return std::nullopt;
  }
  return held;
}

// libpng's own choice of row filter, made several times faster: the filter whose bytes sum least
// when each is counted as its distance from zero (a byte of 128 and above as negative), the first
// of None, Sub, Up, Average, Paeth on a tie, as libpng chooses it, so that the file is the one
// libpng would write. Its own loop takes as long as zlib does; this one counts eight bytes at a
// time. It reads the rows as they are given to libpng, before libpng swaps colours or byte order
// (which moves bytes within a pixel and changes no sum) or drops the filler bytes (not counted).
class FilterChoice {
 public:
  // Rows of pixelBytes bytes a pixel, the last fillerBytes of them a filler libpng drops.
  FilterChoice(int pixelBytes, int fillerBytes) : bpp_(size_t(pixelBytes)) {
    for (int i = 0; i < kLanes; ++i) counted_[i] = i % pixelBytes < pixelBytes - fillerBytes ? -1 : 0;
  }

  // The filter libpng would take for row (rowBytes long) under previous.
  int Of(const png_byte* row, const png_byte* previous, size_t rowBytes) const {
    std::array<quint64, 5> sums{};
    size_t i = 0;
    // The first pixel has no left neighbour: Sub is None, Paeth is Up, Average takes half of up.
    for (; i < bpp_ && i < rowBytes; ++i) {
      if (!Counted(i)) continue;
      const png_byte x = row[i], up = previous[i];
      sums[0] += Distance(x);
      sums[1] += Distance(x);
      sums[2] += Distance(png_byte(x - up));
      sums[3] += Distance(png_byte(x - up / 2));
      sums[4] += Distance(png_byte(x - up));
    }
    // The rest eight bytes at a time, in 16-bit lanes; a lane holds at most 128 sums of 128 before
    // it is added up.
    while (i + kLanes <= rowBytes) {
      std::array<Lanes, 5> lanes{};
      for (int n = 0; n < 128 && i + kLanes <= rowBytes; ++n, i += kLanes) {
        const Lanes x = Load(row + i), a = Load(row + i - bpp_), b = Load(previous + i), c = Load(previous + i - bpp_);
        const Lanes p = b - c, q = a - c, r = p + q;
        const Lanes pa = p < 0 ? -p : p, pb = q < 0 ? -q : q, pc = r < 0 ? -r : r;
        const Lanes paeth = ((pa <= pb) & (pa <= pc)) ? a : pb <= pc ? b : c;
        lanes[0] += Distances(x);
        lanes[1] += Distances(x - a);
        lanes[2] += Distances(x - b);
        lanes[3] += Distances(x - ((a + b) >> 1));
        lanes[4] += Distances(x - paeth);
      }
      for (size_t f = 0; f < sums.size(); ++f)
        for (int lane = 0; lane < kLanes; ++lane) sums[f] += quint16(lanes[f][lane]);
    }
    for (; i < rowBytes; ++i) {
      if (!Counted(i)) continue;
      const int x = row[i], a = row[i - bpp_], b = previous[i], c = previous[i - bpp_];
      const int p = b - c, q = a - c, pa = std::abs(p), pb = std::abs(q), pc = std::abs(p + q);
      sums[0] += Distance(png_byte(x));
      sums[1] += Distance(png_byte(x - a));
      sums[2] += Distance(png_byte(x - b));
      sums[3] += Distance(png_byte(x - (a + b) / 2));
      sums[4] += Distance(png_byte(x - (pa <= pb && pa <= pc ? a : pb <= pc ? b : c)));
    }
    constexpr std::array<int, 5> kFilters{PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG,
                                          PNG_FILTER_PAETH};
    return kFilters[size_t(std::min_element(sums.begin(), sums.end()) - sums.begin())];
  }

 private:
  static constexpr int kLanes = 8;
  using Lanes = qint16 __attribute__((vector_size(2 * kLanes)));
  using Bytes = png_byte __attribute__((vector_size(kLanes)));

  static Lanes Load(const png_byte* at) {
    Bytes bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    return __builtin_convertvector(bytes, Lanes);
  }
  static int Distance(png_byte v) { return v < 128 ? v : 256 - v; }
  // The distances of the low bytes of the lanes, the filler's counted as none. The vector part
  // starts at a whole pixel and steps by eight bytes, so a pixel of 1, 2, 4 or 8 bytes keeps its
  // place in the lanes (pixels of 3 or 6 bytes have no filler).
  Lanes Distances(Lanes v) const {
    v &= 255;
    const Lanes negative = 256 - v;
    return (v < negative ? v : negative) & counted_;
  }
  bool Counted(size_t i) const { return counted_[int(i % bpp_ % kLanes)] != 0; }

  size_t bpp_;
  Lanes counted_;
};

// libpng reports a failure by a long jump back into this function, so nothing in it has a
// destructor: what the file needs is made by the caller.
bool WritePng(const PngRows& rows, PngChunks& chunks, const Coding& coding, PngStream& sink) {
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
  png_set_compression_level(png, coding.level);
  png_set_compression_strategy(png, coding.strategy);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, coding.filters);
  png_set_IHDR(png, info, png_uint_32(rows.image.width()), png_uint_32(rows.image.height()), rows.depth,
               rows.colourType, rows.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  if (!chunks.profile.isEmpty())
    png_set_iCCP(png, info, chunks.profileName.constData(), PNG_COMPRESSION_TYPE_BASE,
                 reinterpret_cast<png_const_bytep>(chunks.profile.constData()), png_uint_32(chunks.profile.size()));
  if (chunks.resolutionX > 0 && chunks.resolutionY > 0)
    png_set_pHYs(png, info, chunks.resolutionX, chunks.resolutionY, chunks.resolutionUnit);
  if (!chunks.texts.empty()) png_set_text(png, info, chunks.texts.data(), int(chunks.texts.size()));
  if (rows.colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, chunks.palette.data(), int(chunks.palette.size()));
    if (!chunks.transparency.empty())
      png_set_tRNS(png, info, chunks.transparency.data(), int(chunks.transparency.size()), nullptr);
  }
  if (rows.transparent) png_set_tRNS(png, info, nullptr, 0, &*rows.transparent);
  if (std::optional<png_color_16> colour = FileBackground(chunks.fileBackground, rows.colourType))
    png_set_bKGD(png, info, &*colour);
  else if (chunks.background)
    if (std::optional<png_color_16> colour = BackgroundIn(*chunks.background, rows, chunks.palette))
      png_set_bKGD(png, info, &*colour);
  if (!chunks.kept.empty()) {
    // Chunks libpng writes itself from its own fields, given as bytes: written as they are.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
    png_set_unknown_chunks(png, info, chunks.kept.data(), int(chunks.kept.size()));
  }
  png_write_info(png, info);
  if (rows.depth < 8) png_set_packing(png);
  const bool samples = !rows.samples.empty();
  // Qt's 32-bit words lie B, G, R, A in memory, and its 16-bit channels in the machine's order.
  if (rows.bgr) png_set_bgr(png);
  if (rows.filler) png_set_filler(png, 0, PNG_FILLER_AFTER);
  if (!samples && rows.depth == 16 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN) png_set_swap(png);
  const int passes = rows.interlaced ? png_set_interlace_handling(png) : 1;
  const auto row = [&rows, samples](int y) {
    return samples ? rows.samples.data() + size_t(y) * rows.sampleRowBytes : rows.image.constScanLine(y);
  };
  // libpng's choice among all filters, made here: the first row's is left to libpng, which keeps
  // the previous row only where it starts with the filters that need it; a picture one pixel wide
  // is left to it too, as it takes only None and Up there.
  const size_t rowBytes = samples ? rows.sampleRowBytes : size_t(rows.image.width()) * size_t(rows.image.depth() / 8);
  const int pixelBytes = samples ? int(rows.sampleRowBytes / size_t(rows.image.width())) : rows.image.depth() / 8;
  const bool choosing = coding.filters == PNG_ALL_FILTERS && !rows.interlaced && rows.depth >= 8 && rows.image.width() > 1;
  const FilterChoice choice(std::max(pixelBytes, 1), rows.filler ? pixelBytes / 4 : 0);
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < rows.image.height(); ++y) {
      if (choosing && y > 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, choice.Of(row(y), row(y - 1), rowBytes));
      png_write_row(png, const_cast<png_bytep>(row(y)));
    }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}


// Cuts device short at size, where it can be (a buffer in memory, a file); false elsewhere.
bool CutAt(QIODevice& device, qint64 size) {
  if (auto* buffer = qobject_cast<QBuffer*>(&device)) {
    buffer->buffer().resize(size);
    return true;
  }
  if (auto* file = qobject_cast<QFileDevice*>(&device)) return file->resize(size);
  return false;
}

}  // namespace

bool Encode(const QImage& picture, QIODevice& device, QString* whyNot, QStringList* leftOutKeys,
            const PictureForm& form, Use use) {
  const PngRows rows = RowsFor(picture, form);
  PngStream sink{&device, {}};
  PngChunks chunks(picture, form, rows);
  if (leftOutKeys) *leftOutKeys = chunks.leftOut;
  const auto failed = [whyNot](const QString& why) {
    if (whyNot) *whyNot = why;
    return false;
  };
  if (rows.image.isNull()) return failed(QStringLiteral("Image is empty"));
  const Coding coding = CodingFor(rows, use);
  const qint64 start = device.pos();
  if (!WritePng(rows, chunks, coding, sink)) return failed(sink.why);
  if (use != Use::File || form.png.fileBytes <= 0) return true;
  // A file written over stays within a little of its size: where the quick coding falls behind
  // the one it had (a pattern that filters well), the slow one that finds what a careful writer
  // finds is tried too, and put in the quick one's place on the device when smaller.
  const qint64 quick = device.pos() - start;
  if (quick * 4 <= form.png.fileBytes * 5) return true;
  QByteArray tighter;
  QBuffer second(&tighter);
  second.open(QIODevice::WriteOnly);
  PngStream again{&second, {}};
  if (!WritePng(rows, chunks, kTightCoding, again) || tighter.size() >= quick || !CutAt(device, start)) return true;
  if (!device.seek(start) || device.write(tighter) != tighter.size()) return failed(device.errorString());
  return true;
}

}  // namespace PngEncoder
