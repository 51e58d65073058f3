#pragma once
// Sorts objects by a key of one declared kind: add (object, key) pairs, sort, read the objects
// back by position. Ascending and stable; reading from the last position to the first gives the
// descending order, equal keys then reversed. Folder listings are sorted with it.
//
// Keys of kinds 2, 3 and 5 compare as doubles, texts (8) case-insensitively by code point, any
// other kind by Variant::Compare. A key of another kind than the declared one is refused and
// logged (an int32 key is accepted where doubles are declared). Not synchronised.
#include "core/Variant.h"

#include <QString>

#include <cstdint>
#include <vector>

class ObjectSort {
 public:
  explicit ObjectSort(int64_t keyKind);

  // Appends the pair, or logs and drops it when the key's kind is not accepted.
  void AddObjWithKey(const Variant& obj, const Variant& key);
  int64_t Count() const { return int64_t(listObj_.size()); }
  // Sorts every pair and logs the time taken under "ObjectSort".
  void Sort();
  // Sorts positions first to last, inclusive, leaving the others where they are. Does nothing
  // when last <= first; OutOfBoundsException when the range leaves the list.
  void Sort(int64_t first, int64_t last);
  // The object or key at index; nil outside 0 .. Count() - 1.
  Variant GetObjAtIndex(int64_t index) const;
  Variant GetKeyAtIndex(int64_t index) const;

  int64_t VarTypeOfKey() const { return varTypeOfKey_; }

  // Where the timing rows of Sort() go (the log by default). Tests capture them; nullptr
  // restores the default.
  using TimeLogger = void (*)(const QString& sender, const QString& message);
  static void SetTimeLogger(TimeLogger logger);

 private:
  std::vector<Variant> listObj_;
  std::vector<Variant> listKey_;
  int64_t varTypeOfKey_ = 0;
};
