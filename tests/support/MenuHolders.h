#pragma once
// The check every window's menu tests share: no submenu of the shared bar is disabled while one
// of its items is enabled (its items would be out of reach and their shortcuts lost). Main thread.
#include "widgets/MenuModel.h"

#include <QAction>
#include <QMenu>
#include <QStringList>

namespace TestSupport {

// The names of the submenu items that are disabled although one of their own items is enabled.
inline QStringList DisabledHoldersOfEnabledItems() {
  QStringList failing;
  QList<QMenu*> menus;
  for (QMenu* menu : MenuModel::Shared().Menus()) menus << menu->findChildren<QMenu*>();
  for (QMenu* submenu : menus) {
    if (submenu->menuAction()->isEnabled()) continue;
    for (QAction* item : submenu->actions()) {
      if (!item->isSeparator() && item->isEnabled()) {
        failing << submenu->menuAction()->objectName() + QStringLiteral(" (") + item->objectName() + QLatin1Char(')');
        break;
      }
    }
  }
  return failing;
}

}  // namespace TestSupport
