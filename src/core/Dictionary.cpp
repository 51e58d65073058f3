/*
 * Keeps key/value pairs in the order they were added and finds them by key through a hash. Each
 * lookup turns the key into a tagged byte string, which index_ maps to a position in entries_; the
 * position then gives the value. Access by index skips the hash and goes to entries_ after a range
 * check. The two containers must change together: a position in index_ is right only while the
 * entries before it stay put.
 */
#include "core/Dictionary.h"

#include "core/Exceptions.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// The tag keeps kinds apart whose raw bytes could agree, so the number 1 and the boolean true are
// different keys.
template <class T>
QByteArray Tagged(char tag, T raw) {
  QByteArray out(1 + qsizetype(sizeof(T)), Qt::Uninitialized);
  out[0] = tag;
  std::memcpy(out.data() + 1, &raw, sizeof(T));
  return out;
}

// The upper bound is exclusive because 2^63 itself does not fit an int64_t. -0.0 passes the test
// and becomes integer 0, so it matches 0; 2.5 fails it and keeps its double bytes under 'd'.
QByteArray NumberKey(double d) {
  // Integral doubles share the integers' form so that 2 == 2.0.
  if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && std::trunc(d) == d)
    return Tagged('n', static_cast<int64_t>(d));
  // NaNs come with differing bit patterns; one fixed pattern makes them all the same key, although
  // NaN != NaN.
  if (std::isnan(d)) d = std::numeric_limits<double>::quiet_NaN();
  return Tagged('d', d);
}

QByteArray TextKey(const QByteArray& bytes) {
  // Plain ASCII folds to lower case; this is the common case and needs no decoding.
  QByteArray folded(bytes.size() + 1, Qt::Uninitialized);
  folded[0] = 't';
  char* out = folded.data() + 1;
  bool ascii = true;
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
    *out++ = (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
  }
  // Folding gives ASCII text the same bytes on either path, so "ABC" and "abc" both end as "tabc".
  if (ascii) return folded;
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                   QStringDecoder::Flag::ConvertInitialBom);
  const QString decoded = decoder(bytes);
  // Bytes that are not valid UTF-8 can't be case-folded: they match byte for byte only, under a
  // tag of their own.
  if (decoder.hasError()) return 'x' + bytes;
  return 't' + decoded.toCaseFolded().toUtf8();
}

// A byte string equal for exactly the keys that match.
QByteArray NormalisedKey(const Variant& key) {
  switch (key.Kind()) {
    case VarKind::Nil: return QByteArrayLiteral("z");
    case VarKind::Int32:
    case VarKind::Int64: return Tagged('n', key.ToInt64());
    case VarKind::Single:
    case VarKind::Double: return NumberKey(key.ToDouble());
    case VarKind::Text: return TextKey(key.ToText());
    case VarKind::Boolean: return Tagged('b', key.ToBoolean());
    case VarKind::Colour: return Tagged('c', key.ToColour());
    case VarKind::Date: return Tagged('D', key.ToDate().toMSecsSinceEpoch());
    // Arrays, like windows and objects below, match by address: two arrays with equal contents are
    // two keys.
    case VarKind::Array: return Tagged('a', key.ToArray().get());
    case VarKind::Object:
      if (QObject* window = key.ToWindow()) return Tagged('w', window);
      return Tagged('o', key.ToObject().get());
  }
  return {};
}

}  // namespace

qsizetype Dictionary::Find(const Variant& key) const {
  return index_.value(NormalisedKey(key), -1);
}

bool Dictionary::HasKey(const Variant& key) const { return Find(key) >= 0; }

Variant Dictionary::Value(const Variant& key) const {
  const qsizetype i = Find(key);
  if (i < 0) throw KeyNotFoundException();
  return entries_[size_t(i)].value;
}

Variant Dictionary::Lookup(const Variant& key, const Variant& defaultValue) const {
  const qsizetype i = Find(key);
  return i < 0 ? defaultValue : entries_[size_t(i)].value;
}

// Replacing a value keeps the entry's position and its first spelling of the key: setting "a"
// after "A" leaves "A" stored.
void Dictionary::SetValue(const Variant& key, const Variant& value) {
  const QByteArray normalised = NormalisedKey(key);
  const auto it = index_.constFind(normalised);
  if (it != index_.constEnd()) {
    entries_[size_t(it.value())].value = value;
    return;
  }
  // The size before push_back is the position the new entry will get.
  index_.insert(normalised, qsizetype(entries_.size()));
  entries_.push_back({key, value});
}

void Dictionary::Remove(const Variant& key) {
  const auto it = index_.find(NormalisedKey(key));
  if (it == index_.end()) throw KeyNotFoundException();
  const qsizetype removed = it.value();
  index_.erase(it);
  entries_.erase(entries_.begin() + removed);
  // Entries behind the gap moved down by one: after removing position 1 of 4, positions 2 and 3
  // become 1 and 2. This visits the whole index, so a removal costs time linear in the count.
  for (auto& position : index_)
    if (position > removed) --position;
}

void Dictionary::Clear() {
  entries_.clear();
  index_.clear();
}

// Must run before the casts to size_t, which would turn a negative index into a huge one.
void Dictionary::CheckIndex(int64_t index) const {
  if (index < 0 || index >= Count())
    throw OutOfBoundsException(QStringLiteral("Dictionary index %1 out of 0..%2")
                                   .arg(index)
                                   .arg(Count() - 1));
}

Variant Dictionary::Key(int64_t index) const { return KeyRef(index); }

// The reference points into entries_; don't hold it across a call that adds or removes entries.
const Variant& Dictionary::KeyRef(int64_t index) const {
  CheckIndex(index);
  return entries_[size_t(index)].key;
}

const Variant& Dictionary::ValueRef(int64_t index) const {
  CheckIndex(index);
  return entries_[size_t(index)].value;
}

Variant Dictionary::ValueAt(int64_t index) const { return ValueRef(index); }

void Dictionary::SetValueAt(int64_t index, const Variant& value) {
  CheckIndex(index);
  entries_[size_t(index)].value = value;
}
