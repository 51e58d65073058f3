#pragma once
// The View > Theme menu item. The item itself carries a submenu and no tag; Update fills the
// submenu with one checkable row per theme, each an MITheme whose data() is the theme's index:
// the "default" theme first (under the catalogue's name for it), a separator, then the other
// themes in list order. Before the submenu shows, every row's check mark follows the current
// theme; choosing a row applies its theme and repaints every window, or explains in a dialog
// why it could not. Every row handles itself (MenuItemIF), so the menus' enabling pass enables
// it as it does any item with a command; the item itself is enabled while a row is.
// Main thread only.
#include "core/MenuItemIF.h"

#include <QAction>
#include <QPointer>

#include <QMenu>

class MITheme : public QAction, public MenuItemIF {
  Q_OBJECT
 public:
  // The submenu item, titled with the catalogue's "Theme", with an empty submenu.
  explicit MITheme(QObject* parent = nullptr);
  ~MITheme() override;

  // Empties the submenu and appends its rows for the themes listed now.
  void Update();
  QMenu* Submenu() const { return submenu_; }

  // A row's check mark: its tag equals the current theme's index. An item without a tag is
  // left alone.
  void Event_EnableMenu();
  // Applies the row's theme; a failure shows a dialog naming the row, success repaints.
  // Answers false (the choice is not consumed).
  bool Event_Action();

  // The enabling pass's and the dispatch's names for the two handlers.
  void EnableMenu() override { Event_EnableMenu(); }
  bool Action() override { return Event_Action(); }

 private:
  // A row of the submenu.
  MITheme(const QString& text, int64_t tag, QObject* parent);

  QPointer<QMenu> submenu_;
};
