#include "osbridge/Exiv2Support.h"

#include <exiv2/exiv2.hpp>

#include <mutex>

namespace Exiv2Support {
namespace {

// Never destroyed, so that a worker still reading at the process's end finds it. Recursive: the
// parser takes it around a namespace registration inside a read or write that holds it already.
std::recursive_mutex& XmpLock() {
  static auto* const lock = new std::recursive_mutex;
  return *lock;
}

void LockXmpParser(void* data, bool lock) {
  auto* mutex = static_cast<std::recursive_mutex*>(data);
  if (lock)
    mutex->lock();
  else
    mutex->unlock();
}

}  // namespace

void Initialize() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize(&LockXmpParser, &XmpLock());
  });
}

void ReadMetadata(Exiv2::Image& image) {
  Initialize();
  std::lock_guard hold(XmpLock());
  image.readMetadata();
}

void WriteMetadata(Exiv2::Image& image) {
  Initialize();
  std::lock_guard hold(XmpLock());
  image.writeMetadata();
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
