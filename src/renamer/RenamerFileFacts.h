#pragma once
// The facts of one file that the rename-script sources read: name, display name, creation and
// modification date (local calendar dates) and length. Each may be absent (the item went away,
// a date cannot be read); a source then yields the empty text. Scripts take the file as a
// pointer that may be null: a null file is "no file", and every file source yields "".
//
// ForPath reads an item of the file system, asking only when a source needs a fact, so a
// script that reads no file touches no disk. Callable from any thread.
#include <QDate>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

class RenamerFileFacts {
 public:
  virtual ~RenamerFileFacts() = default;

  virtual std::optional<QString> Name() const = 0;
  virtual std::optional<QString> DisplayName() const = 0;
  virtual std::optional<QDate> CreationDate() const = 0;
  virtual std::optional<QDate> ModificationDate() const = 0;
  virtual std::optional<int64_t> Length() const = 0;

  // The item's last path component as its name (bytes outside UTF-8 kept, RenamerText), its
  // display name, its creation date (birth time, else modification time) and length.
  // Dates and the length are absent for a missing item.
  static std::shared_ptr<const RenamerFileFacts> ForPath(const std::filesystem::path& item);
};
