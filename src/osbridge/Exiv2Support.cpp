#include "osbridge/Exiv2Support.h"

#include <exiv2/exiv2.hpp>

#include <cctype>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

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

// Whether the library's complaint is about an XMP packet it cannot parse: "XMP Toolkit error 203:
// Duplicate property or field node", "Failed to decode XMP metadata.".
bool IsAboutXmp(const std::string& message) {
  return message.rfind("XMP Toolkit error", 0) == 0 || message.rfind("Failed to decode XMP", 0) == 0 ||
         message.rfind("Schema namespace", 0) == 0 || message.rfind("Aliases are not supported", 0) == 0;
}

void Collect(int level, const char* text) {
  if (!collector || !collector->empty() || !text) return;
  std::string message(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  // Errors are blocks left out; of the warnings, only a block that failed to decode. An XMP
  // packet the library cannot parse is not left out: it is carried as the file had it.
  const bool leftOut = level >= Exiv2::LogMsg::error || message.rfind("Failed to decode", 0) == 0;
  if (leftOut && !IsAboutMakerNote(message) && !IsAboutXmp(message)) *collector = message;
}

// Whether the library is set up; guarded by SetUpLock.
bool setUp = false;

// Never destroyed, as XmpLock.
std::mutex& SetUpLock() {
  static auto* const lock = new std::mutex;
  return *lock;
}

constexpr const char* kTiffNs = "http://ns.adobe.com/tiff/1.0/";
constexpr const char* kExifNs = "http://ns.adobe.com/exif/1.0/";

// One property of an XMP packet and the value it is to hold.
struct XmpValue {
  const char* ns;
  const char* name;
  const char* key;  // the library's
  std::string value;
};

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':';
}

// The prefixes that packet declares for ns (xmlns:prefix="ns"); nothing when the namespace is
// named in another way too (a default namespace) or a prefix of it is declared for another one as
// well: which of its names mean the property then depends on their scope.
std::optional<std::vector<std::string>> PrefixesOf(const std::string& packet, const std::string& ns) {
  std::map<std::string, std::set<std::string>> bound;  // prefix -> the namespaces it is declared for
  size_t declared = 0;
  static const std::string kDeclaration = "xmlns:";
  for (size_t at = packet.find(kDeclaration); at != std::string::npos; at = packet.find(kDeclaration, at + 1)) {
    size_t p = at + kDeclaration.size();
    while (p < packet.size() && IsNameChar(packet[p]) && packet[p] != ':') ++p;
    const std::string prefix = packet.substr(at + kDeclaration.size(), p - at - kDeclaration.size());
    while (p < packet.size() && std::isspace(static_cast<unsigned char>(packet[p]))) ++p;
    if (p >= packet.size() || packet[p] != '=') continue;
    ++p;
    while (p < packet.size() && std::isspace(static_cast<unsigned char>(packet[p]))) ++p;
    if (p >= packet.size() || (packet[p] != '"' && packet[p] != '\'')) continue;
    const size_t close = packet.find(packet[p], p + 1);
    if (close == std::string::npos) continue;
    const std::string uri = packet.substr(p + 1, close - p - 1);
    bound[prefix].insert(uri);
    if (uri == ns) ++declared;
  }
  size_t named = 0;
  for (size_t at = packet.find(ns); at != std::string::npos; at = packet.find(ns, at + 1)) ++named;
  if (named != declared) return std::nullopt;
  std::vector<std::string> prefixes;
  for (const auto& [prefix, namespaces] : bound) {
    if (!namespaces.count(ns)) continue;
    if (namespaces.size() > 1) return std::nullopt;
    prefixes.push_back(prefix);
  }
  return prefixes;
}

// Where the value of the property named qualified stands in packet: as an attribute
// (name="value") or as an element holding only its text (<name>value</name>). Nothing when the
// name stands in any other form.
std::optional<std::vector<std::pair<size_t, size_t>>> ValuesOf(const std::string& packet, const std::string& qualified) {
  std::vector<std::pair<size_t, size_t>> values;  // start, length
  std::set<size_t> closings;                      // the closing tags of the elements found
  const auto skipSpace = [&packet](size_t at) {
    while (at < packet.size() && std::isspace(static_cast<unsigned char>(packet[at]))) ++at;
    return at;
  };
  for (size_t at = packet.find(qualified); at != std::string::npos; at = packet.find(qualified, at + 1)) {
    const size_t end = at + qualified.size();
    if ((at > 0 && IsNameChar(packet[at - 1])) || (end < packet.size() && IsNameChar(packet[end]))) continue;
    if (closings.count(at)) continue;
    if (at > 0 && std::isspace(static_cast<unsigned char>(packet[at - 1]))) {
      size_t p = skipSpace(end);
      if (p >= packet.size() || packet[p] != '=') return std::nullopt;
      p = skipSpace(p + 1);
      if (p >= packet.size() || (packet[p] != '"' && packet[p] != '\'')) return std::nullopt;
      const size_t close = packet.find(packet[p], p + 1);
      if (close == std::string::npos || packet.find('<', p + 1) < close) return std::nullopt;
      values.emplace_back(p + 1, close - p - 1);
    } else if (at > 0 && packet[at - 1] == '<') {
      const size_t p = skipSpace(end);
      if (p >= packet.size() || packet[p] != '>') return std::nullopt;
      const size_t text = p + 1, stop = packet.find('<', text);
      const std::string closing = "</" + qualified;
      if (stop == std::string::npos || packet.compare(stop, closing.size(), closing) != 0) return std::nullopt;
      const size_t after = skipSpace(stop + closing.size());
      if (after >= packet.size() || packet[after] != '>') return std::nullopt;
      values.emplace_back(text, stop - text);
      closings.insert(stop + 2);
    } else {
      return std::nullopt;
    }
  }
  return values;
}

// packet with each value of wanted set where it stands, every other byte as it was; nothing when
// one of them stands where it cannot be found so.
std::optional<std::string> PatchedInPlace(const std::string& packet, const XmpValue (&wanted)[3]) {
  std::map<size_t, std::pair<size_t, std::string>> changes;  // start -> length, value
  for (const XmpValue& value : wanted) {
    const auto prefixes = PrefixesOf(packet, value.ns);
    if (!prefixes) return std::nullopt;
    for (const std::string& prefix : *prefixes) {
      const auto found = ValuesOf(packet, prefix + ':' + value.name);
      if (!found) return std::nullopt;
      for (const auto& [start, length] : *found) {
        size_t first = start, last = start + length;
        while (first < last && std::isspace(static_cast<unsigned char>(packet[first]))) ++first;
        while (last > first && std::isspace(static_cast<unsigned char>(packet[last - 1]))) --last;
        if (packet.compare(first, last - first, value.value) != 0) changes[start] = {length, value.value};
      }
    }
  }
  std::string patched = packet;
  for (auto it = changes.rbegin(); it != changes.rend(); ++it) patched.replace(it->first, it->second.first, it->second.second);
  return patched;
}

}  // namespace

void Initialize() {
  std::lock_guard hold(SetUpLock());
  if (setUp) return;
  // The other copy's handler mutes the log as well; a reader that collects sets ours (ReadMetadata).
  if (Exiv2::LogMsg::handler() == &Exiv2::LogMsg::defaultHandler) Exiv2::LogMsg::setHandler(&Collect);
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
  // Set here, not once: the plug-in's copy of this code may have set its handler since, and the
  // library would then tell this thread's reader nothing.
  if (unread && Exiv2::LogMsg::handler() != &Collect) Exiv2::LogMsg::setHandler(&Collect);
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

std::optional<std::string> NewXmpPacket(const std::vector<std::pair<std::string, std::string>>& properties) {
  Initialize();
  std::lock_guard hold(XmpLock());
  try {
    Exiv2::XmpData xmp;
    for (const auto& [key, text] : properties) xmp[key] = text;
    std::string packet;
    if (Exiv2::XmpParser::encode(packet, xmp, Exiv2::XmpParser::useCompactFormat) != 0) return std::nullopt;
    return packet;
  } catch (const std::exception&) {
    // A value the library refuses: no packet, which the caller tells with its own reason.
    return std::nullopt;
  }
}

std::optional<std::string> UprightXmp(const std::string& packet, uint32_t width, uint32_t height) {
  const XmpValue wanted[] = {{kTiffNs, "Orientation", "Xmp.tiff.Orientation", "1"},
                             {kExifNs, "PixelXDimension", "Xmp.exif.PixelXDimension", std::to_string(width)},
                             {kExifNs, "PixelYDimension", "Xmp.exif.PixelYDimension", std::to_string(height)}};
  if (std::optional<std::string> patched = PatchedInPlace(packet, wanted)) return patched;
  Initialize();
  std::lock_guard hold(XmpLock());
  try {
    Exiv2::XmpData xmp;
    if (Exiv2::XmpParser::decode(xmp, packet) != 0) return std::nullopt;
    bool changed = false;
    for (const XmpValue& value : wanted) {
      const auto it = xmp.findKey(Exiv2::XmpKey(value.key));
      if (it == xmp.end() || it->toString() == value.value) continue;
      it->setValue(value.value);
      changed = true;
    }
    std::string written;
    if (!changed) return packet;
    if (Exiv2::XmpParser::encode(written, xmp, Exiv2::XmpParser::useCompactFormat) != 0) return std::nullopt;
    return written;
  } catch (const std::exception&) {
    // A packet the library cannot read or write: no answer, which the caller refuses and tells.
    return std::nullopt;
  }
}

// Every size differs from 0 x 0: each value stated must be found where it can be changed.
bool CanUprightXmp(const std::string& packet) { return UprightXmp(packet, 0, 0).has_value(); }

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
