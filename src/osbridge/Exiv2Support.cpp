#include "osbridge/Exiv2Support.h"

#include <QString>
#include <QXmlStreamReader>

#include <exiv2/exiv2.hpp>

#include <algorithm>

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

// A property of an XMP packet as the packet states it: its value as XML reads it (entities
// resolved, comments left out) and, where it can be set in place, the bytes that hold it.
struct Stated {
  std::string text;
  std::optional<Span> span;  // none: it stands in another form
};

// The properties of an XMP packet read by an XML reader: each element's and attribute's name in
// its namespace, so that a name quoted in a text, a comment or another property's value is never
// taken for the property. A property's value can be set where it stands as an attribute
// (name="value") or as an element holding only text (<name>value</name>, comments and CDATA
// sections among it); one that stands in any other form (holding elements, with attributes, empty,
// a resource) is reported as such. The reader gives where each tag ends; only the value's bytes
// within a tag are found by hand.
class XmpProperties {
 public:
  explicit XmpProperties(const std::string& packet) { whole_ = Read(packet); }

  // What the packet states of the property, each place; nothing when the packet cannot be read
  // as XML or the property stands somewhere in another form.
  std::optional<std::vector<Stated>> Of(const std::string& ns, const std::string& name) const {
    if (!whole_) return std::nullopt;
    std::vector<Stated> stated;
    for (const Found& found : found_) {
      if (found.ns != ns || found.name != name) continue;
      if (!found.stated.span) return std::nullopt;
      stated.push_back(found.stated);
    }
    return stated;
  }

 private:
  struct Found {
    std::string ns;
    std::string name;
    Stated stated;
  };
  // An element open: its name, where its text starts, what it holds so far.
  struct Open {
    std::string ns;
    std::string name;
    qsizetype text = 0;
    QString value;
    bool settable = true;  // no element inside it, no attribute on it
  };

  // The bytes of the UTF-8 packet before each place of its text: the reader counts in UTF-16.
  static std::vector<size_t> ByteOffsets(const QString& text) {
    std::vector<size_t> bytes(size_t(text.size()) + 1, 0);
    size_t at = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
      bytes[size_t(i)] = at;
      const char16_t c = text[i].unicode();
      at += c < 0x80 ? 1 : c < 0x800 ? 2 : QChar::isSurrogate(c) ? 2 : 3;
    }
    bytes[size_t(text.size())] = at;
    return bytes;
  }

  // The places of the attribute values in the start tag text[from, to), in order, each with the
  // attribute's qualified name; the tag is well formed, the reader has read it.
  static std::vector<std::pair<QString, std::pair<qsizetype, qsizetype>>> AttributeValues(const QString& text, qsizetype from,
                                                                                          qsizetype to) {
    std::vector<std::pair<QString, std::pair<qsizetype, qsizetype>>> values;
    qsizetype at = from + 1;
    const auto isBlank = [&text](qsizetype i) { return text[i].isSpace(); };
    while (at < to && !isBlank(at) && text[at] != u'>' && text[at] != u'/') ++at;  // the element's name
    for (;;) {
      while (at < to && isBlank(at)) ++at;
      if (at >= to || text[at] == u'>' || text[at] == u'/') break;
      const qsizetype name = at;
      while (at < to && !isBlank(at) && text[at] != u'=') ++at;
      const QString qualified = text.mid(name, at - name);
      at = text.indexOf(u'=', at);
      if (at < 0 || at >= to) break;
      ++at;
      while (at < to && isBlank(at)) ++at;
      if (at >= to) break;
      const QChar quote = text[at];
      const qsizetype close = text.indexOf(quote, at + 1);
      if (close < 0 || close >= to) break;
      values.push_back({qualified, {at + 1, close}});
      at = close + 1;
    }
    return values;
  }

  bool Read(const std::string& packet) {
    const QString text = QString::fromUtf8(packet);
    // Places are counted in the text and the value spliced in the bytes: only a packet that reads
    // back byte for byte has the one as the other.
    if (text.toUtf8() != QByteArrayView(packet.data(), qsizetype(packet.size()))) return false;
    const std::vector<size_t> bytes = ByteOffsets(text);
    const auto span = [&bytes](qsizetype from, qsizetype to) { return Span{bytes[size_t(from)], bytes[size_t(to)] - bytes[size_t(from)]}; };
    // The tag that ends at end (its '>'): where its '<' stands; a value in a tag holds no '<'.
    const auto tagStart = [&text](qsizetype end) { return end > 0 && text[end - 1] == u'>' ? text.lastIndexOf(u'<', end - 1) : -1; };
    QXmlStreamReader reader(text);
    std::vector<Open> open;
    bool ended = false;  // the root element closed
    while (!reader.atEnd()) {
      const QXmlStreamReader::TokenType token = reader.readNext();
      const qsizetype end = qsizetype(reader.characterOffset());
      if (token == QXmlStreamReader::StartElement) {
        const qsizetype start = tagStart(end);
        if (start < 0) return false;
        if (!open.empty()) open.back().settable = false;
        const QXmlStreamAttributes attributes = reader.attributes();
        for (const auto& [qualified, place] : AttributeValues(text, start, end)) {
          const auto it = std::find_if(attributes.begin(), attributes.end(),
                                       [&qualified](const QXmlStreamAttribute& a) { return a.qualifiedName() == qualified; });
          if (it == attributes.end()) continue;  // a namespace's declaration
          found_.push_back({it->namespaceUri().toString().toStdString(), it->name().toString().toStdString(),
                            {it->value().toString().toStdString(), span(place.first, place.second)}});
        }
        const bool selfClosed = end >= 2 && text[end - 2] == u'/';
        open.push_back({reader.namespaceUri().toString().toStdString(), reader.name().toString().toStdString(), end, {},
                        attributes.isEmpty() && !selfClosed});
      } else if (token == QXmlStreamReader::EndElement) {
        if (open.empty()) return false;
        Open element = std::move(open.back());
        open.pop_back();
        const qsizetype start = element.text == end ? end : tagStart(end);
        if (start < 0) return false;
        std::optional<Span> value;
        if (element.settable) value = span(element.text, start);
        found_.push_back({std::move(element.ns), std::move(element.name), {element.value.toStdString(), value}});
        ended = open.empty();
      } else if (token == QXmlStreamReader::Characters && !open.empty()) {
        open.back().value += reader.text();
      } else if (token == QXmlStreamReader::EntityReference && !open.empty()) {
        open.back().settable = false;  // an entity the reader does not expand
      }
    }
    // What follows the root element (padding of the packet's writer) is not the packet's.
    return !reader.hasError() || ended;
  }

  std::vector<Found> found_;  // every element and attribute, each with its value where it has one
  bool whole_ = false;
};

// The text without the blanks around it.
std::string Trimmed(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  return text.substr(first, last - first);
}

// packet with each value of wanted set where it stands, every other byte as it was; nothing when
// one of them stands where it cannot be set so.
std::optional<std::string> PatchedInPlace(const std::string& packet, const std::vector<XmpValue>& wanted) {
  const XmpProperties properties(packet);
  std::map<size_t, std::pair<size_t, std::string>> changes;  // start -> length, value
  for (const XmpValue& value : wanted) {
    const auto stated = properties.Of(value.ns, value.name);
    if (!stated) return std::nullopt;
    for (const Stated& place : *stated)
      if (Trimmed(place.text) != value.value) changes[place.span->start] = {place.span->length, value.value};
  }
  std::string patched = packet;
  for (auto it = changes.rbegin(); it != changes.rend(); ++it) patched.replace(it->first, it->second.first, it->second.second);
  return patched;
}

// What the packet's resolution says, x and y, as they read: each the first value found; none
// where the packet states them not both, or not where they can be set in place.
std::optional<std::pair<std::string, std::string>> ResolutionInPlace(const std::string& packet) {
  const XmpProperties properties(packet);
  const auto x = properties.Of(kTiffNs, "XResolution"), y = properties.Of(kTiffNs, "YResolution");
  if (!x || !y || x->empty() || y->empty()) return std::nullopt;
  return std::pair(Trimmed(x->front().text), Trimmed(y->front().text));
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
  // The first entry of a type TIFF defines (BYTE 1 to DOUBLE 12, and IFD 13), as the program's
  // own walk reads a directory (ExifWalker).
  const auto it = std::find_if(exif.begin(), exif.end(), [](const Exiv2::Exifdatum& datum) {
    return datum.key() == "Exif.Image.Orientation" && datum.typeId() >= Exiv2::unsignedByte && datum.typeId() <= Exiv2::tiffIfd;
  });
  if (it == exif.end() || it->count() != 1 || !IsIntegerType(it->typeId())) return 0;
  return it->toLong(0);
}

}  // namespace Exiv2Support
