#pragma once
// The "+" item of a folder window's tab bar: painted like a tab that is not selected
// ("app.folderView.tab.inactive"), showing the theme's "addImg" (its white left out) instead of
// the kit's plus when the theme has one, read once when the item is made. Never shows a title.
// Main thread only.
#include "widgets/MivoTabAddTabItem.h"

class OrvelStyleGraphics;

class FolderViewerAddTabItem : public MivoTabAddTabItem {
 public:
  explicit FolderViewerAddTabItem(MivoTabBar* bar);

  // Its own style object for the inactive package, made on first use and kept for the run.
  static OrvelStyleGraphics& StyleGraphics();

 protected:
  void PaintBackground(const AreaGraphics& g) override;
  void PaintIcon(QPainter* g, Coordinates::sRect area) override;
};
