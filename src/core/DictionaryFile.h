#pragma once
// A dictionary kept in a file of its own: the line "!Format=[Dic]", one line feed, then one
// dictionary record to the end of the file. Unlike a preference document it reports failures
// to its caller, and Load and Save return true when they failed. Main thread only.
#include "core/Dictionary.h"
#include "core/Variant.h"

#include <filesystem>
#include <memory>

class DictionaryFile {
 public:
  // Dic starts empty; then loads file (an empty path is no file), ignoring the result.
  explicit DictionaryFile(const std::filesystem::path& file);
  // Not copied: two copies would share Dic and write the same file.
  DictionaryFile(const DictionaryFile&) = delete;
  DictionaryFile& operator=(const DictionaryFile&) = delete;

  // Writes the header and Dic atomically. True when nothing was written (no file, or the file
  // cannot be opened); a failure after that throws IOException and leaves the old file.
  bool Save();
  // Replaces Dic by the file's dictionary. True, with Dic empty and nothing logged, when there
  // is no file, it cannot be read or its first line is not the header. A damaged body (or one
  // that is not a dictionary) is first copied aside beside the file; a damaged one then throws
  // OutOfBoundsException, one that is not a dictionary leaves Dic empty, saving normally.
  bool Load();
  // Whether the file holds exactly what Save would write now; false when it cannot be read.
  // Lets a reader rewrite a file only when it is stored in an older form.
  bool HoldsCurrentForm() const;
  // Dic's value under key; KeyNotFoundException when there is none.
  Variant Get(const Variant& key) const;
  // Stores value under key in Dic (memory only).
  void Set(const Variant& key, const Variant& value);
  // Dic itself, shared.
  std::shared_ptr<Dictionary> GetDictionary() const { return Dic; }
  // Deletes the file when there is one; a failure is not reported. Dic stays.
  void Delete();
  // Replacing the file neither loads nor saves.
  std::filesystem::path File() const { return SaveFile_; }
  void SetFile(const std::filesystem::path& file) { SaveFile_ = file; }

 private:
  std::filesystem::path SaveFile_;
  std::shared_ptr<Dictionary> Dic;
};
