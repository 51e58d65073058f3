#pragma once
// The attributes of one file-system item, gathered from the file system (statx), its extended
// attributes, the MIME database and, for pictures, the image header:
//   kMDItemDisplayName, kMDItemFSName, kMDItemKind (the type's description),
//   kMDItemContentType (MIME type), kMDItemContentTypeTree (the type and its parents as one
//   text), kMDItemFSSize (int64), kMDItemFSCreationDate, kMDItemFSContentChangeDate,
//   kMDItemLastUsedDate (last access) as local dates, kMDItemPixelWidth/Height (pictures),
//   kMDItemFinderComment (when set).
// Facts are read when asked for. Callable from any thread; one object per caller.
#include "core/Dictionary.h"

#include <QStringList>
#include <filesystem>
#include <memory>

namespace OSLib {

class MDItem {
 public:
  // The nil path leaves the item empty; a path that cannot be stat'ed too, with a log line.
  explicit MDItem(const std::filesystem::path& item);

  bool IsEmpty() const { return item_.empty(); }
  // The names of the attributes the item has; empty for an empty item.
  QStringList CopyAttributeNames() const;
  // The named attributes the item has, by name; null for an empty item.
  std::shared_ptr<Dictionary> CopyAttributes(const QStringList& names) const;
  // Nil for an empty item or an attribute the item lacks.
  Variant CopyAttribute(const QString& name) const;
  // Every attribute, keyed by name or, with displayNames, by display name (a name without one
  // keeps its name). Never null.
  std::shared_ptr<Dictionary> RbGetAllAttributes(bool displayNames) const;
  // The named attributes only; a name the item lacks gives no entry. Never null.
  std::shared_ptr<Dictionary> RbGetAllAttributes(const QStringList& names, bool displayNames) const;

 private:
  Variant Attribute(const QString& name) const;

  std::filesystem::path item_;
};

namespace MDSchema {
// The title shown for an attribute, "" when it has none.
QString CopyDisplayNameForAttribute(const QString& name);
}  // namespace MDSchema

}  // namespace OSLib
