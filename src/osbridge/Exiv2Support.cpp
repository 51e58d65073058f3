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
  // A directory cut short after its last entry: every entry is read, and no next directory can
  // lie beyond the block's end.
  const bool cutAfterEntries = message.find("cannot read next pointer") != std::string::npos;
  if (leftOut && !cutAfterEntries && !IsAboutMakerNote(message) && !IsAboutXmp(message)) *collector = message;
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

// Where the value of a property stands in a packet: its first byte and length.
struct Span {
  size_t start = 0;
  size_t length = 0;
};

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The properties of an XMP packet read by its XML structure: each element's and attribute's
// name resolved through the namespaces declared in scope, so that a name quoted in a text, a
// comment or another property's value is never taken for the property. A property's value is
// found where it stands as an attribute (name="value") or as an element holding only its text
// (<name>value</name>); one that stands in any other form (holding elements, empty, a resource)
// is reported as such.
class XmpProperties {
 public:
  explicit XmpProperties(const std::string& packet) : packet_(packet) { whole_ = Scan(); }

  // The spans of the property's values; nothing when the packet cannot be read as XML or the
  // property stands somewhere in another form.
  std::optional<std::vector<Span>> Of(const std::string& ns, const std::string& name) const {
    if (!whole_) return std::nullopt;
    std::vector<Span> spans;
    for (const Found& found : found_) {
      if (found.ns != ns || found.name != name) continue;
      if (!found.span) return std::nullopt;
      spans.push_back(*found.span);
    }
    return spans;
  }

 private:
  struct Found {
    std::string ns;
    std::string name;
    std::optional<Span> span;  // none: it stands in another form
  };
  // An element open: its namespace and name, its declarations, and where its text starts.
  struct Open {
    std::string ns;
    std::string name;
    std::map<std::string, std::string> declared;
    size_t text = 0;
    bool elements = false;  // whether it holds an element
    bool attributes = false;  // whether it has attributes other than declarations
  };

  std::optional<std::string> Resolve(const std::string& prefix, const std::map<std::string, std::string>& extra) const {
    if (const auto it = extra.find(prefix); it != extra.end()) return it->second;
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
      if (const auto found = it->declared.find(prefix); found != it->declared.end()) return found->second;
    if (prefix == "xml") return std::string("http://www.w3.org/XML/1998/namespace");
    if (prefix.empty()) return std::string();
    return std::nullopt;
  }

  // Splits a qualified name into namespace and local name; nothing for an undeclared prefix.
  std::optional<std::pair<std::string, std::string>> Qualified(const std::string& qualified,
                                                               const std::map<std::string, std::string>& extra,
                                                               bool attribute) const {
    const size_t colon = qualified.find(':');
    if (colon == std::string::npos) {
      // An attribute without a prefix is in no namespace.
      if (attribute) return std::pair(std::string(), qualified);
      const auto ns = Resolve(std::string(), extra);
      return std::pair(ns.value_or(std::string()), qualified);
    }
    const auto ns = Resolve(qualified.substr(0, colon), extra);
    if (!ns) return std::nullopt;
    return std::pair(*ns, qualified.substr(colon + 1));
  }

  size_t SkipSpace(size_t at) const {
    while (at < packet_.size() && std::isspace(static_cast<unsigned char>(packet_[at]))) ++at;
    return at;
  }

  // Reads a start tag from at ('<' + 1); false when it is not well formed.
  bool StartTag(size_t& at) {
    size_t p = at;
    while (p < packet_.size() && IsNameChar(packet_[p])) ++p;
    const std::string qualified = packet_.substr(at, p - at);
    if (qualified.empty()) return false;
    struct Attribute {
      std::string qualified;
      Span span;
    };
    std::vector<Attribute> attributes;
    std::map<std::string, std::string> declared;
    bool empty = false;
    for (;;) {
      p = SkipSpace(p);
      if (p >= packet_.size()) return false;
      if (packet_[p] == '>') break;
      if (packet_.compare(p, 2, "/>") == 0) {
        empty = true;
        ++p;
        break;
      }
      const size_t name = p;
      while (p < packet_.size() && IsNameChar(packet_[p])) ++p;
      if (p == name) return false;
      const std::string attribute = packet_.substr(name, p - name);
      p = SkipSpace(p);
      if (p >= packet_.size() || packet_[p] != '=') return false;
      p = SkipSpace(p + 1);
      if (p >= packet_.size() || (packet_[p] != '"' && packet_[p] != '\'')) return false;
      const size_t close = packet_.find(packet_[p], p + 1);
      if (close == std::string::npos || packet_.find('<', p + 1) < close) return false;
      const Span value{p + 1, close - p - 1};
      p = close + 1;
      if (attribute == "xmlns")
        declared[std::string()] = packet_.substr(value.start, value.length);
      else if (attribute.rfind("xmlns:", 0) == 0)
        declared[attribute.substr(6)] = packet_.substr(value.start, value.length);
      else
        attributes.push_back({attribute, value});
    }
    at = p + 1;
    if (!open_.empty()) open_.back().elements = true;
    for (const Attribute& attribute : attributes) {
      const auto name = Qualified(attribute.qualified, declared, true);
      if (!name) return false;
      found_.push_back({name->first, name->second, attribute.span});
    }
    const auto name = Qualified(qualified, declared, false);
    if (!name) return false;
    if (empty) {
      found_.push_back({name->first, name->second, std::nullopt});
      return true;
    }
    open_.push_back({name->first, name->second, std::move(declared), at, false, !attributes.empty()});
    return true;
  }

  // Reads an end tag from at ('</' + 2); false when it closes no element open.
  bool EndTag(size_t& at) {
    const size_t close = packet_.find('>', at);
    if (close == std::string::npos || open_.empty()) return false;
    size_t end = at;
    while (end < close && IsNameChar(packet_[end])) ++end;
    if (SkipSpace(end) != close) return false;
    const Open element = open_.back();
    const size_t textEnd = at - 2;
    open_.pop_back();
    // What the element held, as a value: only its text (entities and all), or something else.
    std::optional<Span> value;
    if (!element.elements && !element.attributes) value = Span{element.text, textEnd - element.text};
    found_.push_back({element.ns, element.name, value});
    at = close + 1;
    return true;
  }

  bool Scan() {
    size_t at = 0;
    while ((at = packet_.find('<', at)) != std::string::npos) {
      if (packet_.compare(at, 4, "<!--") == 0) {
        const size_t end = packet_.find("-->", at + 4);
        if (end == std::string::npos) return false;
        at = end + 3;
      } else if (packet_.compare(at, 9, "<![CDATA[") == 0) {
        const size_t end = packet_.find("]]>", at + 9);
        if (end == std::string::npos) return false;
        if (!open_.empty()) open_.back().elements = true;  // not plain text to set in place
        at = end + 3;
      } else if (packet_.compare(at, 2, "<?") == 0) {
        const size_t end = packet_.find("?>", at + 2);
        if (end == std::string::npos) return false;
        at = end + 2;
      } else if (packet_.compare(at, 2, "<!") == 0) {
        const size_t end = packet_.find('>', at + 2);
        if (end == std::string::npos) return false;
        at = end + 1;
      } else if (packet_.compare(at, 2, "</") == 0) {
        at += 2;
        if (!EndTag(at)) return false;
      } else {
        ++at;
        if (!StartTag(at)) return false;
      }
    }
    return open_.empty();
  }

  const std::string& packet_;
  std::vector<Open> open_;
  std::vector<Found> found_;  // every element and attribute, each with its value where it has one
  bool whole_ = false;
};

// The span's text without the blanks around it.
std::string Trimmed(const std::string& packet, const Span& span) {
  size_t first = span.start, last = span.start + span.length;
  while (first < last && std::isspace(static_cast<unsigned char>(packet[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(packet[last - 1]))) --last;
  return packet.substr(first, last - first);
}

// packet with each value of wanted set where it stands, every other byte as it was; nothing when
// one of them stands where it cannot be set so.
std::optional<std::string> PatchedInPlace(const std::string& packet, const std::vector<XmpValue>& wanted) {
  const XmpProperties properties(packet);
  std::map<size_t, std::pair<size_t, std::string>> changes;  // start -> length, value
  for (const XmpValue& value : wanted) {
    const auto spans = properties.Of(value.ns, value.name);
    if (!spans) return std::nullopt;
    for (const Span& span : *spans)
      if (Trimmed(packet, span) != value.value) changes[span.start] = {span.length, value.value};
  }
  std::string patched = packet;
  for (auto it = changes.rbegin(); it != changes.rend(); ++it) patched.replace(it->first, it->second.first, it->second.second);
  return patched;
}

// What the packet's resolution says, x and y, as they stand: each the first value found; none
// where the packet states them not both, or not where they can be read in place.
std::optional<std::pair<std::string, std::string>> ResolutionInPlace(const std::string& packet) {
  const XmpProperties properties(packet);
  const auto x = properties.Of(kTiffNs, "XResolution"), y = properties.Of(kTiffNs, "YResolution");
  if (!x || !y || x->empty() || y->empty()) return std::nullopt;
  return std::pair(Trimmed(packet, x->front()), Trimmed(packet, y->front()));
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

std::optional<std::string> UprightXmp(const std::string& packet, uint32_t width, uint32_t height, bool turned) {
  std::vector<XmpValue> wanted = {{kTiffNs, "Orientation", "Xmp.tiff.Orientation", "1"},
                                  {kExifNs, "PixelXDimension", "Xmp.exif.PixelXDimension", std::to_string(width)},
                                  {kExifNs, "PixelYDimension", "Xmp.exif.PixelYDimension", std::to_string(height)},
                                  {kTiffNs, "ImageWidth", "Xmp.tiff.ImageWidth", std::to_string(width)},
                                  {kTiffNs, "ImageLength", "Xmp.tiff.ImageLength", std::to_string(height)}};
  const std::optional<std::pair<std::string, std::string>> resolution = turned ? ResolutionInPlace(packet) : std::nullopt;
  if (resolution) {
    wanted.push_back({kTiffNs, "XResolution", "Xmp.tiff.XResolution", resolution->second});
    wanted.push_back({kTiffNs, "YResolution", "Xmp.tiff.YResolution", resolution->first});
  }
  if (std::optional<std::string> patched = PatchedInPlace(packet, wanted)) return patched;
  Initialize();
  std::lock_guard hold(XmpLock());
  try {
    Exiv2::XmpData xmp;
    if (Exiv2::XmpParser::decode(xmp, packet) != 0) return std::nullopt;
    if (turned && !resolution) {
      const auto x = xmp.findKey(Exiv2::XmpKey("Xmp.tiff.XResolution"));
      const auto y = xmp.findKey(Exiv2::XmpKey("Xmp.tiff.YResolution"));
      if (x != xmp.end() && y != xmp.end()) {
        wanted.push_back({kTiffNs, "XResolution", "Xmp.tiff.XResolution", y->toString()});
        wanted.push_back({kTiffNs, "YResolution", "Xmp.tiff.YResolution", x->toString()});
      }
    }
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
