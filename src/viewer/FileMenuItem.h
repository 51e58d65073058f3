#pragma once
// A menu entry on one file item (the favourites, path and recent-folder menus). It shows the
// item's display name and is hidden when the item was missing when it was made. Choosing it
// opens the item: a folder or pickup in the front folder browser window when there is one (its
// current tab, or a new window when Alt is held), anything else (and a folder without a browser
// window) by its kind through OrvelViewersMng::OpenFolderItem.
//
// Owned by its Qt parent; when that is a menu, the entry sets its enabled state each time the
// menu is about to show. Main thread only.
#include "core/MenuItemIF.h"

#include <QAction>

#include <filesystem>

class FileMenuItem : public QAction, public MenuItemIF {
 public:
  explicit FileMenuItem(const std::filesystem::path& item, QObject* parent = nullptr);

  // The item; nil when it was missing at construction.
  const std::filesystem::path& Item() const { return item_; }

  // Enabled exactly when the entry holds an item.
  void EnableMenu() override;
  // Opens the item as above; always true.
  bool Action() override;

 private:
  std::filesystem::path item_;
};
