#pragma once
// A file-system item handed around as a value: what a task gives the next member of its group
// when its result is a file. The path is fixed at construction; any thread.
#include "core/Object.h"
#include "core/Variant.h"

#include <filesystem>
#include <memory>

class FolderItemObject : public Object {
 public:
  explicit FolderItemObject(std::filesystem::path path) : path_(std::move(path)) {}

  QString FullTypeName() const override { return QStringLiteral("FolderItem"); }
  const std::filesystem::path& Path() const { return path_; }

  // A variant holding the item; nil for the nil (empty) path.
  static Variant ToVariant(const std::filesystem::path& path);
  // The item a variant holds; nil (empty) for any value that is not an item.
  static std::filesystem::path FromVariant(const Variant& value);
  // The item when it exists; else the item the value holds, when it holds one; else the item.
  // How a task whose file is gone takes the file its group hands it instead.
  static std::filesystem::path StandIn(const std::filesystem::path& item, const Variant& value);

 private:
  std::filesystem::path path_;
};
