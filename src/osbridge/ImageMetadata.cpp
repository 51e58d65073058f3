#include "osbridge/ImageMetadata.h"

#include "osbridge/Exiv2Support.h"
#include "osbridge/ExifWalker.h"
#include "osbridge/PictureForm.h"
#include "osbridge/PictureRead.h"
#include "osbridge/PngChunkReader.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

#include <QBuffer>
#include <QPainter>
#include <QString>
#include <QtEndian>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace ImageMetadata {
namespace {

using Exiv2Support::IsIntegerType;

// Numerator and denominator of a one-component rational, unsigned ones kept unsigned.
std::optional<std::pair<int64_t, int64_t>> Fraction(const Exiv2::Value& value) {
  if (const auto* u = dynamic_cast<const Exiv2::URationalValue*>(&value)) {
    if (u->value_.empty()) return std::nullopt;
    return std::pair<int64_t, int64_t>(u->value_[0].first, u->value_[0].second);
  }
  if (const auto* s = dynamic_cast<const Exiv2::RationalValue*>(&value)) {
    if (s->value_.empty()) return std::nullopt;
    return std::pair<int64_t, int64_t>(s->value_[0].first, s->value_[0].second);
  }
  return std::nullopt;
}

// Integers as int64, fractions as Double (int64 when the denominator is 1), ASCII text
// without its trailing NULs, everything else in the library's own text form.
Variant ToVariant(const Exiv2::Value& value) {
  const Exiv2::TypeId type = value.typeId();
  if (value.count() == 1 && IsIntegerType(type)) return Variant(int64_t{value.toLong(0)});
  if (value.count() == 1 && (type == Exiv2::unsignedRational || type == Exiv2::signedRational)) {
    if (const auto f = Fraction(value); f && f->second != 0) {
      if (f->second == 1) return Variant(f->first);
      return Variant(static_cast<double>(f->first) / static_cast<double>(f->second));
    }
  }
  std::string text = value.toString();
  if (type == Exiv2::asciiString || type == Exiv2::string) {
    while (!text.empty() && text.back() == '\0') text.pop_back();
  }
  return Variant(QString::fromStdString(text));
}

void Put(std::shared_ptr<Dictionary>& group, const std::string& name, const Variant& value) {
  if (!group) group = Dictionary::Create();
  group->SetValue(Variant(QString::fromStdString(name)), value);
}

std::optional<double> Dpi(const Exiv2::ExifData& exif, const char* key, int64_t unit) {
  const auto it = exif.findKey(Exiv2::ExifKey(key));
  if (it == exif.end() || it->count() < 1) return std::nullopt;
  const auto f = Fraction(it->value());
  if (!f || f->second == 0 || f->first <= 0) return std::nullopt;
  const double perUnit = static_cast<double>(f->first) / static_cast<double>(f->second);
  if (unit == 3) return perUnit * 2.54;
  if (unit == 2) return perUnit;
  return std::nullopt;
}

// The data of a PNG's eXIf chunk; none for a file that is no PNG or holds none.
std::optional<QByteArray> PngExifChunk(const fs::path& file) {
  char magic[8] = {};
  if (!std::ifstream(file, std::ios::binary).read(magic, sizeof magic) || std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8) != 0)
    return std::nullopt;
  for (const PictureForm::Chunk& chunk : PictureForm::Of(file).pngChunks)
    if (chunk.type == "eXIf") return chunk.data;
  return std::nullopt;
}

// A JPEG's EXIF block (its first APP1 segment that holds one, "Exif\0\0" and all), as libexiv2
// takes it; empty for a JPEG without one; none for a file that is no JPEG. Only the segments
// before the picture's data are read.
std::optional<QByteArray> JpegExifSegment(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char marker[4] = {};
  if (!in.read(reinterpret_cast<char*>(marker), 2) || marker[0] != 0xFF || marker[1] != 0xD8) return std::nullopt;
  static const QByteArray kExif("Exif\0\0", 6);
  while (in.read(reinterpret_cast<char*>(marker), 2)) {
    if (marker[0] != 0xFF) return QByteArray();
    if (marker[1] == 0xFF) {  // fill bytes before a marker
      in.seekg(-1, std::ios::cur);
      continue;
    }
    // Markers without a length; the picture's data (start of scan) ends the search.
    if ((marker[1] >= 0xD0 && marker[1] <= 0xD7) || marker[1] == 0x01) continue;
    if (marker[1] == 0xDA || marker[1] == 0xD9 || !in.read(reinterpret_cast<char*>(marker + 2), 2)) return QByteArray();
    const int length = (marker[2] << 8 | marker[3]) - 2;
    if (length < 0) return QByteArray();
    if (marker[1] == 0xE1 && length >= kExif.size()) {
      QByteArray segment(length, '\0');
      if (!in.read(segment.data(), length)) return QByteArray();
      if (segment.startsWith(kExif)) return segment;
      continue;
    }
    in.seekg(length, std::ios::cur);
  }
  return QByteArray();
}

// The orientation a TIFF structure states in its first directory, 0 for none (or one beyond 8).
int64_t WalkedOrientation(const QByteArray& block) {
  const std::optional<uint32_t> orientation = ExifWalker(block).Orientation();
  return orientation && *orientation <= 8 ? int64_t(*orientation) : 0;
}

// The orientation a TIFF file states, walked where it lies: its first directory may stand
// anywhere in the file, often after the pixels. None for a file that is no TIFF.
std::optional<int64_t> TiffOrientation(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat facts {};
  char start[4] = {};
  const bool tiff = ::fstat(fd, &facts) == 0 && facts.st_size >= 8 && ::pread(fd, start, 4, 0) == 4 &&
                    (std::memcmp(start, "II*\0", 4) == 0 || std::memcmp(start, "MM\0*", 4) == 0);
  void* mapped = tiff ? ::mmap(nullptr, size_t(facts.st_size), PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
  ::close(fd);
  if (!tiff) return std::nullopt;
  if (mapped == MAP_FAILED) return 0;
  const int64_t orientation =
      WalkedOrientation(QByteArray::fromRawData(static_cast<const char*>(mapped), qsizetype(facts.st_size)));
  ::munmap(mapped, size_t(facts.st_size));
  return orientation;
}

// Only a regular file (or a link to one) is opened: a pipe under a picture's name would hold the
// reader until something writes to it, a device forever.
bool IsReadable(const fs::path& file) {
  std::error_code error;
  return fs::is_regular_file(file, error);
}

// The chunk of type with data, length and checksum.
QByteArray PngChunk(const QByteArray& type, const QByteArray& data) {
  QByteArray chunk(4, '\0');
  qToBigEndian(quint32(data.size()), chunk.data());
  const QByteArray body = type + data;
  chunk += body;
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()));
  QByteArray check(4, '\0');
  qToBigEndian(quint32(crc), check.data());
  return chunk + check;
}

// A file opened by the library, with the bytes it reads when they are not the file's own.
struct Opened {
  QByteArray bytes;
  std::unique_ptr<Exiv2::Image> image;
};

// The file's bytes with the EXIF block old (the data of a PNG's eXIf chunks, or of a JPEG's first
// APP1 segment holding EXIF) replaced by block, or the chunk or segment left out when block is
// empty; empty where the file changed since the block was read or a JPEG segment would not hold it.
QByteArray WithBlock(const fs::path& file, const QByteArray& old, const QByteArray& block, bool png) {
  QFile in(QString::fromStdString(file.string()));
  if (!in.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = in.readAll();
  if (png) {
    // Every eXIf chunk: libpng writes its eXIf again after the image data, and the library reads
    // both. From the end, so that a chunk replaced moves none still to come.
    const std::vector<PngChunkReader::Chunk> chunks = PngChunkReader::All(bytes);
    bool found = false;
    for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) {
      if (it->type != "eXIf") continue;
      const QByteArray data = bytes.mid(it->DataAt(), it->length);
      const QByteArray mended = data == old ? block : ExifWalker(data).Mended();
      bytes.replace(it->at, it->End() - it->at, mended.isEmpty() ? QByteArray() : PngChunk("eXIf", mended));
      found = found || data == old;
    }
    return found ? bytes : QByteArray();
  }
  // The first APP1 segment holding EXIF, where JpegExifSegment found it: its marker and length
  // come right before it.
  const qsizetype at = bytes.indexOf(old);
  if (at < 4 || quint8(bytes[at - 4]) != 0xFF || quint8(bytes[at - 3]) != 0xE1 || block.size() + 2 > 0xFFFF) return {};
  QByteArray segment;
  if (!block.isEmpty()) {
    segment = QByteArray("\xFF\xE1", 2) + QByteArray(2, '\0') + block;
    qToBigEndian(quint16(block.size() + 2), segment.data() + 2);
  }
  bytes.replace(at - 4, old.size() + 4, segment);
  return bytes;
}

// The file opened by the library for reading, a PNG's or a JPEG's EXIF block as the program's
// own walk reads it (ExifWalker::Mended), so that the library reads of a damaged directory what
// is shown, no more and no less: the entries that lie whole, without one of a type TIFF does not
// define, and no next directory that does not lie whole. The library's errors pass through.
Opened OpenToRead(const fs::path& file) {
  const std::optional<QByteArray> png = PngExifChunk(file);
  const std::optional<QByteArray> jpeg = png ? std::nullopt : JpegExifSegment(file);
  const QByteArray* block = png ? &*png : jpeg && !jpeg->isEmpty() ? &*jpeg : nullptr;
  if (block) {
    const QByteArray mended = ExifWalker(*block).Mended();
    if (mended != *block)
      if (QByteArray bytes = WithBlock(file, *block, mended, png.has_value()); !bytes.isEmpty()) {
        Opened opened{std::move(bytes), {}};
        opened.image.reset(Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(opened.bytes.constData()),
                                                     static_cast<long>(opened.bytes.size()))
                               .release());
        return opened;
      }
  }
  return {{}, std::unique_ptr<Exiv2::Image>(Exiv2::ImageFactory::open(file.string()).release())};
}

}  // namespace

void Initialize() { Exiv2Support::Initialize(); }

std::optional<Groups> Read(const fs::path& file) {
  Initialize();
  if (!IsReadable(file)) return std::nullopt;
  try {
    const Opened opened = OpenToRead(file);
    const auto& image = opened.image;
    if (!image.get()) return std::nullopt;
    Exiv2Support::ReadMetadata(*image);
    Groups groups;
    const Exiv2::ExifData& exif = image->exifData();
    for (const auto& datum : exif) {
      const std::string group = datum.groupName();
      const Variant value = ToVariant(datum.value());
      if (group == "Image") {
        Put(groups.tiff, datum.tagName(), value);
        if (datum.tagName() == "Orientation" && value.Kind() == VarKind::Int64)
          groups.orientation = value.ToInt64();
      } else if (group == "Photo") {
        Put(groups.exif, datum.tagName(), value);
      } else if (group == "GPSInfo") {
        Put(groups.gps, datum.tagName(), value);
      }
    }
    for (const auto& datum : image->iptcData()) Put(groups.iptc, datum.tagName(), ToVariant(datum.value()));

    int64_t unit = 2;  // inches unless the file says otherwise
    if (const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit"));
        it != exif.end() && it->count() >= 1 && IsIntegerType(it->typeId()))
      unit = it->toLong(0);
    groups.dpiX = Dpi(exif, "Exif.Image.XResolution", unit);
    groups.dpiY = Dpi(exif, "Exif.Image.YResolution", unit);
    return groups;
  } catch (const Exiv2::AnyError&) {
    // No metadata the library can read (a type it does not know, a damaged block): none.
    return std::nullopt;
  } catch (const std::exception&) {
    // Damaged files can make the library fail in other ways (bad_alloc on absurd counts).
    return std::nullopt;
  }
}

int64_t Orientation(const fs::path& file) {
  Initialize();
  if (!IsReadable(file)) return 0;
  // A PNG's eXIf is patched where it stands when the picture is saved upright (UprightExif):
  // read by the same walk, what is shown turned is what the save sets upright. A JPEG's and a
  // TIFF's are read by that walk too: the save sets to 1 the orientation the library read, and
  // writes none where it read none, so that the pixels saved upright as shown are shown so again
  // whichever of the two a damaged directory misleads.
  if (const std::optional<QByteArray> block = PngExifChunk(file)) return WalkedOrientation(*block);
  if (const std::optional<QByteArray> block = JpegExifSegment(file)) return WalkedOrientation(*block);
  if (const std::optional<int64_t> orientation = TiffOrientation(file)) return *orientation;
  try {
    auto image = Exiv2::ImageFactory::open(file.string());
    if (!image.get()) return 0;
    Exiv2Support::ReadMetadata(*image);
    return Exiv2Support::Orientation(image->exifData());
  } catch (const std::exception&) {
    // Exiv2::AnyError and the other ways damaged files make the library fail: no orientation
    // read, which 0 says.
    return 0;
  }
}

struct Kept {
  // A PNG's metadata lies in chunks that a PNG written over it keeps as they are (PictureForm),
  // where they only need their orientation and size set.
  bool png = false;
  QSize size;  // the source's picture, as stored
  Exiv2::ExifData exif;

  // Whether a picture of width x height is the source's turned a quarter: as counted where that
  // is known, else by its size (a square one cannot tell, and counts as not turned).
  bool IsTurnedIn(int width, int height, std::optional<bool> counted) const {
    if (counted) return *counted;
    return width != height && size.isValid() && size.transposed() == QSize(width, height);
  }
  Exiv2::IptcData iptc;
  std::string xmpPacket;
  std::vector<Exiv2::byte> icc;
};

namespace {

// Sets key to value only where the source had it: a tag the source never stated stays unstated.
template <typename Data, typename Key>
void Update(Data& data, const char* key, uint32_t value) {
  const auto it = data.findKey(Key(key));
  if (it != data.end()) it->setValue(std::to_string(value));
}

// Sets an EXIF pixel dimension to value where the source had it, as a LONG: EXIF allows a SHORT
// too, but libtiff's reader drops a SHORT one with a warning.
void UpdateDimension(Exiv2::ExifData& exif, const char* key, uint32_t value) {
  const auto it = exif.findKey(Exiv2::ExifKey(key));
  if (it != exif.end()) *it = value;
}

// A camera's maker note may point at data of its own (a preview) stored outside the EXIF, after
// the picture: the library reads no such data from a JPEG, whose EXIF it reads alone, and would
// write the pointer again to bytes that a new file does not hold. The pointer goes, with its
// length, where what it points at was not read; data read goes with the EXIF and stays found.
void DropPointersToNothing(Exiv2::ExifData& exif) {
  struct Pointer {
    std::string offset;
    std::string length;
  };
  std::vector<Pointer> unread;
  for (const Exiv2::Exifdatum& datum : exif) {
    if (!Exiv2::ExifTags::isMakerGroup(datum.groupName()) || datum.sizeDataArea() > 0) continue;
    const std::string key = datum.key();
    for (const char* start : {"Offset", "Start", "Format"}) {
      const std::string ending(start);
      if (key.size() <= ending.size() || key.compare(key.size() - ending.size(), ending.size(), ending) != 0) continue;
      const std::string length = key.substr(0, key.size() - (ending == "Format" ? 0 : ending.size())) + "Length";
      const auto it = std::find_if(exif.begin(), exif.end(), [&length](const Exiv2::Exifdatum& d) { return d.key() == length; });
      if (it != exif.end() && it->count() == 1 && it->toLong(0) > 0) unread.push_back({key, length});
    }
  }
  for (const Pointer& pointer : unread)
    for (const std::string& key : {pointer.offset, pointer.length})
      for (auto it = exif.begin(); it != exif.end();) it = it->key() == key ? exif.erase(it) : std::next(it);
}

// A picture turned a quarter has its x and y resolution the other way round.
void SwapResolution(Exiv2::ExifData& exif) {
  const auto x = exif.findKey(Exiv2::ExifKey("Exif.Image.XResolution"));
  const auto y = exif.findKey(Exiv2::ExifKey("Exif.Image.YResolution"));
  if (x == exif.end() || y == exif.end()) return;
  const Exiv2::Value::AutoPtr held = x->getValue();
  x->setValue(&y->value());
  y->setValue(held.get());
}

// libtiff's reader knows no interoperability directory: in a TIFF its pointer reads as an
// unknown tag. Its entries (a JPEG's "R98" index) say nothing about a TIFF anyway.
void DropInteroperability(Exiv2::ExifData& exif) {
  for (auto it = exif.begin(); it != exif.end();)
    it = it->groupName() == "Iop" || it->key() == "Exif.Photo.InteroperabilityTag" ? exif.erase(it) : std::next(it);
}

// Entries of a type that TIFF does not define (BYTE 1 to DOUBLE 12, and IFD 13): the library
// writes them back sorted into their directory, where exiftool then reads none of its entries
// and libtiff refuses the file that holds one among a TIFF's own tags.
void DropUndefinedTypes(Exiv2::ExifData& exif) {
  for (auto it = exif.begin(); it != exif.end();) {
    const int type = static_cast<int>(it->typeId());
    it = type < Exiv2::unsignedByte || type > Exiv2::tiffIfd ? exif.erase(it) : std::next(it);
  }
}

// The fields of a TIFF's first directory that say how that file stores its pixels (its size,
// samples, compression, strips or tiles, page), which libexiv2 reads as EXIF: in a file of
// another format they would describe a storage that file does not have, and readers take them as
// its own. The colour and text fields stay: EXIF defines them for every picture.
bool IsTiffStorageTag(uint16_t tag) {
  static const std::set<uint16_t> kStorage = {
      0x00FE, 0x00FF,                                  // NewSubfileType, SubfileType
      0x0100, 0x0101, 0x0102, 0x0103, 0x0106, 0x0107,  // size, bits, compression, photometric, thresholding
      0x0108, 0x0109, 0x010A, 0x0111, 0x0115, 0x0116,  // cell, fill order, strips, samples, rows a strip
      0x0117, 0x0118, 0x0119, 0x011C, 0x011E, 0x011F,  // strip bytes, sample range, planar, position
      0x0120, 0x0121, 0x0124, 0x0125, 0x0129, 0x013D,  // free space, fax options, page, predictor
      0x0140, 0x0142, 0x0143, 0x0144, 0x0145, 0x014A,  // palette, tiles, sub-directories
      0x014C, 0x0152, 0x0153, 0x0154, 0x0155, 0x015B,  // ink set, extra samples, sample format, JPEG tables
      0x0200, 0x0201, 0x0202, 0x0212};                 // old-style JPEG, chroma subsampling
  return kStorage.count(tag) != 0;
}

void DropTiffStorage(Exiv2::ExifData& exif) {
  for (auto it = exif.begin(); it != exif.end();)
    it = it->groupName() == "Image" && IsTiffStorageTag(it->tag()) ? exif.erase(it) : std::next(it);
}

// The same in an EXIF block where its entries stand (a PNG's eXIf patched in place): the first
// directory's other entries move up over them, its count and the next directory's offset follow,
// and the room left is zeroed; nothing else moves. A directory cut short stays as it is.
void DropTiffStorageInPlace(QByteArray& block, const ExifWalker::Directory& first) {
  if (first.entries.empty()) return;
  const qsizetype base = block.startsWith(QByteArray("Exif\0\0", 6)) ? 6 : 0;
  const bool little = block.mid(base, 2) == "II";
  const qsizetype start = base + first.entries.front().at;  // the first entry
  const qsizetype end = start + 12 * qsizetype(first.entries.size());
  if (start < base + 2 || end + 4 > block.size()) return;
  QByteArray kept;
  for (const ExifWalker::Entry& entry : first.entries)
    if (!IsTiffStorageTag(entry.tag)) kept += block.mid(base + entry.at, 12);
  const qsizetype count = kept.size() / 12;
  if (count == qsizetype(first.entries.size())) return;
  char* p = block.data();
  if (little)
    qToLittleEndian(quint16(count), p + start - 2);
  else
    qToBigEndian(quint16(count), p + start - 2);
  const QByteArray next = block.mid(end, 4);
  block.replace(start, end + 4 - start, kept + next + QByteArray(end - start - kept.size(), '\0'));
}

// A white point or primaries (IFD0's) that are no chromaticities go: they describe nothing a
// reader can use, and a format that states them in its own place refuses them.
void DropNonChromaticities(Exiv2::ExifData& exif) {
  for (const char* key : {"Exif.Image.WhitePoint", "Exif.Image.PrimaryChromaticities"}) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end()) continue;
    std::vector<double> values;
    for (long i = 0; i < it->count(); ++i) values.push_back(double(it->toFloat(i)));
    if (!PictureForm::AreChromaticities(values)) exif.erase(it);
  }
}

// Each entry once: libexiv2 reads a PNG's eXIf chunk twice, and would write each entry twice (in a
// TIFF, its directories then out of order, and a size set only in its first copy).
void DropRepeatedEntries(Exiv2::ExifData& exif) {
  std::set<std::pair<std::string, int>> seen;  // key, place in its directory
  for (auto it = exif.begin(); it != exif.end();)
    it = seen.insert({it->key(), it->idx()}).second ? std::next(it) : exif.erase(it);
}

// Each text of a TIFF ending in one NUL: cameras pad their maker's name with more, or leave it
// out, and libtiff complains of every such tag.
void EndTextsInOneNul(Exiv2::ExifData& exif) {
  for (Exiv2::Exifdatum& datum : exif) {
    if (datum.typeId() != Exiv2::asciiString) continue;
    // The library's text stops before the padding; one that holds several texts is left.
    const std::string text = datum.toString();
    if (text.find('\0') != std::string::npos || datum.size() == long(text.size()) + 1) continue;
    datum.setValue(text);
  }
}

// The texts the TIFF encoder wrote from the source's own fields (a PNG's title, author, comment...)
// where the EXIF carried states none: the library rebuilds a TIFF's first directory from the EXIF
// it is given and would drop them. The description gathers every other text of the source, as a
// JPEG's comment does beside its EXIF, so one the EXIF states goes first and the written one after
// it, unless the written one begins with it already.
void KeepWrittenTexts(const Exiv2::ExifData& written, Exiv2::ExifData& exif) {
  static const char* const kTexts[] = {"Exif.Image.DocumentName", "Exif.Image.ImageDescription",
                                       "Exif.Image.Artist",       "Exif.Image.Software",
                                       "Exif.Image.Copyright",    "Exif.Image.DateTime"};
  for (const char* key : kTexts) {
    const Exiv2::ExifKey name(key);
    const auto it = written.findKey(name);
    if (it == written.end()) continue;
    const auto carried = exif.findKey(name);
    if (carried == exif.end()) {
      exif.add(*it);
    } else if (std::string_view(key) == "Exif.Image.ImageDescription") {
      const auto text = [](const Exiv2::Exifdatum& datum) {
        std::string value = datum.toString();
        return value.substr(0, value.find('\0'));
      };
      const std::string own = text(*carried), made = text(*it);
      if (own.empty())
        carried->setValue(made);
      else if (!made.empty() && made.rfind(own, 0) != 0)
        carried->setValue(own + "\n\n" + made);
    }
  }
}

// pixels, opaque, as the thumbnail's own format holds them.
QImage Opaque(const QImage& pixels) {
  QImage opaque(pixels.size(), QImage::Format_RGB32);
  opaque.fill(Qt::white);
  QPainter paint(&opaque);
  paint.drawImage(0, 0, pixels);
  return opaque;
}

// pixels at the size of a thumbnail of box, whole and centred on black, as cameras pad a wide
// picture into a 4:3 thumbnail.
QImage Fitted(const QImage& pixels, const QSize& box) {
  // A quick step down first: the smooth scaling of a large picture costs far more.
  QImage small = pixels.width() > 4 * box.width() || pixels.height() > 4 * box.height()
                     ? pixels.scaled(box * 4, Qt::KeepAspectRatio, Qt::FastTransformation)
                     : pixels;
  small = Opaque(small).scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QImage fitted(box, QImage::Format_RGB32);
  fitted.fill(Qt::black);
  QPainter paint(&fitted);
  paint.drawImage((box.width() - small.width()) / 2, (box.height() - small.height()) / 2, small);
  return fitted;
}

// Whether thumbnail shows pixels: their mean difference, channel by channel, within what a
// thumbnail's scaling and coding make of the same picture, far below what a turn or an edit makes.
bool Shows(const QImage& thumbnail, const QImage& pixels) {
  constexpr double kMeanDifference = 12;
  const QImage shown = thumbnail.convertToFormat(QImage::Format_RGB32);
  const QImage expected = Fitted(pixels, shown.size());
  double sum = 0;
  for (int y = 0; y < shown.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
    for (int x = 0; x < shown.width(); ++x)
      sum += std::abs(qRed(a[x]) - qRed(b[x])) + std::abs(qGreen(a[x]) - qGreen(b[x])) + std::abs(qBlue(a[x]) - qBlue(b[x]));
  }
  return sum / (3.0 * shown.width() * shown.height()) <= kMeanDifference;
}

// A JPEG thumbnail made from pixels in place of thumbnail, at its long side up to the usual 160
// pixels (a thin one stating thousands would be made as large as the picture, and not fit in the
// block), where thumbnail no longer shows them; empty where it does, or cannot be read (nobody
// can tell then).
QByteArray RemadeThumbnail(const QImage& thumbnail, const QImage& pixels) {
  constexpr int kLongestSide = 160;
  if (thumbnail.isNull() || pixels.isNull() || Shows(thumbnail, pixels)) return {};
  const int longSide = std::min(std::max(thumbnail.width(), thumbnail.height()), kLongestSide);
  const QImage made = Opaque(PictureRead::SmoothScaled(pixels, QSize(longSide, longSide), Qt::KeepAspectRatio));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  return made.save(&buffer, "JPEG", 85) ? jpeg : QByteArray();
}

// The EXIF thumbnail of exif kept where it shows pixels, else made anew from them; its
// resolution entries stay.
void KeepThumbnailShowing(Exiv2::ExifData& exif, const QImage& pixels) {
  const Exiv2::DataBuf stored = Exiv2::ExifThumbC(exif).copy();
  if (stored.size_ == 0) return;
  const QByteArray made = RemadeThumbnail(QImage::fromData(stored.pData_, stored.size_), pixels);
  if (made.isEmpty()) return;
  std::vector<Exiv2::Exifdatum> resolution;
  for (const char* key : {"Exif.Thumbnail.XResolution", "Exif.Thumbnail.YResolution", "Exif.Thumbnail.ResolutionUnit"})
    if (const auto it = exif.findKey(Exiv2::ExifKey(key)); it != exif.end()) resolution.push_back(*it);
  Exiv2::ExifThumb thumb(exif);
  thumb.erase();
  thumb.setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(made.constData()), static_cast<long>(made.size()));
  for (const Exiv2::Exifdatum& datum : resolution) exif.add(datum);
}

// The library writes a PNG's profile under the name it read from the file, and under no name,
// which readers refuse ("iCCP: bad keyword"), when the file had none: a PNG without a profile
// chunk gets one here, named, which the library then fills.
void NamePngProfile(QByteArray& png, const std::vector<Exiv2::byte>& icc) {
  static const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);
  // The header chunk comes first and has a fixed length: signature, 8 + 13 + 4 bytes.
  constexpr qsizetype kAfterHeader = 8 + 25;
  if (!png.startsWith(kSignature) || png.size() < kAfterHeader) return;
  // The profile, when there is one, comes before the first data chunk.
  PngChunkReader chunks(png);
  while (const std::optional<PngChunkReader::Chunk> chunk = chunks.Next()) {
    if (chunk->type == "iCCP") return;
    if (chunk->type == "IDAT") break;
  }
  QByteArray chunk = QByteArrayLiteral("iCCP") + QByteArrayLiteral("ICC Profile") + QByteArray(2, '\0');
  // qCompress puts the length in front of the zlib stream.
  chunk += qCompress(reinterpret_cast<const uchar*>(icc.data()), qsizetype(icc.size())).mid(4);
  QByteArray whole(4, '\0');
  qToBigEndian(quint32(chunk.size() - 4), whole.data());
  whole += chunk;
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(chunk.constData()), uInt(chunk.size()));
  QByteArray check(4, '\0');
  qToBigEndian(quint32(crc), check.data());
  png.insert(kAfterHeader, whole + check);
}

// The library's words for a failure; never empty, since an empty reason would read as none.
QString Reason(const char* what) {
  const QString text = QString::fromLocal8Bit(what).trimmed();
  return text.isEmpty() ? QStringLiteral("unreadable metadata") : text;
}

// Metadata the library cannot read, as the user is told it: the catalogue's reason first, the
// library's words (English, about the format's insides) after it.
QString Unreadable(const char* what) { return MC::FillMsg(MC::Msg_ReasonWithDetail(), MC::Msg_Metadata_Broken(), Reason(what)); }

bool RestoreFailed(const fs::path& target, const QString& why, QString* whyNot) {
  ErrMng::LogError(QStringLiteral("ImageMetadata"),
                   QStringLiteral("Cannot keep the metadata of ") + TextFileIO::PathText(target) + " -- " + why);
  if (whyNot) *whyNot = why;
  return false;
}

// packet as image's XMP, written as it is, never parsed again: the TIFF writer takes it from the
// XMP data, the others from the image.
void SetPacketAsIs(Exiv2::Image& image, const std::string& packet) {
  Exiv2::XmpData xmp;
  xmp.setPacket(packet);
  xmp.usePacket(true);
  image.setXmpData(xmp);
  image.writeXmpFromPacket(true);
  image.xmpPacket() = packet;
}

// The bytes the library wrote into image's memory, in place of picture.
bool TakeWritten(Exiv2::Image& image, QByteArray& picture, const fs::path& shownAs, QString* whyNot) {
  Exiv2::BasicIo& io = image.io();
  if (io.open() != 0) return RestoreFailed(shownAs, QStringLiteral("no result"), whyNot);
  const Exiv2::DataBuf result = io.read(static_cast<long>(io.size()));
  io.close();
  picture = QByteArray(reinterpret_cast<const char*>(result.pData_), result.size_);
  return true;
}


// The chunks of the PNG that hold metadata the library reads: eXIf, and the texts whose keys
// are those of EXIF, IPTC and XMP. Their names, comma-separated ("eXIf, iTXt XML:com.adobe.xmp");
// empty for none.
bool IsMetadataTextKey(const QByteArray& key) {
  return key == "Raw profile type exif" || key == "Raw profile type APP1" || key == "Raw profile type iptc" ||
         key == "Raw profile type xmp" || key == "XML:com.adobe.xmp";
}

QString PngMetadataChunks(const fs::path& file) {
  QStringList names;
  for (const PictureForm::Chunk& chunk : PictureForm::Of(file).pngChunks) {
    const QByteArray key = chunk.data.left(chunk.data.indexOf('\0'));
    if (chunk.type == "eXIf")
      names << QStringLiteral("eXIf");
    else if ((chunk.type == "tEXt" || chunk.type == "zTXt" || chunk.type == "iTXt") && IsMetadataTextKey(key))
      names << QString::fromLatin1(chunk.type + ' ' + key);
  }
  return names.join(QStringLiteral(", "));
}

// Sets, in place, an EXIF block's orientation to 1, its pixel size to width x height where it
// states them as one SHORT or LONG, and, where the pixels are the source's turned a quarter, its
// resolution the other way round; the fields that say how a TIFF stores its pixels go, as from
// the EXIF of every file that is no TIFF: every other entry, their order, the thumbnail's
// directory and every offset stay as they are. A JPEG thumbnail that no longer shows pixels is replaced by one
// made from them, put where it was when it ends the block, else after it. False, the block as
// it was, when it cannot be walked or its orientation cannot be set where it stands.
bool UprightExif(QByteArray& block, const QImage& pixels, uint32_t width, uint32_t height, bool turned) {
  ExifWalker exif(block);
  const std::optional<ExifWalker::Directory> first = exif.First();
  if (!first) return false;
  if (const ExifWalker::Entry* orientation = first->Find(0x0112); orientation && exif.Integer(*orientation) != 1u)
    if (!exif.SetInteger(*orientation, 1)) return false;
  if (const ExifWalker::Entry* entry = first->Find(0x0100)) exif.SetInteger(*entry, width);
  if (const ExifWalker::Entry* entry = first->Find(0x0101)) exif.SetInteger(*entry, height);
  const ExifWalker::Entry* x = first->Find(0x011A);
  const ExifWalker::Entry* y = first->Find(0x011B);
  if (turned && x && y)
    if (const auto fx = exif.Fraction(*x), fy = exif.Fraction(*y); fx && fy) {
      exif.SetFraction(*x, *fy);
      exif.SetFraction(*y, *fx);
    }
  if (const ExifWalker::Entry* pointer = first->Find(0x8769))
    if (const std::optional<ExifWalker::Directory> photo = exif.Pointed(*pointer)) {
      if (const ExifWalker::Entry* entry = photo->Find(0xA002)) exif.SetInteger(*entry, width);
      if (const ExifWalker::Entry* entry = photo->Find(0xA003)) exif.SetInteger(*entry, height);
    }
  block = exif.Bytes();
  DropTiffStorageInPlace(block, *first);
  const std::optional<ExifWalker::Directory> thumbnail = first->next ? exif.At(first->next) : std::nullopt;
  if (!thumbnail) return true;
  const ExifWalker::Entry* offsetEntry = thumbnail->Find(0x0201);
  const ExifWalker::Entry* lengthEntry = thumbnail->Find(0x0202);
  if (!offsetEntry || !lengthEntry || offsetEntry->type != 4 || lengthEntry->type != 4) return true;
  const std::optional<uint32_t> offset = exif.Integer(*offsetEntry), length = exif.Integer(*lengthEntry);
  const qsizetype base = block.startsWith(QByteArray("Exif\0\0", 6)) ? 6 : 0;
  if (!offset || !length || qint64(base) + *offset + *length > block.size()) return true;
  const QByteArray made =
      RemadeThumbnail(QImage::fromData(block.mid(base + qsizetype(*offset), qsizetype(*length))), pixels);
  if (made.isEmpty()) return true;
  if (base + qsizetype(*offset) + qsizetype(*length) == block.size()) block.truncate(base + qsizetype(*offset));
  ExifWalker moved(block);
  moved.SetInteger(*offsetEntry, uint32_t(block.size() - base));
  moved.SetInteger(*lengthEntry, uint32_t(made.size()));
  block = moved.Bytes() + made;
  return true;
}

// Puts the written pixels' orientation and size into the metadata chunks a PNG written over a PNG
// kept as they were (PictureForm): eXIf in place, XMP written anew only where it said otherwise.
// False, with png as it was, when the metadata read is not in such chunks (EXIF the library read
// from a text chunk, or none kept): the library then writes it.
bool RestoreInPng(const Kept& kept, QByteArray& png, const QImage& pixels, int width, int height, bool turned,
                  const fs::path& shownAs) {
  const std::vector<PngChunkReader::Chunk> chunks = PngChunkReader::All(png);
  bool exifChunk = false;
  for (const PngChunkReader::Chunk& chunk : chunks) {
    if (chunk.type == "eXIf") exifChunk = true;
    const QByteArray key = png.mid(chunk.DataAt(), qMin<qsizetype>(chunk.length, 80));
    if ((chunk.type == "tEXt" || chunk.type == "zTXt" || chunk.type == "iTXt") &&
        (key.startsWith("Raw profile type exif") || key.startsWith(QByteArray("Raw profile type APP1\0", 22))))
      return false;
  }
  if (!kept.exif.empty() && !exifChunk) return false;
  // From the end, so that a chunk written anew moves none still to come.
  for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) {
    const PngChunkReader::Chunk& chunk = *it;
    QByteArray data = png.mid(chunk.DataAt(), chunk.length);
    if (chunk.type == "eXIf") {
      // A first directory cut short goes as it was read (every entry that lay whole), so that
      // every reader of the file written reads what this one did.
      if (const std::optional<ExifWalker::Directory> first = ExifWalker(data).First(); first && !first->whole)
        data = ExifWalker(data).Mended();
      // Where the block cannot be patched as it stands, the library writes it anew, upright.
      if (!UprightExif(data, pixels, uint32_t(width), uint32_t(height), turned)) {
        ErrMng::LogError(QStringLiteral("ImageMetadata"), QStringLiteral("EXIF written anew, its directory not patchable : ") +
                                                              TextFileIO::PathText(shownAs));
        return false;
      }
    } else if (chunk.type == "iTXt" && data.startsWith(QByteArray("XML:com.adobe.xmp\0", 18))) {
      // Key, compression flag and method, language, translated key, then the packet.
      const qsizetype language = 18 + 2;
      const qsizetype translated = data.indexOf('\0', language);
      const qsizetype text = translated < 0 ? -1 : data.indexOf('\0', translated + 1);
      if (data.size() < language || data[18] != 0 || text < 0) continue;
      const std::string packet = data.mid(text + 1).toStdString();
      const std::optional<std::string> upright =
          Exiv2Support::UprightXmp(packet, uint32_t(width), uint32_t(height), turned);
      if (!upright) return false;
      if (*upright == packet) continue;
      data = data.left(text + 1) + QByteArray::fromStdString(*upright);
    } else {
      continue;
    }
    png.replace(chunk.at, qsizetype(chunk.length) + 12, PngChunk(chunk.type, data));
  }
  return true;
}

}  // namespace

Keeping Keep(const fs::path& source) {
  Initialize();
  if (!IsReadable(source)) return {};
  Opened opened;
  try {
    opened = OpenToRead(source);
  } catch (const std::exception&) {
    // Not a format the library knows (or no picture at all): it holds no metadata to carry over.
    return {};
  }
  std::unique_ptr<Exiv2::Image>& image = opened.image;
  if (!image.get()) return {};
  try {
    std::string unread;
    Exiv2Support::ReadMetadata(*image, &unread);
    const bool png = image->imageType() == Exiv2::ImageType::png;
    // A block the library passed over would be left out of the file written: as damaged as one
    // it cannot read at all. In a PNG the library takes some texts of other kinds for EXIF
    // ("Raw profile type APP12" for "APP1"), and fails on them: only a chunk that holds
    // metadata is lost, and the reason names it.
    if (!unread.empty() && !png) return {nullptr, Unreadable(unread.c_str())};
    if (!unread.empty())
      if (const QString held = PngMetadataChunks(source); !held.isEmpty())
        return {nullptr, held + QStringLiteral(": ") + Unreadable(unread.c_str())};
    auto kept = std::make_shared<Kept>();
    kept->png = png;
    kept->size = QSize(image->pixelWidth(), image->pixelHeight());
    kept->exif = image->exifData();
    DropRepeatedEntries(kept->exif);
    kept->iptc = image->iptcData();
    // The packet as the file holds it, parsed by the library or not.
    kept->xmpPacket = image->xmpData().xmpPacket();
    if (!kept->xmpPacket.empty() && !Exiv2Support::CanUprightXmp(kept->xmpPacket))
      return {nullptr, Unreadable("XMP packet unreadable, its orientation or size not where it can be set")};
    if (image->iccProfileDefined()) {
      const Exiv2::DataBuf* icc = image->iccProfile();
      kept->icc.assign(icc->pData_, icc->pData_ + icc->size_);
    }
    if (kept->exif.empty() && kept->iptc.empty() && kept->xmpPacket.empty() && kept->icc.empty()) return {};
    return {std::move(kept), {}};
  } catch (const std::exception& e) {
    // A format the library reads, whose metadata it cannot: damaged.
    return {nullptr, Unreadable(e.what())};
  }
}

QByteArray Icc(const Kept& kept) {
  return QByteArray(reinterpret_cast<const char*>(kept.icc.data()), qsizetype(kept.icc.size()));
}

bool Restore(const Kept& kept, QByteArray& picture, const QImage& pixels, int width, int height,
             std::optional<bool> quarterTurned, const fs::path& shownAs, QString* whyNot) {
  Initialize();
  const bool turned = kept.IsTurnedIn(width, height, quarterTurned);
  static const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);
  if (kept.png && picture.startsWith(kPngSignature) && RestoreInPng(kept, picture, pixels, width, height, turned, shownAs))
    return true;
  if (!kept.icc.empty()) NamePngProfile(picture, kept.icc);
  try {
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(picture.constData()),
                                           static_cast<long>(picture.size()));
    if (!image.get()) return RestoreFailed(shownAs, QStringLiteral("unknown format"), whyNot);
    Exiv2Support::ReadMetadata(*image);
    const bool tiff = image->imageType() == Exiv2::ImageType::tiff;

    Exiv2::ExifData exif = kept.exif;
    DropUndefinedTypes(exif);
    DropNonChromaticities(exif);
    DropPointersToNothing(exif);
    if (tiff) {
      Exiv2::ExifThumb(exif).erase();
      DropInteroperability(exif);
      KeepWrittenTexts(image->exifData(), exif);
      EndTextsInOneNul(exif);
    } else {
      KeepThumbnailShowing(exif, pixels);
      DropTiffStorage(exif);
    }
    Update<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.Orientation", 1);
    if (turned) SwapResolution(exif);
    UpdateDimension(exif, "Exif.Photo.PixelXDimension", static_cast<uint32_t>(width));
    UpdateDimension(exif, "Exif.Photo.PixelYDimension", static_cast<uint32_t>(height));
    Update<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.ImageWidth", static_cast<uint32_t>(width));
    Update<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.ImageLength", static_cast<uint32_t>(height));
    std::optional<std::string> xmpPacket;
    if (!kept.xmpPacket.empty()) {
      xmpPacket =
          Exiv2Support::UprightXmp(kept.xmpPacket, static_cast<uint32_t>(width), static_cast<uint32_t>(height), turned);
      if (!xmpPacket) return RestoreFailed(shownAs, QStringLiteral("XMP packet unreadable"), whyNot);
    }

    const auto canWrite = [&image](Exiv2::MetadataId id) { return (image->checkMode(id) & Exiv2::amWrite) != 0; };
    // Nothing to carry into a format without metadata: the picture is written as it is.
    if (!canWrite(Exiv2::mdExif) && !canWrite(Exiv2::mdXmp)) return true;
    if (canWrite(Exiv2::mdExif)) image->setExifData(exif);
    if (canWrite(Exiv2::mdIptc)) image->setIptcData(kept.iptc);
    if (canWrite(Exiv2::mdXmp) && xmpPacket) {
      SetPacketAsIs(*image, *xmpPacket);
    }
    // The library's table of modes leaves the profile out; its JPEG, PNG and TIFF writers keep it.
    if (!kept.icc.empty()) {
      Exiv2::DataBuf icc(kept.icc.data(), static_cast<long>(kept.icc.size()));
      image->setIccProfile(icc, false);
    }
    Exiv2Support::WriteMetadata(*image);

    return TakeWritten(*image, picture, shownAs, whyNot);
  } catch (const Exiv2::AnyError& e) {
    return RestoreFailed(shownAs, QString::fromStdString(e.what()), whyNot);
  } catch (const std::exception& e) {
    return RestoreFailed(shownAs, Exceptions::Message(e), whyNot);
  }
}

bool PutPngTextsAsXmp(const PictureForm& form, QByteArray& jpeg, const fs::path& shownAs, QString* whyNot) {
  if (form.png.colourType < 0 || !jpeg.startsWith("\xff\xd8")) return true;
  static const std::pair<const char*, const char*> kTexts[] = {{"Title", "Xmp.dc.title"},
                                                               {"Author", "Xmp.dc.creator"},
                                                               {"Description", "Xmp.dc.description"},
                                                               {"Copyright", "Xmp.dc.rights"}};
  std::vector<std::pair<std::string, std::string>> values;
  const auto texts = form.PngTexts();
  for (const auto& [key, property] : kTexts)
    for (const auto& [name, value] : texts)
      if (name == key && !value.isEmpty()) {
        values.emplace_back(property, value.toStdString());
        break;
      }
  if (values.empty()) return true;
  Initialize();
  try {
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()),
                                           static_cast<long>(jpeg.size()));
    if (!image.get()) return RestoreFailed(shownAs, QStringLiteral("unknown format"), whyNot);
    Exiv2Support::ReadMetadata(*image);
    if (!image->xmpPacket().empty()) return true;
    const std::optional<std::string> packet = Exiv2Support::NewXmpPacket(values);
    if (!packet) return RestoreFailed(shownAs, QStringLiteral("XMP packet not made"), whyNot);
    SetPacketAsIs(*image, *packet);
    Exiv2Support::WriteMetadata(*image);
    return TakeWritten(*image, jpeg, shownAs, whyNot);
  } catch (const Exiv2::AnyError& e) {
    return RestoreFailed(shownAs, QString::fromStdString(e.what()), whyNot);
  } catch (const std::exception& e) {
    return RestoreFailed(shownAs, Exceptions::Message(e), whyNot);
  }
}

}  // namespace ImageMetadata
