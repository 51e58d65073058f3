#pragma once
// An ordered list of file-system items, counted from 0, none of which was missing when it was
// added. Nothing watches the file system: Update drops the items that have gone since. An item
// on a volume that may not answer, which has not answered, is kept: whoever opens it finds out
// (on a thread that may wait) and tells what it finds.
// No locks: one holder at a time.
#include <cstdint>
#include <filesystem>
#include <vector>

class FList {
 public:
  using Path = std::filesystem::path;

  FList() = default;
  // A list with the item when it exists.
  explicit FList(const Path& item);

  // Appends the item unless it is nil or known to be missing.
  void AddFile(const Path& item);
  int64_t Count() const { return static_cast<int64_t>(FArr.size()); }
  // Drops every item known to be missing now; the others keep their order.
  void Update();
  // Nil outside 0 .. Count - 1.
  Path GetFileAtIndex(int64_t index) const;
  // Outside 0 .. Count - 1 nothing happens.
  void RemoveFileAtIndex(int64_t index);
  std::vector<Path> GetFiles() const { return FArr; }

 private:
  std::vector<Path> FArr;
};
