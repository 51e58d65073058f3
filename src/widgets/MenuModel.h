#pragma once
// The program's one menu model: named items, shared by every top-level window's QMenuBar.
//
// An item is a QAction whose objectName is its name; names are found without regard to letter
// case. A submenu is a QMenu whose menuAction() is the named item; the top-level menus are the
// model's own and every bar shows the same QMenu objects, so a change made once (a rebuilt
// submenu, a caption, an enabled state) shows in every window. An indexed item array is
// several items of one name, each with its "index" property (0, 1, ...). Every item carries an
// automatic-enabling flag (whether the enabling pass may enable it; on for an item never given
// one, such as a row an item class makes in code) and a Tag (a Variant the item's users keep on
// it).
//
// Items and submenus are owned by their Qt parent menu; the model holds them by QPointer, so
// an item deleted elsewhere is simply no longer found. Main thread only.
#include "core/Variant.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

class MenuModel {
 public:
  // The application's model.
  static MenuModel& Shared();

  MenuModel() = default;
  MenuModel(const MenuModel&) = delete;
  MenuModel& operator=(const MenuModel&) = delete;
  // Deletes the top-level menus (and so every item in them) while the application lives.
  ~MenuModel();

  // A new top-level menu (a menu of the bar) whose item is called name, titled caption.
  QMenu* AddMenu(const QString& name, const QString& caption);
  // A new submenu appended to parent, its item called name.
  QMenu* AddSubmenu(QMenu* parent, const QString& name, const QString& caption);
  // A new item appended to menu, owned by it.
  QAction* AddItem(QMenu* menu, const QString& name, const QString& caption, bool autoEnable);
  // A new member of the item array name, with the given index.
  QAction* AddArrayItem(QMenu* menu, const QString& name, int64_t index, const QString& caption, bool autoEnable);
  // Registers an item made elsewhere (a themes or file-operations item class) under its
  // objectName; an item without a name is refused.
  void Register(QAction* item);
  // Makes item a new element of templ's array: it takes templ's name, automatic enabling,
  // caption and shortcut, is visible, gets the array's highest index + 1, and stands in templ's
  // menu right after the array's last element; the menu owns it. Nothing for a null item or a
  // template that is in no menu.
  void InstallClone(const QAction* templ, QAction* item);

  // The item of that name (an array's member of index 0); null when there is none.
  QAction* Item(const QString& name) const;
  // The member of an item array; null when there is none.
  QAction* Item(const QString& name, int64_t index) const;
  // The submenu whose item has that name; null when there is none.
  QMenu* Submenu(const QString& name) const;
  // The top-level menus in the order added.
  std::vector<QMenu*> Menus() const;

  // Adds the top-level menus to bar (the shared QMenu objects, not copies).
  void FillMenuBar(QMenuBar* bar) const;
  // Forgets every item and deletes the top-level menus.
  void Clear();

  static bool AutoEnable(const QAction* item);
  static void SetAutoEnable(QAction* item, bool on);
  // Nil for an item that has none (or for null).
  static Variant Tag(const QAction* item);
  static void SetTag(QAction* item, const Variant& tag);
  // The item's place in its array; -1 for an item that is not in one.
  static int64_t Index(const QAction* item);
  // Makes the item an element of its name's array at that index (an item class built apart).
  static void SetIndex(QAction* item, int64_t index);

 private:
  std::vector<QPointer<QAction>> items_;
  std::vector<QPointer<QMenu>> menus_;
};
