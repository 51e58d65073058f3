#pragma once
// A menu entry on one file item (the favourites, path and recent-folder menus, and the menu
// bar's "MPlaceDir" template). Its Tag (MenuModel::Tag) holds the item's path, as bytes; it
// shows the item's display name, and is hidden, captionless and tagless when the item was
// missing when it was made. It is enabled exactly when it holds an item; whether the item
// still exists is not asked again. Choosing it opens the item: a folder or pickup in the front
// folder browser window when there is one (its current tab, or a new window when Alt is held),
// anything else (and a folder without a browser window) by its kind through
// OrvelViewersMng::OpenFolderItem. No menu handler runs for it.
//
// Owned by its Qt parent; when that is a menu, the entry sets its enabled state each time the
// menu is about to show. Main thread only.
#include "core/MenuItemIF.h"

#include <QAction>

#include <filesystem>

class FileMenuItem : public QAction, public MenuItemIF {
 public:
  // An entry without an item: empty caption, no tag, visible.
  explicit FileMenuItem(QObject* parent = nullptr);
  // An entry on item, as above.
  explicit FileMenuItem(const std::filesystem::path& item, QObject* parent = nullptr);

  // The item from the Tag; empty when the entry holds none.
  std::filesystem::path Item() const;

  // Enabled exactly when the entry holds an item.
  void EnableMenu() override;
  // Opens the item as above; always true.
  bool Action() override;
};
