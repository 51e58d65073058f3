#pragma once
// A node of a tree list: a text, an icon, whether it can have children, whether its row is (or
// was last) expanded, and its children. A subclass may produce the children on demand
// (ChildItems) and say when the ones it listed are out of date (IsChildExpired).
// Nodes are shared model objects; main thread only.
#include <QImage>
#include <QString>

#include <memory>
#include <vector>

class MivoTreeListItem {
 public:
  using Ptr = std::shared_ptr<MivoTreeListItem>;
  explicit MivoTreeListItem(const QString& text = QString()) : Text(text) {}
  virtual ~MivoTreeListItem() = default;

  QString Text;
  bool HasChild() const { return _HasChild; }
  void SetHasChild(bool value) { _HasChild = value; }
  bool Expanded = false;
  // Drawn by the owner's painting, never by the tree list. A subclass may make it on first use.
  virtual QImage Icon() { return PrIcon; }
  void SetIcon(const QImage& icon) { PrIcon = icon; }

  void Clear() { Items.clear(); }
  virtual bool IsChildExpired() { return false; }
  // The node's own array, not a copy.
  virtual std::vector<Ptr>& ChildItems() { return Items; }

 protected:
  bool _HasChild = false;
  QImage PrIcon;
  std::vector<Ptr> Items;
};
