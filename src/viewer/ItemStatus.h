#pragma once
// One entry of a tab's history: one place shown in one tab (a folder with its view settings
// in the folder browser, a picture in the picture viewer). ItemStatusStack and ItemStatusTable
// reach every entry only through this interface and Archivable, so they serve any entry kind.
#include "core/Archivable.h"
#include "core/Object.h"

#include <QImage>
#include <QString>

#include <memory>

class ItemStatus : public Object, public Archivable {
 public:
  // A one-line description for diagnostics; may be empty.
  virtual QString GetDebugString() = 0;
  // The tab's picture (tab bar, tab dragging); a null QImage when there is none.
  virtual QImage GetThumbnail() = 0;
  // Called on a new entry right after its provider made it, with the entry that was current:
  // copies the view settings that carry over. An entry of another class changes nothing.
  virtual void InitAppearance(const std::shared_ptr<ItemStatus>& previous) = 0;
  // Keeps the tab's picture; a null QImage clears it.
  virtual void SetThumbnail(const QImage& picture) = 0;
  // Makes this entry's view settings the ones new entries start from.
  virtual void ToDefault() = 0;
  // The name shown for the entry (window title, Window menu).
  virtual QString GetDisplayName() = 0;
  // Extra text shown after the name; empty when there is none.
  virtual QString GetInfoText() = 0;

 protected:
  ItemStatus() = default;
};

// Makes new entries of one kind in their default state.
class ItemStatusProvider {
 public:
  virtual ~ItemStatusProvider() = default;
  // A new entry; implementations never return null (the containers throw NilObjectException
  // when one does).
  virtual std::shared_ptr<ItemStatus> NewStatus() = 0;

 protected:
  ItemStatusProvider() = default;
};
