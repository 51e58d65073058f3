#pragma once
// The history of one tab: entries oldest first, with a current position. Entries after the
// current one are the forward history, entries before it the back history. Holds its entries
// and its provider strongly. Main thread only; no locks.
#include "viewer/ItemStatus.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class ItemStatusStack : public Object, public Archivable {
 public:
  // The provider's first entry becomes the only one; NilObjectException for a null provider or
  // a null entry.
  explicit ItemStatusStack(std::shared_ptr<ItemStatusProvider> provider);

  QString FullTypeName() const override { return QStringLiteral("ItemStatusStack"); }

  std::shared_ptr<ItemStatus> CrStatus() const;
  int64_t CrIndex() const { return Index; }
  std::vector<std::shared_ptr<ItemStatus>> GetStatusArr() const { return StatusArr; }
  // An older entry exists.
  bool IsEnableBack() const;
  // A newer entry exists.
  bool IsEnablePrev() const;

  // One step to the older entry.
  void Back();
  // The current position, clamped to the history.
  void Jump(int64_t position);
  // One step to the newer entry ("Prev" goes forward).
  void Prev();
  // Pushes a new entry after the current one, dropping the forward history; the new entry
  // takes over the carried view settings of the current one.
  void NewStatus();
  // Keeps only the current entry.
  void ClearHistory();

  // The entry's display name, followed by " - " and its info text when that is not empty;
  // position -1 is the current entry; "" outside the history.
  QString Name(int64_t position) const;
  QStringList Names() const;
  QString DebugString() const;
  // The shape of both containers' debug text: "[<className> " CR "<arrayName>:" parts joined by
  // CR "," then CR "Index:<index>]" (CR is character 13).
  static QString DebugText(const QString& className, const QString& arrayName, const QStringList& parts,
                           int64_t index);

  // The archive of the current entry alone (no back or forward history, no position).
  QByteArray Archive() override;
  // Replaces the history by one entry restored from the archive; an error of the entry leaves
  // the history unchanged and reaches the caller.
  void InitWithArchive(const QByteArray& archive) override;

 private:
  std::shared_ptr<ItemStatus> GetAt(int64_t position) const;
  std::shared_ptr<ItemStatus> MakeStatus() const;
  static QString NameOf(const std::shared_ptr<ItemStatus>& entry);

  std::vector<std::shared_ptr<ItemStatus>> StatusArr;
  int64_t Index = -1;
  std::shared_ptr<ItemStatusProvider> StProvider;
};
