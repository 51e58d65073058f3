#include "osbridge/PictureForm.h"

#include "osbridge/ExifWalker.h"
#include "osbridge/ImageMetadata.h"
#include "osbridge/PngChunkReader.h"

#include <QStringList>
#include <QtEndian>

#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr int kPngColourGrey = 0, kPngColourRgb = 2, kPngColourPalette = 3, kPngColourGreyAlpha = 4, kPngColourRgba = 6;
// Far beyond any chunk that describes a picture: a length past it is a damaged file.
constexpr quint32 kLongestKeptChunk = 16u << 20;

// An ancillary chunk marked safe to copy (the case bits of its first and last letters) that the
// PNG format gives no other meaning (a lower-case third letter is reserved): a
// writer that does not know it copies it whatever the edit changed.
bool IsSafeToCopy(const QByteArray& type) {
  const auto lower = [&type](int at) { return (quint8(type[at]) & 0x20) != 0; };
  return type.size() == 4 && lower(0) && !lower(2) && lower(3);
}

bool IsKeptAsItIs(const QByteArray& type) {
  return type == "tEXt" || type == "zTXt" || type == "iTXt" || type == "tIME" || type == "pHYs" || type == "eXIf" ||
         type == "iCCP" || type == "sRGB" || type == "gAMA" || type == "cHRM" || type == "cICP" || type == "sBIT" ||
         IsSafeToCopy(type);
}

// The depths a PNG of the colour type may have; false for a colour type there is no such PNG of.
bool IsPngDepth(int colourType, int depth) {
  switch (colourType) {
    case kPngColourGrey: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case kPngColourPalette: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case kPngColourRgb:
    case kPngColourGreyAlpha:
    case kPngColourRgba: return depth == 8 || depth == 16;
    default: return false;
  }
}

// A sample of bits bits (1 to 16) as 16 bits.
quint16 Widened(quint32 value, int bits) {
  if (bits >= 16) return quint16(value);
  const quint32 top = (1u << bits) - 1;
  return quint16(std::min(value, top) * 65535u / top);
}

// The chunks of a PNG before its end, read past the pixel data without decoding it. A header
// whose values no PNG has (a depth of 0 or 33, an unknown colour type) gives no form.
PictureForm ReadPng(std::istream& in) {
  PictureForm form;
  int colourType = -1;
  PictureForm::Place place = PictureForm::Place::BeforePalette;
  PngChunkReader chunks(in);
  while (const std::optional<PngChunkReader::Chunk> chunk = chunks.Next()) {
    const QByteArray& type = chunk->type;
    if (type == "IEND") break;
    if (colourType < 0 && type != "IHDR") return {};  // the header comes first
    if (type == "PLTE" && place == PictureForm::Place::BeforePalette) place = PictureForm::Place::BeforeData;
    if (type == "IDAT") place = PictureForm::Place::AfterData;
    const bool wanted = type == "IHDR" || type == "PLTE" || type == "bKGD" || type == "tRNS" || IsKeptAsItIs(type);
    if (!wanted) continue;
    if (chunk->length > kLongestKeptChunk) break;
    const QByteArray data = chunks.Data(*chunk);
    if (data.size() != qsizetype(chunk->length)) break;
    if (type == "IHDR") {
      if (colourType >= 0 || data.size() != 13) return {};
      const quint32 width = qFromBigEndian<quint32>(data.constData()), height = qFromBigEndian<quint32>(data.constData() + 4);
      form.depth = quint8(data[8]);
      colourType = quint8(data[9]);
      const int interlace = quint8(data[12]);
      if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || interlace > 1 ||
          !IsPngDepth(colourType, form.depth))
        return {};
      form.png.width = int(width);
      form.png.height = int(height);
      form.png.interlaced = interlace == 1;
    } else if (type == "PLTE") {
      form.png.palette = data;
    } else if (type == "bKGD") {
      form.png.background = data;
    } else if (type == "tRNS") {
      form.png.transparency = data;
    } else {
      form.pngChunks.push_back({type, data, place});
      if (type == "pHYs" && data.size() == 9) {
        const quint32 x = qFromBigEndian<quint32>(data.constData()), y = qFromBigEndian<quint32>(data.constData() + 4);
        if (x > 0 && y > 0)
          form.resolution = data[8] == 1 ? PictureForm::Resolution::FromDotsPerMetre(x, y)
                                         : PictureForm::Resolution{double(x), double(y), PictureForm::Resolution::Unit::None};
      }
    }
  }
  if (colourType < 0) return {};
  form.png.colourType = colourType;
  form.size = QSize(form.png.width, form.png.height);
  form.colours = colourType == kPngColourPalette                                       ? PictureForm::Colours::Palette
                 : colourType == kPngColourGrey || colourType == kPngColourGreyAlpha ? PictureForm::Colours::Grey
                                                                                        : PictureForm::Colours::Colour;
  form.alpha = !form.png.transparency.isEmpty() || colourType == kPngColourGreyAlpha || colourType == kPngColourRgba;
  const QByteArray& palette = form.png.palette;
  const QByteArray& background = form.png.background;
  const auto u16 = [&background](int at) { return qFromBigEndian<quint16>(background.constData() + at); };
  if (colourType == kPngColourPalette) {
    if (background.size() >= 1) {
      const int at = quint8(background[0]) * 3;
      if (at + 3 <= palette.size())
        form.pngBackground =
            QRgba64::fromRgba(quint8(palette[at]), quint8(palette[at + 1]), quint8(palette[at + 2]), 255);
    }
  } else if (form.colours == PictureForm::Colours::Grey && background.size() >= 2) {
    const quint16 grey = Widened(u16(0), form.depth);
    form.pngBackground = QRgba64::fromRgba64(grey, grey, grey, 65535);
  } else if (background.size() >= 6) {
    form.pngBackground = QRgba64::fromRgba64(Widened(u16(0), form.depth), Widened(u16(2), form.depth),
                                             Widened(u16(4), form.depth), 65535);
  }
  return form;
}

int Muted(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The fields that describe the picture beside its samples, as the file states them.
void ReadDescribingFields(TIFF* tiff, TiffEncoder::Layout& layout) {
  uint16_t fillOrder = 0, firstPage = 0, pages = 0, sampleFormat = 0;
  uint32_t subfileType = 0;
  float* white = nullptr;
  float* primaries = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_FILLORDER, &fillOrder)) layout.fillOrder = fillOrder;
  // Values that are no chromaticities are not carried: other formats' readers refuse them.
  if (TIFFGetField(tiff, TIFFTAG_WHITEPOINT, &white) && white &&
      PictureForm::AreChromaticities(std::vector<double>(white, white + 2)))
    layout.whitePoint.assign(white, white + 2);
  if (TIFFGetField(tiff, TIFFTAG_PRIMARYCHROMATICITIES, &primaries) && primaries &&
      PictureForm::AreChromaticities(std::vector<double>(primaries, primaries + 6)))
    layout.primaries.assign(primaries, primaries + 6);
  if (TIFFGetField(tiff, TIFFTAG_PAGENUMBER, &firstPage, &pages)) layout.pageNumber = std::pair(firstPage, pages);
  if (TIFFGetField(tiff, TIFFTAG_SUBFILETYPE, &subfileType)) layout.subfileType = subfileType;
  layout.unsignedSamples = TIFFGetField(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat) && sampleFormat == SAMPLEFORMAT_UINT;
}

// Text as a file stores it where no format says how: UTF-8 where it reads as such, else Latin-1.
QString Decoded(const QByteArray& text) {
  QString decoded = QString::fromUtf8(text);
  return decoded.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(text) : decoded;
}

// A TIFF's text fields under the PNG keywords that hold the same.
void ReadTexts(TIFF* tiff, std::vector<std::pair<QByteArray, QString>>& texts) {
  static const std::pair<uint32_t, const char*> kFields[] = {
      {TIFFTAG_DOCUMENTNAME, "Title"},   {TIFFTAG_ARTIST, "Author"},     {TIFFTAG_IMAGEDESCRIPTION, "Description"},
      {TIFFTAG_COPYRIGHT, "Copyright"},  {TIFFTAG_SOFTWARE, "Software"}, {TIFFTAG_DATETIME, "Creation Time"}};
  for (const auto& [tag, keyword] : kFields) {
    const char* text = nullptr;
    if (TIFFGetField(tiff, tag, &text) && text && *text) texts.emplace_back(keyword, Decoded(QByteArray(text)));
  }
}

// A JPEG's comments (COM segments) before its first scan, each on a line of its own; empty for
// none.
QString JpegComments(std::ifstream& in) {
  QStringList comments;
  unsigned char marker[4];
  while (in.read(reinterpret_cast<char*>(marker), 4) && marker[0] == 0xFF) {
    if (marker[1] == 0xDA || marker[1] == 0xD9) break;  // the scan, or the end
    const int length = marker[2] << 8 | marker[3];
    if (length < 2) break;
    if (marker[1] != 0xFE) {
      in.seekg(length - 2, std::ios::cur);
      continue;
    }
    QByteArray text(length - 2, '\0');
    if (!in.read(text.data(), text.size())) break;
    // The metadata library ends a comment it writes with a NUL.
    while (text.endsWith('\0')) text.chop(1);
    if (!text.isEmpty()) comments << Decoded(text);
  }
  return comments.join(QLatin1Char('\n'));
}

PictureForm ReadTiff(const fs::path& file) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return {};
  TIFFOpenOptionsSetErrorHandlerExtR(options, Muted, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Muted, nullptr);
  TIFF* tiff = TIFFOpenExt(file.c_str(), "rm", options);
  TIFFOpenOptionsFree(options);
  if (!tiff) return {};
  uint16_t photometric = 0, bits = 0, samples = 0, compression = 0, extraCount = 0, predictor = 0, unit = 0;
  uint16_t* extra = nullptr;
  uint32_t width = 0, height = 0;
  float x = 0, y = 0;
  PictureForm form;
  if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) {
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    form.depth = bits;
    form.colours = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE
                       ? PictureForm::Colours::Grey
                   : photometric == PHOTOMETRIC_PALETTE ? PictureForm::Colours::Palette
                                                        : PictureForm::Colours::Colour;
    form.alpha = TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0;
    TiffEncoder::Layout& layout = form.tiff.emplace();
    const bool bilevel = bits == 1 && samples == 1;
    // The lossless compressions every reader knows, and a bilevel picture's fax codings; a
    // JPEG-compressed TIFF would lose quality at each save, so it is not kept.
    switch (compression) {
      case COMPRESSION_NONE:
      case COMPRESSION_LZW:
      case COMPRESSION_ADOBE_DEFLATE:
      case COMPRESSION_PACKBITS: layout.compression = compression; break;
      case COMPRESSION_DEFLATE: layout.compression = COMPRESSION_ADOBE_DEFLATE; break;
      case COMPRESSION_CCITTRLE:
      case COMPRESSION_CCITTFAX3:
      case COMPRESSION_CCITTFAX4:
        if (bilevel) layout.compression = compression;
        break;
      default: break;
    }
    uint32_t options = 0;
    if ((compression == COMPRESSION_CCITTFAX3 && TIFFGetField(tiff, TIFFTAG_GROUP3OPTIONS, &options)) ||
        (compression == COMPRESSION_CCITTFAX4 && TIFFGetField(tiff, TIFFTAG_GROUP4OPTIONS, &options)))
      layout.faxOptions = options;
    if (form.colours == PictureForm::Colours::Grey && samples == 1) {
      layout.greyPhotometric = photometric;
      layout.greyBits = bits;
    }
    ReadDescribingFields(tiff, layout);
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    layout.planar = planar == PLANARCONFIG_SEPARATE && samples > 1;
    layout.pages = std::max(1, int(TIFFNumberOfDirectories(tiff)));
    // Only the codecs that take a predictor have the field.
    if (layout.compression == COMPRESSION_LZW || layout.compression == COMPRESSION_ADOBE_DEFLATE) {
      TIFFGetFieldDefaulted(tiff, TIFFTAG_PREDICTOR, &predictor);
      if (predictor == PREDICTOR_NONE || predictor == PREDICTOR_HORIZONTAL) layout.predictor = predictor;
    }
    if (TIFFIsTiled(tiff)) {
      TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &layout.tileWidth);
      TIFFGetField(tiff, TIFFTAG_TILELENGTH, &layout.tileLength);
    }
    // A resolution no writer would take back (a damaged file's) is not kept.
    if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y) &&
        std::isfinite(x) && std::isfinite(y) && x >= 0 && y >= 0) {
      TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
      using Unit = PictureForm::Resolution::Unit;
      form.resolution = PictureForm::Resolution{
          x, y, unit == RESUNIT_INCH ? Unit::Inch : unit == RESUNIT_CENTIMETER ? Unit::Centimetre : Unit::None};
    }
    ReadTexts(tiff, form.texts);
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    form.size = QSize(int(std::min<uint32_t>(width, INT_MAX)), int(std::min<uint32_t>(height, INT_MAX)));
  }
  TIFFClose(tiff);
  return form;
}

// A resolution as EXIF states it, in a form's terms; none for a unit EXIF does not define.
std::optional<PictureForm::Resolution> ExifResolution(const std::optional<ExifWalker::Resolution>& exif) {
  using Unit = PictureForm::Resolution::Unit;
  if (!exif || exif->unit < 1 || exif->unit > 3) return std::nullopt;
  return PictureForm::Resolution{exif->x, exif->y, exif->unit == 2 ? Unit::Inch : exif->unit == 3 ? Unit::Centimetre : Unit::None};
}

std::optional<PictureForm::Resolution> ExifResolution(const QByteArray& block) {
  if (block.isEmpty()) return std::nullopt;
  return ExifResolution(ExifWalker(block).StatedResolution());
}

// Every pixel of an opaque 32-bit or 64-bit picture is grey.
bool AllGrey(const QImage& picture) {
  for (int y = 0; y < picture.height(); ++y) {
    if (picture.depth() == 64) {
      const auto* line = reinterpret_cast<const QRgba64*>(picture.constScanLine(y));
      for (int x = 0; x < picture.width(); ++x)
        if (line[x].red() != line[x].green() || line[x].green() != line[x].blue()) return false;
    } else {
      const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
      for (int x = 0; x < picture.width(); ++x)
        if (qRed(line[x]) != qGreen(line[x]) || qGreen(line[x]) != qBlue(line[x])) return false;
    }
  }
  return true;
}

// Every 16-bit sample is an 8-bit one widened (v * 257).
bool All8Bit(const QImage& picture) {
  for (int y = 0; y < picture.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgba64*>(picture.constScanLine(y));
    for (int x = 0; x < picture.width(); ++x)
      if (line[x].red() % 257 != 0) return false;
  }
  return true;
}

QImage AsGrey(const QImage& picture, int depth) {
  const QImage::Format format = picture.format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_RGBX64) return picture;
  if (!AllGrey(picture)) return picture;
  const bool wide = format == QImage::Format_RGBX64 && (depth > 8 || !All8Bit(picture));
  QImage grey(picture.size(), wide ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
  if (grey.isNull()) return picture;
  for (int y = 0; y < picture.height(); ++y) {
    if (format == QImage::Format_RGBX64) {
      const auto* from = reinterpret_cast<const QRgba64*>(picture.constScanLine(y));
      if (wide) {
        auto* to = reinterpret_cast<quint16*>(grey.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) to[x] = from[x].red();
      } else {
        uchar* to = grey.scanLine(y);
        for (int x = 0; x < picture.width(); ++x) to[x] = uchar(from[x].red() / 257);
      }
    } else {
      const auto* from = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
      uchar* to = grey.scanLine(y);
      for (int x = 0; x < picture.width(); ++x) to[x] = uchar(qRed(from[x]));
    }
  }
  return grey;
}

// A PNG's palette as colours with their alphas (tRNS); empty when the chunk is no whole palette.
QList<QRgb> PngPalette(const PictureForm::PngLayout& png) {
  QList<QRgb> table;
  const QByteArray& colours = png.palette;
  if (colours.isEmpty() || colours.size() % 3 != 0 || colours.size() > 3 * 256) return table;
  for (qsizetype i = 0; i < colours.size() / 3; ++i) {
    const int alpha = i < png.transparency.size() ? quint8(png.transparency[i]) : 255;
    table.append(qRgba(quint8(colours[3 * i]), quint8(colours[3 * i + 1]), quint8(colours[3 * i + 2]), alpha));
  }
  return table;
}

// picture's straight colours as indices into table, the first entry of each colour (a fully
// transparent pixel takes the first fully transparent entry); null when a colour is not in it.
QImage IndexedBy(const QImage& straight, const QList<QRgb>& table) {
  std::unordered_map<QRgb, int> index;
  for (qsizetype i = table.size() - 1; i >= 0; --i) {
    index[qAlpha(table[i]) == 0 ? 0 : table[i]] = int(i);
  }
  QImage indexed(straight.size(), QImage::Format_Indexed8);
  if (indexed.isNull()) return {};
  for (int y = 0; y < straight.height(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
    uchar* to = indexed.scanLine(y);
    for (int x = 0; x < straight.width(); ++x) {
      const auto at = index.find(qAlpha(from[x]) == 0 ? 0 : from[x]);
      if (at == index.end()) return {};
      to[x] = uchar(at->second);
    }
  }
  indexed.setColorTable(table);
  return indexed;
}

// The file's own palette is kept whole, its order and its unused entries, whenever every colour
// is still in it (a turn, a mirror, a crop); else a palette of the colours the picture has.
QImage AsPalette(const QImage& picture, const QList<QRgb>& filePalette) {
  if (picture.format() == QImage::Format_Indexed8 && (filePalette.isEmpty() || picture.colorTable() == filePalette))
    return picture;
  if (picture.depth() > 32) return picture;
  // Straight colours: a palette entry holds its alpha apart.
  const QImage straight =
      picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (!filePalette.isEmpty())
    if (QImage indexed = IndexedBy(straight, filePalette); !indexed.isNull()) return indexed;
  if (picture.format() == QImage::Format_Indexed8) return picture;
  constexpr int kEntries = 256;
  std::unordered_map<QRgb, int> index;
  QList<QRgb> table;
  QImage indexed(straight.size(), QImage::Format_Indexed8);
  if (indexed.isNull()) return picture;
  for (int y = 0; y < straight.height(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
    uchar* to = indexed.scanLine(y);
    for (int x = 0; x < straight.width(); ++x) {
      // A fully transparent pixel hides its colour: one entry stands for them all.
      const QRgb colour = qAlpha(from[x]) == 0 ? 0 : from[x];
      auto [at, added] = index.try_emplace(colour, int(table.size()));
      if (added) {
        if (table.size() == kEntries) return picture;
        table.append(colour);
      }
      to[x] = uchar(at->second);
    }
  }
  indexed.setColorTable(table);
  return indexed;
}

}  // namespace

bool PictureForm::AreChromaticities(const std::vector<double>& values) {
  if (values.empty() || values.size() % 2 != 0) return false;
  for (size_t i = 0; i < values.size(); i += 2) {
    const double x = values[i], y = values[i + 1];
    if (!(x >= 0 && y > 0 && x + y <= 1)) return false;
  }
  return true;
}

PictureForm PictureForm::OfUpright(const fs::path& file) {
  PictureForm form = Of(file);
  // What the readers turn the stored picture by (OSLib): 6 a quarter right, 8 left, 5 and 7 a
  // quarter with a mirror, 3 half a turn; the others none.
  switch (ImageMetadata::Orientation(file)) {
    case 3: form.quarterTurns = 2; break;
    case 5:
    case 6: form.quarterTurns = 1; break;
    case 7:
    case 8: form.quarterTurns = 3; break;
    default: form.quarterTurns = 0; break;
  }
  return form;
}

PictureForm PictureForm::Of(const fs::path& file) {
  // A pipe, a device or a folder under a picture's name holds no form, and opening a pipe to read
  // would wait for a writer for good.
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return {};
  std::ifstream in(file, std::ios::binary);
  char magic[8] = {};
  if (!in.read(magic, sizeof magic)) return {};
  if (std::memcmp(magic, kPngSignature, 8) == 0) {
    PictureForm form = ReadPng(in);
    const std::uintmax_t size = fs::file_size(file, error);
    if (form.IsKnown() && !error) form.png.fileBytes = qint64(size);
    if (form.IsKnown() && (!form.resolution || form.resolution->unit == Resolution::Unit::None))
      if (const std::optional<Resolution> exif = ExifResolution(form.PngExif()); exif && exif->unit != Resolution::Unit::None)
        form.resolution = exif;
    return form;
  }
  if (std::memcmp(magic, "II*\0", 4) == 0 || std::memcmp(magic, "MM\0*", 4) == 0) return ReadTiff(file);
  if (quint8(magic[0]) == 0xFF && quint8(magic[1]) == 0xD8) {
    const std::optional<JpegEncoder::Layout> layout = JpegEncoder::ReadLayout(file);
    if (!layout) return {};
    PictureForm form;
    form.jpeg = *layout;
    form.depth = 8;
    form.size = layout->size;
    using Unit = PictureForm::Resolution::Unit;
    if (const std::optional<JpegEncoder::Density>& density = layout->density; density && density->x > 0 && density->y > 0)
      form.resolution = PictureForm::Resolution{double(density->x), double(density->y),
                                                density->unit == 1   ? Unit::Inch
                                                : density->unit == 2 ? Unit::Centimetre
                                                                     : Unit::None};
    // Without a JFIF header, or with one that states only a ratio, a reader takes the
    // resolution its EXIF states.
    if (const std::optional<JpegEncoder::Layout::ExifResolution>& exif = layout->exifResolution;
        exif && (!form.resolution || form.resolution->unit == Unit::None))
      if (const std::optional<Resolution> stated = ExifResolution(ExifWalker::Resolution{exif->x, exif->y, exif->unit});
          stated && (stated->unit != Unit::None || !form.resolution))
        form.resolution = stated;
    form.colours = layout->sampling.size() == 1 ? Colours::Grey : Colours::Colour;
    in.seekg(2);
    if (const QString comment = JpegComments(in); !comment.isEmpty()) form.texts.emplace_back("Comment", comment);
    return form;
  }
  return {};
}

QImage PictureForm::Shaped(const QImage& picture) const {
  if (picture.isNull()) return picture;
  switch (colours) {
    case Colours::Grey: return AsGrey(picture, depth);
    case Colours::Palette: return AsPalette(picture, PngPalette(png));
    default: return picture;
  }
}

namespace {

// zlib data inflated, up to a limit far beyond any text a picture carries; null when damaged.
std::optional<QByteArray> Inflated(const QByteArray& data) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  stream.avail_in = uInt(data.size());
  QByteArray out;
  int result = Z_OK;
  while (result == Z_OK && out.size() < qsizetype(kLongestKeptChunk)) {
    const qsizetype at = out.size();
    out.resize(at + 64 * 1024);
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + at);
    stream.avail_out = 64 * 1024;
    result = inflate(&stream, Z_NO_FLUSH);
    out.resize(out.size() - qsizetype(stream.avail_out));
  }
  inflateEnd(&stream);
  if (result != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace

std::vector<std::pair<QByteArray, QString>> PictureForm::PngTexts() const {
  std::vector<std::pair<QByteArray, QString>> texts;
  for (const Chunk& chunk : pngChunks) {
    const qsizetype end = chunk.data.indexOf('\0');
    if (end <= 0) continue;
    const QByteArray key = chunk.data.left(end);
    if (chunk.type == "tEXt") {
      texts.emplace_back(key, QString::fromLatin1(chunk.data.mid(end + 1)));
    } else if (chunk.type == "zTXt") {
      if (chunk.data.size() < end + 2 || chunk.data[end + 1] != 0) continue;
      if (const std::optional<QByteArray> text = Inflated(chunk.data.mid(end + 2)))
        texts.emplace_back(key, QString::fromLatin1(*text));
    } else if (chunk.type == "iTXt") {
      // Key, compression flag and method, language, translated key, text (UTF-8).
      if (chunk.data.size() < end + 3) continue;
      const bool compressed = chunk.data[end + 1] != 0;
      const qsizetype language = chunk.data.indexOf('\0', end + 3);
      const qsizetype translated = language < 0 ? -1 : chunk.data.indexOf('\0', language + 1);
      if (translated < 0) continue;
      const QByteArray text = chunk.data.mid(translated + 1);
      if (!compressed) {
        texts.emplace_back(key, QString::fromUtf8(text));
      } else if (chunk.data[end + 2] == 0) {
        if (const std::optional<QByteArray> inflated = Inflated(text)) texts.emplace_back(key, QString::fromUtf8(*inflated));
      }
    }
  }
  return texts;
}

QByteArray PictureForm::PngExif() const {
  for (const Chunk& chunk : pngChunks)
    if (chunk.type == "eXIf") return chunk.data;
  for (const auto& [key, text] : PngTexts()) {
    if (key != "Raw profile type exif" && key != "Raw profile type APP1") continue;
    // A line feed, the profile's name, its length, then its bytes in hexadecimal over lines.
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() < 4) continue;
    const QByteArray block = QByteArray::fromHex(lines.mid(3).join(QString()).toLatin1());
    if (block.size() == lines[2].trimmed().toLongLong()) return block;
  }
  return {};
}

std::vector<std::pair<QByteArray, QString>> PictureForm::Texts() const {
  return png.colourType >= 0 ? PngTexts() : texts;
}
