#include "osbridge/ImageMetadata.h"

#include "osbridge/Exiv2Support.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"

#include <exiv2/exiv2.hpp>

#include <QString>
#include <QtEndian>
#include <zlib.h>
#include <exception>
#include <iterator>
#include <string>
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

}  // namespace

void Initialize() { Exiv2Support::Initialize(); }

std::optional<Groups> Read(const fs::path& file) {
  Initialize();
  try {
    auto image = Exiv2::ImageFactory::open(file.string());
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
  Exiv2::ExifData exif;
  Exiv2::IptcData iptc;
  Exiv2::XmpData xmp;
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

// libtiff's reader knows no interoperability directory: in a TIFF its pointer reads as an
// unknown tag. Its entries (a JPEG's "R98" index) say nothing about a TIFF anyway.
void DropInteroperability(Exiv2::ExifData& exif) {
  for (auto it = exif.begin(); it != exif.end();)
    it = it->groupName() == "Iop" || it->key() == "Exif.Photo.InteroperabilityTag" ? exif.erase(it) : std::next(it);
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
  for (qsizetype at = 8; at + 8 <= png.size();) {
    const QByteArray type = png.mid(at + 4, 4);
    if (type == "iCCP") return;
    if (type == "IDAT") break;
    at += 12 + qsizetype(qFromBigEndian<quint32>(png.constData() + at));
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

}  // namespace

Keeping Keep(const fs::path& source) {
  Initialize();
  Exiv2::Image::AutoPtr image;
  try {
    image = Exiv2::ImageFactory::open(source.string());
  } catch (const std::exception&) {
    // Not a format the library knows (or no picture at all): it holds no metadata to carry over.
    return {};
  }
  if (!image.get()) return {};
  try {
    std::string unread;
    Exiv2Support::ReadMetadata(*image, &unread);
    // A block the library passed over would be left out of the file written: as damaged as one
    // it cannot read at all.
    if (!unread.empty()) return {nullptr, Unreadable(unread.c_str())};
    auto kept = std::make_shared<Kept>();
    kept->exif = image->exifData();
    kept->iptc = image->iptcData();
    kept->xmp = image->xmpData();
    if (image->iccProfileDefined()) {
      const Exiv2::DataBuf* icc = image->iccProfile();
      kept->icc.assign(icc->pData_, icc->pData_ + icc->size_);
    }
    if (kept->exif.empty() && kept->iptc.empty() && kept->xmp.empty() && kept->icc.empty()) return {};
    return {std::move(kept), {}};
  } catch (const std::exception& e) {
    // A format the library reads, whose metadata it cannot: damaged.
    return {nullptr, Unreadable(e.what())};
  }
}

QByteArray Icc(const Kept& kept) {
  return QByteArray(reinterpret_cast<const char*>(kept.icc.data()), qsizetype(kept.icc.size()));
}

bool Restore(const Kept& kept, QByteArray& picture, int width, int height, const fs::path& shownAs, QString* whyNot) {
  Initialize();
  if (!kept.icc.empty()) NamePngProfile(picture, kept.icc);
  try {
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(picture.constData()),
                                           static_cast<long>(picture.size()));
    if (!image.get()) return RestoreFailed(shownAs, QStringLiteral("unknown format"), whyNot);
    Exiv2Support::ReadMetadata(*image);

    Exiv2::ExifData exif = kept.exif;
    // The written pixels are upright and of their own size; a thumbnail would show the old ones.
    Exiv2::ExifThumb(exif).erase();
    Update<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.Orientation", 1);
    UpdateDimension(exif, "Exif.Photo.PixelXDimension", static_cast<uint32_t>(width));
    UpdateDimension(exif, "Exif.Photo.PixelYDimension", static_cast<uint32_t>(height));
    Update<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.ImageWidth", static_cast<uint32_t>(width));
    Update<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.ImageLength", static_cast<uint32_t>(height));
    if (image->imageType() == Exiv2::ImageType::tiff) DropInteroperability(exif);
    Exiv2::XmpData xmp = kept.xmp;
    Update<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.tiff.Orientation", 1);
    Update<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.exif.PixelXDimension", static_cast<uint32_t>(width));
    Update<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.exif.PixelYDimension", static_cast<uint32_t>(height));

    const auto canWrite = [&image](Exiv2::MetadataId id) { return (image->checkMode(id) & Exiv2::amWrite) != 0; };
    // Nothing to carry into a format without metadata: the picture is written as it is.
    if (!canWrite(Exiv2::mdExif) && !canWrite(Exiv2::mdXmp)) return true;
    if (canWrite(Exiv2::mdExif)) image->setExifData(exif);
    if (canWrite(Exiv2::mdIptc)) image->setIptcData(kept.iptc);
    if (canWrite(Exiv2::mdXmp)) image->setXmpData(xmp);
    // The library's table of modes leaves the profile out; its JPEG, PNG and TIFF writers keep it.
    if (!kept.icc.empty()) {
      Exiv2::DataBuf icc(kept.icc.data(), static_cast<long>(kept.icc.size()));
      image->setIccProfile(icc, false);
    }
    Exiv2Support::WriteMetadata(*image);

    Exiv2::BasicIo& io = image->io();
    if (io.open() != 0) return RestoreFailed(shownAs, QStringLiteral("no result"), whyNot);
    const Exiv2::DataBuf result = io.read(static_cast<long>(io.size()));
    io.close();
    picture = QByteArray(reinterpret_cast<const char*>(result.pData_), result.size_);
    return true;
  } catch (const Exiv2::AnyError& e) {
    return RestoreFailed(shownAs, QString::fromStdString(e.what()), whyNot);
  } catch (const std::exception& e) {
    return RestoreFailed(shownAs, Exceptions::Message(e), whyNot);
  }
}

}  // namespace ImageMetadata
