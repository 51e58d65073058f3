#include "osbridge/Exiv2Support.h"

#include <exiv2/exiv2.hpp>

#include <mutex>

namespace Exiv2Support {

void Initialize() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
  });
}

bool IsIntegerType(Exiv2::TypeId type) {
  switch (type) {
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::unsignedLongLong:
    case Exiv2::signedLongLong:
    case Exiv2::tiffIfd:
    case Exiv2::tiffIfd8:
      return true;
    default:
      return false;
  }
}

int64_t Orientation(const Exiv2::ExifData& exif) {
  const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
  if (it == exif.end() || it->count() != 1 || !IsIntegerType(it->typeId())) return 0;
  return it->toLong(0);
}

}  // namespace Exiv2Support
