#include "themes/ThemeAppHooks.h"

#include "core/LogMng.h"
#include "themes/MITheme.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace App {

namespace {

void DefaultRefreshAll() {
  LogMng::AddToLog(QStringLiteral("OrvelApp"), QStringLiteral("アプリケーションを強制的に再描画します"));
  for (QWidget* widget : QApplication::topLevelWidgets()) widget->update();
}

std::function<void()>& Refresh() {
  static std::function<void()> refresh;
  return refresh;
}

QPointer<MITheme>& ViewThemeItem() {
  static QPointer<MITheme> item;
  return item;
}

}  // namespace

void RefreshAll() {
  if (Refresh()) {
    Refresh()();
  } else {
    DefaultRefreshAll();
  }
}

void SetRefreshAll(std::function<void()> refresh) { Refresh() = std::move(refresh); }

MITheme* ViewTheme() { return ViewThemeItem(); }

void SetViewTheme(MITheme* item) { ViewThemeItem() = item; }

}  // namespace App
