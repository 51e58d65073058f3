#pragma once
// A preference document: one dictionary of settings in memory, stored in one file as a single
// dictionary record (no header, no version). Keys are texts whose parts are separated by
// colons ("AppPref:LastOpenVer", "Class:FolderViewerMng"), matched without regard to letter
// case; a prefix matches a key whose first characters equal it in any case, so "Class:PVT"
// also matches "Class:PVTPref". Index-based operations count keys in the dictionary's order.
//
// Failures are reported through PrefMng_OutLink and the operation returns its fallback; only
// GetPrefCount lets them reach the caller. The file changes only on SavePref. Main thread only
// (a fatal report shows an alert).
#include "core/Dictionary.h"
#include "core/Variant.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>

class PrefMng {
 public:
  PrefMng() = default;
  PrefMng(const PrefMng&) = delete;
  PrefMng& operator=(const PrefMng&) = delete;

  std::filesystem::path GetPrefF() const { return PrefF; }
  // The value under key; nil when the key is missing.
  Variant GetPref(const QString& key);
  // Sets the document up on file (an empty path is no file) and loads it. A missing file is an
  // empty dictionary, written by the first SavePref: a first start writes (and flushes to disk)
  // nothing before its window shows; a folder that refuses writes is told at once all the same.
  // True when the set-up failed (no file given).
  bool InitWithFolderItem(const std::filesystem::path& file);
  // The number of keys matching prefix (all keys for "").
  int64_t GetItemCount(const QString& prefix);
  // The number of keys matching prefix that have exactly one colon-separated field more than
  // prefix without one trailing ":". Failures reach the caller.
  int64_t GetPrefCount(const QString& prefix);
  // The text form of the index-th value (from 0) among the keys matching prefix; "" when there
  // is none.
  QString GetItemAtIndex(const QString& prefix, int64_t index);
  // Removes every key matching prefix ("" removes all).
  void DelItem(const QString& prefix);
  // The key at index as text; "" out of range.
  QString Ex_GetKeyWordAtIndex(int64_t index);
  // Stores value under key in memory; an empty key is ignored, a nil value is stored as " ".
  void SetPref(const QString& key, const Variant& value);
  // Writes the whole file anew (atomically). The flag changes nothing.
  void SavePref();
  void SavePref(bool flag);

 private:
  void PrLoadPref();
  int64_t PrGetAllItemCount();
  QString PrGetKeyWordAtIndex(int64_t index);
  static QString PrCutLastCoron(const QString& text);
  void PrRemoveItemAtIndex(int64_t index);
  // ColPref; NilObjectException while there is none (before a successful set-up).
  const std::shared_ptr<Dictionary>& Dict() const;
  QString FileName() const;

  std::filesystem::path PrefF;
  std::shared_ptr<Dictionary> ColPref;
};
