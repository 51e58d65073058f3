#pragma once
// An entry of the Window menu bound to one tab's current state: a folder browser tab's
// ViewerStatus or a picture viewer tab's state. It holds the state weakly, so a closed tab's
// state goes away; the entry is then disabled and does nothing. Choosing it brings the window
// holding the state to front with that tab selected.
//
// Owned by its Qt parent (the Window menu, until its next rebuild). Main thread only.
#include "core/MenuItemIF.h"

#include <QAction>

#include <memory>

class ItemStatus;

class ViewerStatusWindowMenuItem : public QAction, public MenuItemIF {
 public:
  // Captioned with the state's display name; a null state makes the entry invisible.
  explicit ViewerStatusWindowMenuItem(const std::shared_ptr<ItemStatus>& status, QObject* parent = nullptr);

  // Enabled exactly when the entry is visible and its state still exists.
  void EnableMenu() override;
  // Activates the window holding the state. True (nothing done) once the state is gone; false
  // otherwise, whatever the activation gave.
  bool Action() override;

  std::weak_ptr<ItemStatus> StRef;
};
