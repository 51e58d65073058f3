/*
 * Routes the action's triggered signal and direct Action() calls into one quit request.
 */
#include "app/QuitMenuItem.h"

#include "app/App.h"

QuitMenuItem::QuitMenuItem(QObject* parent) : QAction(parent) {
  setMenuRole(QAction::QuitRole);
  connect(this, &QAction::triggered, this, [this] { Action(); });
}

void QuitMenuItem::EnableMenu() { setEnabled(true); }

bool QuitMenuItem::Action() {
  // True is returned whatever becomes of the request.
  App::RequestQuit();
  return true;
}
