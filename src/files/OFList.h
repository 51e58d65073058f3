#pragma once
// An ordered list of file objects, counted from 0, without empty entries. The entries are
// shared: the same object may stand in several lists and in a folder. No locks: one holder at
// a time.
#include "files/FList.h"

#include <cstdint>
#include <memory>
#include <vector>

class OrvelFile;

class OFList {
 public:
  using FilePtr = std::shared_ptr<OrvelFile>;

  OFList() = default;
  // A list with the one object (none for null).
  explicit OFList(const FilePtr& file);

  // Appends the object; null is ignored.
  void AddFile(const FilePtr& file);
  int64_t Count() const { return static_cast<int64_t>(Arr.size()); }
  // Null outside 0 .. Count - 1.
  FilePtr GetFileAtIndex(int64_t index) const;
  // Appends every entry of the other list in order (null ignored); the list itself may be
  // given, and then each entry is appended once more.
  void AddList(const OFList* other);
  // Drops the gone items from the given list (it changes), then appends a new file object for
  // each of its items. Null is ignored.
  void AddFList(FList* list);
  // The working items of the entries whose file exists, in order.
  FList GetFileList() const;
  // Appends every non-null element; a folder's 1-based contents add exactly their items.
  void AddFiles(const std::vector<FilePtr>& files);
  std::vector<FilePtr> GetFiles() const { return Arr; }

 private:
  std::vector<FilePtr> Arr;
};
