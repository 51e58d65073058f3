#pragma once
// A menu item that hides itself in every enabling pass, so that it shows only while the front
// window's part of the pass shows it (File > Close All: a picture viewer window shows it and
// gives it its caption). When DefaultText is not empty the pass first puts that caption back;
// an empty DefaultText leaves the caption a window last gave it.
//
// A chosen item has no command of its own: its name goes to the menus' dispatch. Owned by its
// Qt parent. Main thread only.
#include "core/MenuItemIF.h"

#include <QAction>
#include <QString>

class MIAutoHidden : public QAction, public MenuItemIF {
  Q_OBJECT

 public:
  // DefaultText is the caption given here.
  explicit MIAutoHidden(const QString& text = QString(), QObject* parent = nullptr);

  QString DefaultText;

  // Restores a non-empty DefaultText, then hides the item.
  void EnableMenu() override;
  // False: the handler of the item's name runs.
  bool Action() override;
};
