#pragma once
// An insertion-ordered dictionary of variant values, always held by std::shared_ptr: a
// component that hands out its dictionary hands out the live one. Not synchronised.
//
// Keys: a text key matches by the Unicode case folding of its UTF-8 decoding ("A" and "a" are
// one key; a key that is not valid UTF-8 matches only byte-equal keys); numeric keys match
// numerically across kinds (2 == 2.0); a number never equals a text; other kinds match by kind
// and value (objects by identity). Replacing a value keeps the key's position and its first
// spelling.
#include "core/Object.h"
#include "core/Variant.h"

#include <QHash>

#include <cstdint>
#include <memory>
#include <vector>

class Dictionary final : public Object {
 public:
  Dictionary() = default;
  static std::shared_ptr<Dictionary> Create() { return std::make_shared<Dictionary>(); }

  QString FullTypeName() const override { return QStringLiteral("Dictionary"); }

  bool HasKey(const Variant& key) const;
  // The value under key; KeyNotFoundException when there is none.
  Variant Value(const Variant& key) const;
  // The value under key, or defaultValue when there is none.
  Variant Lookup(const Variant& key, const Variant& defaultValue) const;
  // Adds the entry at the end, or replaces the value of an existing key in place.
  void SetValue(const Variant& key, const Variant& value);
  // KeyNotFoundException when there is no such key.
  void Remove(const Variant& key);
  void Clear();

  int64_t Count() const { return static_cast<int64_t>(entries_.size()); }
  // Positions 0 to Count() - 1 in insertion order; OutOfBoundsException outside.
  Variant Key(int64_t index) const;
  Variant ValueAt(int64_t index) const;
  // The same without a copy, for loops over every entry; valid until the dictionary changes.
  const Variant& KeyRef(int64_t index) const;
  const Variant& ValueRef(int64_t index) const;
  // Replaces the value at a position, keeping its key; OutOfBoundsException outside.
  void SetValueAt(int64_t index, const Variant& value);

 private:
  struct Entry {
    Variant key;
    Variant value;
  };

  // Position of key, or -1.
  qsizetype Find(const Variant& key) const;
  void CheckIndex(int64_t index) const;

  std::vector<Entry> entries_;
  // Normalised key -> position in entries_.
  QHash<QByteArray, qsizetype> index_;
};
