#include "osbridge/FolderItemObject.h"

Variant FolderItemObject::ToVariant(const std::filesystem::path& path) {
  if (path.empty()) return Variant();
  return Variant(std::make_shared<FolderItemObject>(path));
}

std::filesystem::path FolderItemObject::FromVariant(const Variant& value) {
  if (!value.IsObject()) return {};
  const auto item = value.ToObjectAs<FolderItemObject>();
  return item ? item->Path() : std::filesystem::path();
}
