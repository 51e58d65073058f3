/*
 * Wraps a path as a Variant and takes it out again, with the empty path standing for nil both
 * ways.
 */
#include "osbridge/FolderItemObject.h"

#include "osbridge/BasicFileInfo.h"

Variant FolderItemObject::ToVariant(const std::filesystem::path& path) {
  if (path.empty()) return Variant();
  return Variant(std::make_shared<FolderItemObject>(path));
}

std::filesystem::path FolderItemObject::FromVariant(const Variant& value) {
  if (!value.IsObject()) return {};
  const auto item = value.ToObjectAs<FolderItemObject>();
  return item ? item->Path() : std::filesystem::path();
}

std::filesystem::path FolderItemObject::StandIn(const std::filesystem::path& item, const Variant& value) {
  if (BasicFileInfo::IsFolderItemExist(item)) return item;
  // An empty path here means the value held no item; the missing one is then returned unchanged.
  std::filesystem::path given = FromVariant(value);
  return given.empty() ? item : given;
}
