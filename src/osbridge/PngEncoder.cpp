#include "osbridge/PngEncoder.h"
#include "osbridge/PngStream.h"

#include <QColorSpace>
#include <QIODevice>

#include <png.h>
#include <zlib.h>

#include <algorithm>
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
// B, G, R, A words; an opaque picture's unused channel is dropped.
struct PngRows {
  QImage image;
  int colourType;
  int depth;
  bool bgr;
  bool filler;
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
  std::vector<png_unknown_chunk> kept;  // the replaced file's chunks, pointing into form
  std::optional<QRgba64> background;
  std::vector<png_color> palette;        // of a Format_Indexed8 picture
  std::vector<png_byte> transparency;    // its alpha, through the last entry not opaque

  PngChunks(const QImage& picture, const PictureForm& form)
      : dotsPerMeterX(picture.dotsPerMeterX()), dotsPerMeterY(picture.dotsPerMeterY()),
        background(form.pngBackground) {
    if (picture.format() == QImage::Format_Indexed8) {
      for (const QRgb entry : picture.colorTable()) {
        palette.push_back({png_byte(qRed(entry)), png_byte(qGreen(entry)), png_byte(qBlue(entry))});
        transparency.push_back(png_byte(qAlpha(entry)));
      }
      while (!transparency.empty() && transparency.back() == 255) transparency.pop_back();
    }
    const std::vector<QByteArray> keptKeys = form.PngTextKeys();
    for (const PictureForm::Chunk& chunk : form.pngChunks) {
      png_unknown_chunk raw{};
      std::memcpy(raw.name, chunk.type.constData(), 4);
      raw.data = reinterpret_cast<png_bytep>(const_cast<char*>(chunk.data.constData()));
      raw.size = size_t(chunk.data.size());
      // Gamma and primaries go before a palette; the rest may follow it.
      raw.location = chunk.type == "gAMA" || chunk.type == "cHRM" ? PNG_HAVE_IHDR : PNG_HAVE_PLTE;
      kept.push_back(raw);
    }
    // The file's own resolution rather than the one every decoded picture is given.
    if (form.HasPngChunk("pHYs")) dotsPerMeterX = dotsPerMeterY = 0;
    const QColorSpace colourSpace = picture.colorSpace();
    // A file described by gamma and primaries keeps them, not a profile made up from them.
    if (colourSpace.isValid() && !form.HasPngChunk("gAMA") && !form.HasPngChunk("cHRM")) {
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
               rows.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (!chunks.profile.isEmpty())
    png_set_iCCP(png, info, chunks.profileName.constData(), PNG_COMPRESSION_TYPE_BASE,
                 reinterpret_cast<png_const_bytep>(chunks.profile.constData()), png_uint_32(chunks.profile.size()));
  if (chunks.dotsPerMeterX > 0 || chunks.dotsPerMeterY > 0)
    png_set_pHYs(png, info, png_uint_32(chunks.dotsPerMeterX), png_uint_32(chunks.dotsPerMeterY),
                 PNG_RESOLUTION_METER);
  if (!chunks.texts.empty()) png_set_text(png, info, chunks.texts.data(), int(chunks.texts.size()));
  if (rows.colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, chunks.palette.data(), int(chunks.palette.size()));
    if (!chunks.transparency.empty())
      png_set_tRNS(png, info, chunks.transparency.data(), int(chunks.transparency.size()), nullptr);
  }
  if (chunks.background)
    if (std::optional<png_color_16> colour = BackgroundIn(*chunks.background, rows, chunks.palette))
      png_set_bKGD(png, info, &*colour);
  if (!chunks.kept.empty()) {
    // Chunks libpng writes itself from its own fields, given as bytes: written as they are.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
    png_set_unknown_chunks(png, info, chunks.kept.data(), int(chunks.kept.size()));
  }
  png_write_info(png, info);
  if (rows.colourType == PNG_COLOR_TYPE_PALETTE && rows.depth < 8) png_set_packing(png);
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

bool Encode(const QImage& picture, QIODevice& device, QString* whyNot, QStringList* leftOutKeys,
            const PictureForm& form, Use use) {
  const PngRows rows = RowsFor(picture);
  PngStream sink{&device, {}};
  if (rows.image.isNull()) sink.why = QStringLiteral("Image is empty");
  PngChunks chunks(picture, form);
  if (leftOutKeys) *leftOutKeys = chunks.leftOut;
  if (!rows.image.isNull() && WritePng(rows, chunks, CodingFor(rows, use), sink)) return true;
  if (whyNot) *whyNot = sink.why;
  return false;
}

}  // namespace PngEncoder
