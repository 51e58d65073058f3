#pragma once
// The tab bar of the picture viewer window: wide tabs of PictureViewerTabItem, one drag group
// for all picture viewer windows (a tab moves only between them) and no add-tab item: a
// picture viewer's tabs come only from opened pictures.
#include "widgets/MivoTabBar.h"

class PictureViewerTabBar : public MivoTabBar {
 public:
  explicit PictureViewerTabBar(QWidget* parent = nullptr);

  ItemPtr NewTabItem() override;
};
