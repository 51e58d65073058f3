/*
 * Passes repaint requests to the WindowsRefreshService in use and keeps the registered theme item
 * in one static slot.
 */
#include "themes/ThemeAppHooks.h"

#include "core/LogMng.h"
#include "themes/MITheme.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

void WindowsRefreshService::RefreshAll() {
  LogMng::AddToLog(QStringLiteral("OrvelApp"), QStringLiteral("アプリケーションを強制的に再描画します"));
  for (QWidget* widget : QApplication::topLevelWidgets()) widget->update();
}

namespace App {

namespace {

// The QPointer turns null when the item is destroyed, so ViewTheme then gives null.
QPointer<MITheme>& ViewThemeItem() {
  static QPointer<MITheme> item;
  return item;
}

}  // namespace

void RefreshAll() { WindowsRefreshService::Get()->RefreshAll(); }

MITheme* ViewTheme() { return ViewThemeItem(); }

void SetViewTheme(MITheme* item) { ViewThemeItem() = item; }

}  // namespace App
