#pragma once
// A small settings document that a person can edit in a text editor (UTF-8):
//
//   !Format=[PlanePrefs]
//   !DocumentName=[Class:OrvelStyle]
//   !DocumentVersion=[100]
//   % a comment
//   key=[value]
//
// Blank lines and lines starting with "%" are ignored; tags and pairs may come in any order,
// a later line winning. There is no escaping: a value runs from the first "[" of its line to
// the "]" that ends it. Keys match without regard to letter case and keep insertion order.
// Main thread only.
#include "core/Dictionary.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>

class PlanePrefs {
 public:
  // An empty document without a file.
  PlanePrefs();
  // Loads file (an empty path is no file). A missing or unreadable file, or a first line that
  // is not the header, gives an empty document that still saves to file. A read failure after
  // the file opened throws IOException.
  explicit PlanePrefs(const std::filesystem::path& file);
  // Not copied: a copy would share PrefDict. Share the document itself instead.
  PlanePrefs(const PlanePrefs&) = delete;
  PlanePrefs& operator=(const PlanePrefs&) = delete;

  // The value comes first.
  void SetPrefWithKey(const QString& value, const QString& key);
  // "" for a missing key, as for an empty value; HasKey tells them apart.
  QString GetPrefForKey(const QString& key) const;
  bool HasKey(const QString& key) const;
  int64_t Count() const;
  // The key at index in insertion order; "" outside 0 .. Count() - 1.
  QString GetKeyAtIndex(int64_t index) const;
  // Removes every pair; the tags and the file stay.
  void DeleteAll();
  // Writes the document to PrefFile atomically (CompVersion is not written). Nothing without a
  // file; a file that cannot be opened is logged under "PlanePrefs" and left as it was; a
  // failure after that throws IOException.
  void Save();

  QString Name;
  int64_t Version = 0;
  // Text key to text value; never null.
  std::shared_ptr<Dictionary> PrefDict;
  std::filesystem::path PrefFile;
  // After a load with a valid header, 0 becomes Version.
  int64_t CompVersion = 0;
  // Whether the last load read the file whole: a header, and no line that is neither blank, a
  // comment nor "key=[value]" (a file cut short or overwritten reads as damaged). True for a
  // document without a file.
  bool ReadWhole = true;

 private:
  void Load();
  void ReadLine(QString line);
};
