/*
 * Turns values and dictionaries into length-prefixed records and back. Writing appends to one
 * growing byte array: AppendDictionary puts down a header, adds key and value records through
 * AppendValue, calls itself for nested dictionaries and patches the length at the end. Reading
 * mirrors this: ReadContent takes records in pairs until its block is used up, and ReadValue calls
 * it again for a nested dictionary. Both directions count their nesting in the same per-thread
 * counter. Signed dictionaries are ordinary ones holding a marker key.
 */
#include "core/DictionaryServices.h"

#include "core/ArchiveService.h"
#include "core/Archivable.h"
#include "core/ClassRegistry.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/MemoryUtil.h"

#include <QObject>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace DictionaryServices {
namespace {

constexpr int kCodeInteger = 2;
constexpr int kCodeDouble = 5;
constexpr int kCodeText = 8;
constexpr int kCodeBoolean = 11;
constexpr int kCodeColour = 16;
constexpr int kCodeDictionary = 900;
constexpr int kCodeNamedObject = 32767;
// Four bytes of length and two of type code. The stored length counts them, so an empty text is a
// record of length 6.
constexpr int64_t kHeaderSize = 6;
// Deeper nesting is damaged data (or, on writing, a dictionary that contains itself); the
// limit keeps recursion far from the end of the stack.
constexpr int kMaxDepth = 256;
// GetObjectByClassID answers null for these without logging. 32767 is among them because it names
// no single class: ReadValue passes such a record to ArchiveService, which gets the type name from
// the payload.
constexpr std::array<int64_t, 6> kReservedIds = {1005, 1100, 1110, 2001, 2007, kCodeNamedObject};

const QString kWriterSender = QStringLiteral("DictionaryService:ArchiveAParam");
const QString kReaderSender = QStringLiteral("DictServices");

// Nesting of dictionaries on this thread, across objects whose own archives nest further.
thread_local int t_depth = 0;

// Holds one level of nesting for as long as it lives, so the count also falls when an exception
// unwinds the stack. A constructor that throws has not raised the counter, and its destructor does
// not run, so the two stay balanced.
class DepthGuard {
 public:
  DepthGuard() {
    if (t_depth >= kMaxDepth)
      throw OutOfBoundsException(QStringLiteral("dictionaries nested deeper than %1").arg(kMaxDepth));
    ++t_depth;
  }
  ~DepthGuard() { --t_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

// ---- Writing -------------------------------------------------------------------------------

template <class T>
void AppendLittleEndian(QByteArray& out, T value) {
  char bytes[sizeof(T)];
  qToLittleEndian(value, bytes);
  out.append(bytes, qsizetype(sizeof(T)));
}

uint32_t RecordLength(int64_t payloadSize) {
  // The 32-bit length includes the header, so the largest payload is 4294967295 - 6 = 4294967289
  // bytes. Without the test the cast would silently cut off the upper bits.
  if (payloadSize > int64_t(std::numeric_limits<uint32_t>::max()) - kHeaderSize)
    throw OutOfBoundsException(QStringLiteral("record of %1 bytes is too large").arg(payloadSize));
  return uint32_t(payloadSize + kHeaderSize);
}

void AppendHeader(QByteArray& out, int64_t payloadSize, int code) {
  AppendLittleEndian<uint32_t>(out, RecordLength(payloadSize));
  AppendLittleEndian<uint16_t>(out, uint16_t(code));
}

void AppendRecord(QByteArray& out, int code, const QByteArray& payload) {
  AppendHeader(out, payload.size(), code);
  out.append(payload);
}

// The model object of an object-kind value, whether held as a model object or as a window.
std::shared_ptr<Object> ObjectOf(const Variant& value) {
  if (QObject* window = value.ToWindow()) {
    // Windows belong to their Qt parent; the record is written at once, so a pointer that
    // does not own the window will do.
    if (auto* object = dynamic_cast<Object*>(window))
      return std::shared_ptr<Object>(std::shared_ptr<Object>(), object);
    // A window that is not a model object ends up like a null object: AppendValue finds nothing to
    // archive and answers false.
    return nullptr;
  }
  return value.ToObject();
}

void LogUnsupported(const Variant& value) {
  ErrMng::LogError(kWriterSender, QStringLiteral("Unsupported data type:") + QString::number(value.KindNumber()));
}

// Appends the record of one value. False, with nothing appended, when it cannot be archived.
bool AppendValue(QByteArray& out, const Variant& value) {
  switch (value.Kind()) {
    case VarKind::Text:
      AppendRecord(out, kCodeText, value.ToText());
      return true;
    case VarKind::Int32:
    case VarKind::Int64:
      // Both integer kinds are widened to eight bytes, a record of 14 bytes in all. Which of the
      // two it was is not recorded.
      AppendHeader(out, 8, kCodeInteger);
      AppendLittleEndian<int64_t>(out, value.ToInt64());
      return true;
    case VarKind::Double:
      AppendHeader(out, 8, kCodeDouble);
      AppendLittleEndian(out, std::bit_cast<uint64_t>(value.ToDouble()));
      return true;
    case VarKind::Boolean:
      AppendHeader(out, 1, kCodeBoolean);
      out.append(value.ToBoolean() ? '\1' : '\0');
      return true;
    case VarKind::Colour:
      AppendHeader(out, 4, kCodeColour);
      AppendLittleEndian<uint32_t>(out, MemoryUtil::ColourToBits(value.ToColour()));
      return true;
    case VarKind::Object: {
      const std::shared_ptr<Object> object = ObjectOf(value);
      // The cast of a null pointer gives null, so a missing object and one that is not Archivable
      // leave by the same return, before a byte is appended.
      auto* archivable = dynamic_cast<Archivable*>(object.get());
      if (!archivable) return false;
      const int64_t id = GetClassIDByObject(object.get());
      // The class identifier itself becomes the type code. The shared code 32767 does not tell the
      // class, so that payload has to come from ArchiveObj, which adds the type name.
      AppendRecord(out, int(id),
                   id == kCodeNamedObject ? ArchiveService::ArchiveObj(*object) : archivable->Archive());
      return true;
    }
    default:
      LogUnsupported(value);
      return false;
  }
}

bool IsArchivableKey(const Variant& key) {
  switch (key.Kind()) {
    case VarKind::Int32:
    case VarKind::Int64:
    case VarKind::Double:
    case VarKind::Text: return true;
    default: return false;
  }
}

void AppendDictionary(QByteArray& out, const Dictionary& d) {
  const DepthGuard depth;
  // Kept as an offset and not as a pointer, because appending may move the array's storage.
  const qsizetype start = out.size();
  AppendHeader(out, 0, kCodeDictionary);  // the length is patched below
  for (int64_t i = 0; i < d.Count(); ++i) {
    const Variant& key = d.KeyRef(i);
    if (!IsArchivableKey(key)) {
      // Such keys could not be told apart from values by a reader.
      LogUnsupported(key);
      continue;
    }
    // Held without copies: an object's Archive, which could change d, runs on its own copy.
    const Variant& value = d.ValueRef(i);
    // Marks the start of the key record, so that a value that fails takes its key with it. A key
    // left alone would make the reader take the next key as its value.
    const qsizetype entryStart = out.size();
    AppendValue(out, key);
    // Dictionaries must be caught before AppendValue, which would see an object that is not
    // Archivable and leave the entry out.
    if (const std::shared_ptr<Dictionary> nested = value.ToDictionary()) {
      AppendDictionary(out, *nested);
    } else if (!AppendValue(out, value)) {
      out.truncate(entryStart);  // a non-archivable object is left out silently, as are others once logged
    }
  }
  // Overwrites only the four length bytes; the type code behind them stays. With the single entry
  // "a" = 5 the key record takes 7 bytes and the value record 14, so the array has grown by 27: 27
  // - 6 = 21 bytes of payload, and RecordLength gives 27 again.
  qToLittleEndian<uint32_t>(RecordLength(out.size() - start - kHeaderSize), out.data() + start);
}

// ---- Reading -------------------------------------------------------------------------------

struct Header {
  int64_t length;
  int code;
  int64_t PayloadSize() const { return length - kHeaderSize; }
};

// Leaves the stream at the first payload byte. A length below 6 is refused here because
// PayloadSize would turn negative for the callers.
Header ReadHeader(MemoryUtil::StreamMemoryBlock& stream) {
  Header h{stream.ReadUInt32Value(), 0};
  h.code = int(stream.ReadUInt16Value());
  if (h.length < kHeaderSize)
    throw OutOfBoundsException(QStringLiteral("damaged record: length %1").arg(h.length));
  return h;
}

std::shared_ptr<Dictionary> ReadContent(const char* data, int64_t size);

// The value of a record whose header has been read. The fixed-width kinds read their own width.
Variant ReadValue(MemoryUtil::StreamMemoryBlock& stream, const char* data, const Header& h) {
  switch (h.code) {
    case kCodeInteger: return Variant(stream.ReadInt64Value());
    case kCodeDouble: return Variant(stream.ReadDoubleValue());
    case kCodeText: return Variant(stream.ReadStringValue(h.PayloadSize()));
    case kCodeBoolean: return Variant(stream.ReadBooleanValue());
    case kCodeColour: return Variant::FromColour(stream.ReadColorValue());
    case kCodeDictionary: {
      // The offset of the nested payload, counted from data, where this stream begins. The skip
      // moves this stream on to the next record, while ReadContent walks the payload with a stream
      // of its own.
      const int64_t at = stream.SkipBytes(h.PayloadSize());
      return Variant(ReadContent(data + at, h.PayloadSize()));
    }
    default: {
      // Taken before the class is looked up, so that an object that cannot be made still leaves
      // the stream at the next record and the entry gets a nil value.
      const QByteArray payload = stream.ReadStringValue(h.PayloadSize());
      if (h.code == kCodeNamedObject) return Variant(ArchiveService::ObjByArchive(payload));
      const std::shared_ptr<Object> object = GetObjectByClassID(h.code);
      auto* archivable = dynamic_cast<Archivable*>(object.get());
      if (!archivable) return Variant();
      archivable->InitWithArchive(payload);
      return Variant(object);
    }
  }
}

// Passes over a value without building it and must end where ReadValue would. Fixed-width kinds
// therefore go by their own width: an integer record that states a length of 20 is still passed by
// 8 payload bytes, not 14.
void SkipValue(MemoryUtil::StreamMemoryBlock& stream, const Header& h) {
  switch (h.code) {
    case kCodeInteger:
    case kCodeDouble: stream.SkipBytes(8); break;
    case kCodeBoolean: stream.SkipBytes(1); break;
    case kCodeColour: stream.SkipBytes(4); break;
    default: stream.SkipBytes(h.PayloadSize()); break;
  }
}

std::shared_ptr<Dictionary> ReadContent(const char* data, int64_t size) {
  const DepthGuard depth;
  auto d = Dictionary::Create();
  // fromRawData wraps the caller's bytes without copying them, so the buffer must stay alive and
  // unchanged until the outermost call returns.
  auto stream = MemoryUtil::StreamMemoryBlock::FromBytes(QByteArray::fromRawData(data, qsizetype(size)));
  while (stream.Position() < stream.Size()) {
    const Header keyHeader = ReadHeader(stream);
    Variant key;
    bool hasKey = true;
    switch (keyHeader.code) {
      case kCodeInteger: key = stream.ReadInt64Value(); break;
      case kCodeDouble: key = stream.ReadDoubleValue(); break;
      case kCodeText: key = stream.ReadStringValue(keyHeader.PayloadSize()); break;
      default:
        // Step over the key by its length and drop the entry, so the next entry reads right.
        stream.SkipBytes(keyHeader.PayloadSize());
        hasKey = false;
        break;
    }
    // Read even when the key is dropped, since the value has to be stepped over before the next
    // key.
    const Header valueHeader = ReadHeader(stream);
    if (!hasKey) {
      SkipValue(stream, valueHeader);
      ErrMng::LogError(kReaderSender, QStringLiteral("entry skipped: unsupported key type:") +
                                          QString::number(keyHeader.code));
      continue;
    }
    d->SetValue(key, ReadValue(stream, data, valueHeader));
  }
  return d;
}

}  // namespace

QByteArray ArchiveAParm(const Variant& value) {
  QByteArray out;
  // The result can be ignored: on false nothing was appended, and the empty array is the answer.
  AppendValue(out, value);
  return out;
}

QByteArray Dictionary_Description(const std::shared_ptr<Dictionary>& d) {
  QByteArray out;
  if (d) AppendDictionary(out, *d);
  return out;
}

QByteArray Description(const std::shared_ptr<Dictionary>& d) { return Dictionary_Description(d); }

Variant InitAParmWithArchive(const QByteArray& content) {
  return Variant(ReadContent(content.constData(), content.size()));
}

std::shared_ptr<Dictionary> Dictionary_InitDictWithArchive(const QByteArray& archive) {
  if (archive.isEmpty()) return Dictionary::Create();
  auto stream = MemoryUtil::StreamMemoryBlock::FromBytes(archive);
  // The header is read here and not by ReadHeader so that the type is judged first: a record of
  // another type gives null even when its length is below 6.
  const int64_t length = stream.ReadUInt32Value();
  const int code = int(stream.ReadUInt16Value());
  if (code != kCodeDictionary) return nullptr;
  if (length < kHeaderSize)
    throw OutOfBoundsException(QStringLiteral("damaged record: length %1").arg(length));
  const int64_t at = stream.SkipBytes(length - kHeaderSize);
  // Passes on just the payload of the first record. For a length of 27, at is 6 and 21 bytes are
  // read.
  return ReadContent(archive.constData() + at, length - kHeaderSize);
}

std::shared_ptr<Dictionary> CreateWithDescription(const QByteArray& archive) {
  return Dictionary_InitDictWithArchive(archive);
}

Variant GetValue(const std::shared_ptr<Dictionary>& d, const Variant& key, const Variant& defaultValue) {
  if (!d) throw NilObjectException();
  return d->Lookup(key, defaultValue);
}

int64_t GetClassIDByObject(const Object* object) {
  if (!object) return 0;
  // The registry's 0 stands for no identified class and becomes 32767, which leaves 0 to mean a
  // null object alone.
  const int id = ClassRegistry::IdentifierOf(*object);
  return id != 0 ? id : kCodeNamedObject;
}

std::shared_ptr<Object> GetObjectByClassID(int64_t id) {
  if (std::find(kReservedIds.begin(), kReservedIds.end(), id) != kReservedIds.end()) return nullptr;
  const bool listed = std::find(ClassRegistry::IdentifierTestOrder.begin(),
                                ClassRegistry::IdentifierTestOrder.end(), id) !=
                      ClassRegistry::IdentifierTestOrder.end();
  // An identifier must be in the test order, be known to the registry and have a factory. Failing
  // any of these leads to the same log line and null.
  if (listed) {
    if (const auto info = ClassRegistry::FindById(int(id)); info && info->factory) return info->factory();
  }
  ErrMng::LogError(kReaderSender,
                   QStringLiteral("fail to create object: can't find Class for ID=") + QString::number(id));
  return nullptr;
}

namespace {

// The prefixes keep an owner and a tag of the same spelling apart. As text keys, markers match
// without regard to letter case.
Variant OwnerKey(const Object& owner) { return Variant(QStringLiteral("class:") + owner.FullTypeName()); }
Variant TagKey(const QString& tag) { return Variant(QStringLiteral("sig:") + tag); }

std::shared_ptr<Dictionary> Signed(const Variant& marker) {
  auto d = Dictionary::Create();
  d->SetValue(marker, true);
  return d;
}

bool HasMarker(const std::shared_ptr<Dictionary>& d, const Variant& marker) {
  if (!d) throw NilObjectException();
  // The presence of the key decides; the value stored under it is not looked at.
  return d->HasKey(marker);
}

}  // namespace

std::shared_ptr<Dictionary> CreateSignedDict(const Object& owner) { return Signed(OwnerKey(owner)); }
std::shared_ptr<Dictionary> CreateSignedDict(const QString& tag) { return Signed(TagKey(tag)); }

bool CheckSignedDict(const std::shared_ptr<Dictionary>& d, const Object& owner) {
  return HasMarker(d, OwnerKey(owner));
}

bool CheckSignedDict(const std::shared_ptr<Dictionary>& d, const QString& tag) {
  return HasMarker(d, TagKey(tag));
}

std::shared_ptr<Dictionary> InitSignedDictWithArchive(const Object& owner, const QByteArray& archive) {
  std::shared_ptr<Dictionary> d = Dictionary_InitDictWithArchive(archive);
  // Must come before the marker check, which throws for a null dictionary. An empty archive passes
  // this line as an empty dictionary and then fails the check for want of a marker.
  if (!d) return nullptr;
  if (!CheckSignedDict(d, owner)) throw TypeMismatchException();
  return d;
}

}  // namespace DictionaryServices
