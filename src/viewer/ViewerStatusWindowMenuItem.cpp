/*
 * Turns one tab's state into a menu entry and, when triggered, passes that state to the activation
 * call that fits its class.
 */
#include "viewer/ViewerStatusWindowMenuItem.h"

#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerServices.h"
#include "viewer/ViewerStatus.h"

#include <QMenu>

ViewerStatusWindowMenuItem::ViewerStatusWindowMenuItem(const std::shared_ptr<ItemStatus>& status, QObject* parent)
    : QAction(parent), StRef(status) {
  if (status)
    setText(status->GetDisplayName());
  setVisible(status != nullptr);
  // Must follow setVisible, since EnableMenu reads isVisible().
  EnableMenu();
  // The state can expire while the menu is closed, so it is checked again before each showing.
  if (auto* menu = qobject_cast<QMenu*>(parent))
    connect(menu, &QMenu::aboutToShow, this, &ViewerStatusWindowMenuItem::EnableMenu);
  connect(this, &QAction::triggered, this, [this] { Action(); });
}

void ViewerStatusWindowMenuItem::EnableMenu() { setEnabled(isVisible() && !StRef.expired()); }

bool ViewerStatusWindowMenuItem::Action() {
  // Holds the state alive until the activation returns.
  const std::shared_ptr<ItemStatus> status = StRef.lock();
  if (!status) return true;
  if (std::dynamic_pointer_cast<ViewerStatus>(status))
    FolderViewerMng::ActivateViewerForStatus(status);
  else if (status->FullTypeName() == QLatin1String("PictureViewerStatus"))
    PictureWindowsService::Get()->ActivatePictureViewerForStatus(status);
  return false;
}
