#pragma once
// The one store of the folder toolbar that every folder window shares: the places in display
// order, one entry file per place in the toolbar folder, the row's layout (items 4 px apart,
// the first at 0) and the drawing of the row into every registered view.
//
// Entry files are named with the place's position ("%03d"), the target's file-system name and
// ".alias", and hold the target's alias string and nothing else. The order of the row lives
// only in those prefixes: the store sorts the entries by them when it loads, and SaveOrder
// renames the files to the items' positions and their targets' present names (the quit asks
// for it). Files are never overwritten: a new entry and a rename that meet a taken name take
// the next free "_2" form.
//
// Edits (CreateItem, RemoveItem, the moves, SelectItem) never draw; the caller asks for the
// redraw it wants (UpdateAll, or UpdateWithAnimation for a glide).
//
// Held as std::shared_ptr by the folder browser, the views and a running animation; views are
// held weakly (a closed view is skipped). Main thread only.
#include "core/Archivable.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class OrvelFile;
class OrvelFolder;
class OrvelStyleGraphics;
class QPainter;
class ToolBarAnimater;
class ToolBarItemView;
class ToolBarView;

class ToolBarDB : public Archivable, public std::enable_shared_from_this<ToolBarDB> {
 public:
  using Path = std::filesystem::path;
  using ItemPtr = std::shared_ptr<ToolBarItemView>;
  // Creates an entry file exclusively: false when the name is taken; other failures throw.
  using EntryWriter = std::function<bool(const Path& file, const QByteArray& bytes)>;

  // Loads every visible entry of folder. A null folder gives an empty store without a style.
  ToolBarDB(std::shared_ptr<OrvelFolder> folder, const QString& package);
  // Ends a running layout animation; writes nothing (the order is written by SaveOrder).
  ~ToolBarDB() override;
  ToolBarDB(const ToolBarDB&) = delete;
  ToolBarDB& operator=(const ToolBarDB&) = delete;

  // Tests inject a failing writer; nullptr restores the exclusive create.
  static void SetEntryWriter(EntryWriter writer);

  void RegistView(ToolBarView* view);
  void ReleaseView(ToolBarView* view);
  // Lays the row out (when ShouldOrderAuto) and draws it in view: a prepared picture through
  // SetImg, or, for a view that draws directly, a repaint that calls UpdatePlot. Nothing while
  // no view is registered.
  void Update(ToolBarView* view);
  void UpdateAll();
  // Lays the row out with a 200 ms glide in view.
  void UpdateWithAnimation(ToolBarView* view);
  // Draws the row into the whole of g with the items' tops at 2.
  void UpdatePlot(QPainter& g, int64_t marginLeft, int64_t marginRight);

  // The toolbar folder; a new folder without item when the store has none.
  std::shared_ptr<OrvelFolder> DataFolder();
  // The item whose cell strictly contains x - offset; null in gaps and on an item's first column.
  ItemPtr GetItemAtX(int64_t x, int64_t offset) const;
  // Marks item selected and every other one not; null clears all marks.
  void SelectItem(const ItemPtr& item);
  // Writes an entry file for item and appends a place; nothing for a missing item.
  void CreateItem(const Path& item);
  // Items are taken by value: a caller may pass an element of Items itself.
  // Takes the item out of the row and deletes its entry file when that is an ".alias" file.
  void RemoveItem(ItemPtr item);
  // Before null (or itself, or an item not in the row): the end.
  void MoveItemBefore(ItemPtr item, ItemPtr target);
  // After null (or itself, or an item not in the row): the front.
  void MoveItemAfter(ItemPtr item, ItemPtr target);
  void OrderItems();
  // Renames the entry files to the items' positions and their targets' names (see the header
  // comment); an entry that cannot be renamed keeps its name, logged. A later save may give an
  // entry the name another one has left free since.
  void SaveOrder();
  int64_t Count() const { return static_cast<int64_t>(Items.size()); }
  // The latest layout animation (null before the first); tests step it by hand.
  const std::shared_ptr<ToolBarAnimater>& CurrentAnimater() const { return Animater; }

  QByteArray Archive() override { return {}; }
  void InitWithArchive(const QByteArray&) override {}

  std::vector<ItemPtr> Items;
  // True once loaded; a running layout animation holds it false so that drawing keeps the
  // positions it sets.
  bool ShouldOrderAuto = false;

 protected:
  std::shared_ptr<OrvelFolder> TBOF;
  std::vector<QPointer<ToolBarView>> Views;
  std::unique_ptr<OrvelStyleGraphics> StyleGraphics;

 private:
  // The live registered views, dead ones dropped.
  std::vector<ToolBarView*> LiveViews();
  void DrawRow(QPainter& g, int64_t width, int64_t marginLeft, int64_t marginRight, int64_t top);
  // Renames the entry of the item at position to its final name; false when it failed.
  void SaveEntryName(ToolBarItemView& item, int64_t position);

  std::shared_ptr<ToolBarAnimater> Animater;
};
