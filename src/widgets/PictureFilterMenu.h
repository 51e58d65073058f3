#pragma once
// An element of the menu bar's custom filter array ("MPicFilterItem"). This base is the entry
// without a filter, such as the template the menu bar is built with: it hides itself and is
// disabled in every enabling pass, so it shows only where a later step of the pass shows it.
// Picture editing derives the entry that carries a filter file, and installs the maker of the
// template so that the menu bar builds its own class.
//
// A chosen entry has no command of its own: its name and index go to the menus' dispatch
// (front window, then application). Owned by its Qt parent. Main thread only.
#include "core/MenuItemIF.h"

#include <QAction>

#include <functional>

class PictureFilterMenu : public QAction, public MenuItemIF {
  Q_OBJECT

 public:
  explicit PictureFilterMenu(QObject* parent = nullptr);

  // Hidden and disabled.
  void EnableMenu() override;
  // False: the handler of the item's name runs.
  bool Action() override;

  // Makes the menu bar's template; the default makes a plain PictureFilterMenu. nullptr
  // restores the default.
  using Maker = std::function<PictureFilterMenu*(QObject* parent)>;
  static void SetMaker(Maker maker);
  static PictureFilterMenu* Make(QObject* parent);
};
