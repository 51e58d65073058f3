#include "osbridge/ImageMetadata.h"

#include "osbridge/Exiv2Support.h"

#include <exiv2/exiv2.hpp>

#include <QString>
#include <exception>
#include <string>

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
    image->readMetadata();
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
    image->readMetadata();
    return Exiv2Support::Orientation(image->exifData());
  } catch (const Exiv2::AnyError&) {
    return 0;
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace ImageMetadata
