#pragma once
// A tree of MivoTreeListItem nodes in a spring-loaded hierarchical list box: one row per
// visible node, the node kept as the row's column-0 cell tag and as its row tag. Children are
// listed only when a row expands; the box drops them when it collapses. UpdateList brings the
// rows back in line with changed nodes.
//
// A tag of any other kind is "not a node": GetItemForRow and UpdateList pass over such rows,
// expanding or collapsing them throws TypeMismatchException. Main thread only.
#include "widgets/MivoTreeListItem.h"
#include "widgets/SpringListBox.h"

#include <functional>

class MivoTreeList : public SpringListBox {
 public:
  explicit MivoTreeList(QWidget* parent = nullptr, int columnCount = 1);

  // Expand a node's row at once when the node says it was expanded.
  bool SaveExpanded = false;
  // Raised when the list has opened.
  std::function<void()> Open;

  // Adds a row for the node (a new "NewItem" node when none): at the end of the list, or under
  // the row being expanded.
  void AddItem(MivoTreeListItem::Ptr node);
  void AddRow(const QString& text) override;
  void AddFolder(const QString& text) override;
  // The node of a row; none for any row without one. Never throws.
  MivoTreeListItem::Ptr GetItemForRow(int64_t row) const;
  // Refreshes row texts and rebuilds expanded branches whose nodes say their children changed.
  void UpdateList();

  bool IsEventImplemented(const QString& name) const override;

 protected:
  virtual void RaiseOpen();
  void ExpandRowEvent(int64_t row) override;
  void CollapseRowEvent(int64_t row) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The node in a row's column-0 tag; none for an empty tag; throws for a tag of another kind.
  MivoTreeListItem::Ptr NodeOrThrow(int64_t row) const;
  bool opened_ = false;
};
