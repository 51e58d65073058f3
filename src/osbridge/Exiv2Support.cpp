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

// The library says that it passed a block over only in its log. A reader that wants to know
// collects on its own thread; everything else the library logs goes nowhere.
thread_local std::string* collector = nullptr;

// Whether the library's complaint is about a camera's maker note: "Directory Canon with 500
// entries ...", "Failed to read Nikon3 IFD Makernote header.".
bool IsAboutMakerNote(const std::string& message) {
  if (message.find("akernote") != std::string::npos || message.find("akerNote") != std::string::npos) return true;
  static const std::string kDirectory = "Directory ";
  if (message.rfind(kDirectory, 0) != 0) return false;
  const size_t end = message.find_first_of(" ,:", kDirectory.size());
  const std::string group = message.substr(kDirectory.size(), end - kDirectory.size());
  return Exiv2::ExifTags::isMakerGroup(group);
}

void Collect(int level, const char* text) {
  if (!collector || !collector->empty() || !text) return;
  std::string message(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  // Errors are blocks left out; of the warnings, only a block that failed to decode (XMP's).
  const bool leftOut = level >= Exiv2::LogMsg::error || message.rfind("Failed to decode", 0) == 0;
  if (leftOut && !IsAboutMakerNote(message)) *collector = message;
}

// Whether the library is set up; guarded by SetUpLock.
bool setUp = false;

// Never destroyed, as XmpLock.
std::mutex& SetUpLock() {
  static auto* const lock = new std::mutex;
  return *lock;
}

}  // namespace

void Initialize() {
  std::lock_guard hold(SetUpLock());
  if (setUp) return;
  Exiv2::LogMsg::setHandler(&Collect);
  Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
  Exiv2::XmpParser::initialize(&LockXmpParser, &XmpLock());
  setUp = true;
}

void Terminate() {
  std::lock_guard hold(SetUpLock());
  // Also when this copy never set the library up: the thumbnail plug-in's own copy may have, and
  // the namespaces its reads registered are the process's all the same.
  // A read or write still under way ends first.
  std::lock_guard parser(XmpLock());
  Exiv2::XmpParser::terminate();
  setUp = false;
}

void ReadMetadata(Exiv2::Image& image, std::string* unread) {
  Initialize();
  std::lock_guard hold(XmpLock());
  std::string found;
  collector = unread ? &found : nullptr;
  try {
    image.readMetadata();
  } catch (...) {
    collector = nullptr;
    throw;
  }
  collector = nullptr;
  if (unread) *unread = found;
}

void WriteMetadata(Exiv2::Image& image) {
  Initialize();
  std::lock_guard hold(XmpLock());
  image.writeMetadata();
}

std::string UprightXmp(const std::string& packet, uint32_t width, uint32_t height) {
  Initialize();
  std::lock_guard hold(XmpLock());
  try {
    Exiv2::XmpData xmp;
    if (Exiv2::XmpParser::decode(xmp, packet) != 0) return packet;
    bool changed = false;
    const auto set = [&xmp, &changed](const char* key, uint32_t value) {
      const auto it = xmp.findKey(Exiv2::XmpKey(key));
      if (it == xmp.end() || it->toString() == std::to_string(value)) return;
      it->setValue(std::to_string(value));
      changed = true;
    };
    set("Xmp.tiff.Orientation", 1);
    set("Xmp.exif.PixelXDimension", width);
    set("Xmp.exif.PixelYDimension", height);
    std::string written;
    if (!changed || Exiv2::XmpParser::encode(written, xmp, Exiv2::XmpParser::useCompactFormat) != 0) return packet;
    return written;
  } catch (const std::exception&) {
    // A packet the library cannot take stays as the file had it.
    return packet;
  }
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
