#pragma once
// An ordered list of file-system items, counted from 0, each of which existed when it was
// added. Nothing watches the file system: Update drops the items that have gone since.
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

  // Appends the item when it is not nil and exists.
  void AddFile(const Path& item);
  int64_t Count() const { return static_cast<int64_t>(FArr.size()); }
  // Drops every item that no longer exists; the others keep their order.
  void Update();
  // Nil outside 0 .. Count - 1.
  Path GetFileAtIndex(int64_t index) const;
  // Outside 0 .. Count - 1 nothing happens.
  void RemoveFileAtIndex(int64_t index);
  std::vector<Path> GetFiles() const { return FArr; }

 private:
  std::vector<Path> FArr;
};
