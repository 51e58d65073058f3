#include "themes/MITheme.h"

#include "core/ModMessage.h"
#include "messages/MC.h"
#include "themes/OrvelThemeMng.h"
#include "themes/ThemeAppHooks.h"

#include <QMenu>

MITheme::MITheme(QObject* parent) : QAction(MC::Theme(), parent) {
  // A menu takes only a widget parent; the item deletes it (and its rows) itself.
  submenu_ = new QMenu();
  setMenu(submenu_.data());
  connect(submenu_, &QMenu::aboutToShow, this, [this] {
    for (QAction* row : submenu_->actions()) {
      if (auto* item = qobject_cast<MITheme*>(row)) item->Event_EnableMenu();
    }
  });
}

MITheme::MITheme(const QString& text, int64_t tag, QObject* parent) : QAction(text, parent) {
  setData(QVariant::fromValue<qlonglong>(tag));
  setCheckable(true);
  // An exception while applying is not caught here: the application's guard reports it.
  connect(this, &QAction::triggered, this, [this] { Event_Action(); });
}

void MITheme::Update() {
  if (!submenu_) return;
  submenu_->clear();  // deletes the rows, which the menu owns
  submenu_->addAction(new MITheme(MC::Default(), OrvelThemeMng::GetThemeIndexForName(QStringLiteral("default")), submenu_));
  submenu_->addSeparator();
  for (int64_t i = 0; i < OrvelThemeMng::GetThemeCount(); ++i) {
    const QString name = OrvelThemeMng::GetThemeNameAtIndex(i);
    if (name.compare(QStringLiteral("default"), Qt::CaseInsensitive) == 0) continue;
    submenu_->addAction(new MITheme(name, i, submenu_));
  }
}

void MITheme::Event_EnableMenu() {
  if (!data().isValid()) return;
  setChecked(data().toLongLong() == OrvelThemeMng::GetCrThemeIndex());
}

MITheme::~MITheme() { delete submenu_.data(); }

bool MITheme::Event_Action() {
  // The submenu item itself has no tag: nothing to apply, and nothing failed.
  const int64_t code = data().isValid() ? OrvelThemeMng::SetTheme(data().toLongLong()) : OrvelThemeMng::kApplied;
  QString text;
  if (code == OrvelThemeMng::kNotFound) text = MC::FillMsg(MC::Msg_Theme_NotFound(), this->text());
  if (code == OrvelThemeMng::kInvalid) text = MC::FillMsg(MC::Msg_Theme_Invalid(), this->text());
  if (!text.isEmpty()) ModMessage::Msg_ShowMessage(MC::Msg_Theme_FailToApply(), text, MC::OK(), QString(), 1);
  if (code == OrvelThemeMng::kApplied) App::RefreshAll();
  return false;
}
