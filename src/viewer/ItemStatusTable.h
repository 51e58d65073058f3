#pragma once
// The tabs of one window: stacks in tab-bar order, with a current tab. Holds its stacks and its
// provider strongly. After construction it always has a tab; only InitWithArchive can leave it
// without one (every lookup of the current tab then gives null). Main thread only; no locks.
#include "viewer/ItemStatusStack.h"

#include "core/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class ItemStatusTable : public Object, public Archivable {
 public:
  // One tab holding one new entry, current; NilObjectException for a null provider.
  explicit ItemStatusTable(std::shared_ptr<ItemStatusProvider> provider);

  QString FullTypeName() const override { return QStringLiteral("ItemStatusTable"); }

  std::shared_ptr<ItemStatusStack> CrStack() const { return GetAt(Index); }
  // The current tab's current entry; null without a current tab.
  std::shared_ptr<ItemStatus> CrStatus() const;
  // The same as the entry class of a window; TypeMismatchException for an entry of another class.
  template <class T>
  std::shared_ptr<T> CrStatusAs() const {
    const std::shared_ptr<ItemStatus> entry = CrStatus();
    if (!entry)
      return nullptr;
    auto status = std::dynamic_pointer_cast<T>(entry);
    if (!status)
      throw TypeMismatchException(QStringLiteral("the current entry is a ") + entry->FullTypeName());
    return status;
  }
  std::vector<std::shared_ptr<ItemStatusStack>> GetStackArr() const { return StackArr; }
  int64_t CrIndex() const { return Index; }
  int64_t StackCount() const { return static_cast<int64_t>(StackArr.size()); }
  // Null outside 0..StackCount() - 1.
  std::shared_ptr<ItemStatusStack> GetAt(int64_t position) const;

  // Selects a tab, the position clamped to the tabs.
  void ChangeStack(int64_t position);
  // The current tab's name whatever the position; "" without a current tab.
  QString Name(int64_t position) const;
  // Each tab's current name, in tab order.
  QStringList Names() const;

  // Inserts a new tab at position (appended when the position is outside the tabs) and
  // returns where it went; with select it becomes current, else the current tab stays current.
  int64_t InsertNewStack(bool select, int64_t position);
  // Places an existing stack as a new tab, as InsertNewStack; NilObjectException for null.
  int64_t InsertStack(std::shared_ptr<ItemStatusStack> stack, bool select, int64_t position);
  // Puts the stack at a position inside the tabs; elsewhere nothing. NilObjectException for null.
  void ReplaceStack(int64_t position, std::shared_ptr<ItemStatusStack> stack);
  // Removes a tab; never the last remaining one; outside the tabs nothing.
  void RemoveStack(int64_t position);
  // Moves the tab at from so that it ends at to; the current tab stays current. Nothing unless
  // both positions lie inside the tabs.
  void Order(int64_t from, int64_t to);
  // Takes the array as the new tab order when it holds exactly this table's stacks, each once;
  // the current tab stays current. Any other array changes nothing.
  void Order(const std::vector<std::shared_ptr<ItemStatusStack>>& stacks);

  QString DebugString() const;

  // A signed dictionary: "Index" and, under the integer keys 0..n-1, each tab's archive.
  QByteArray Archive() override;
  // Rebuilds the tabs from Archive's bytes. "" or an archive without tab 0 changes nothing;
  // bytes that are not a dictionary throw NilObjectException with nothing changed; a failing
  // tab throws with the tabs before it in place; a missing "Index" throws
  // KeyNotFoundException after the tabs were replaced. Empty tab values make no tab, so an
  // archive of only empty values leaves no tab at all.
  void InitWithArchive(const QByteArray& archive) override;

 private:
  static std::shared_ptr<ItemStatusStack> Checked(std::shared_ptr<ItemStatusStack> stack);

  std::vector<std::shared_ptr<ItemStatusStack>> StackArr;
  int64_t Index = -1;
  std::shared_ptr<ItemStatusProvider> StProvider;
};
