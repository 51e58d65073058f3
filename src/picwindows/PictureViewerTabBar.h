#pragma once
// The tab bar of the picture viewer window: wide themed tabs of PictureViewerTabItem, one drag
// group for all picture viewer windows (a tab moves only between them) and no add-tab item: a
// picture viewer's tabs come only from opened pictures. Main thread.
#include "widgets/MivoTabBar.h"

#include <memory>

class OrvelStyleGraphics;

class PictureViewerTabBar : public MivoTabBar {
 public:
  explicit PictureViewerTabBar(QWidget* parent = nullptr);
  ~PictureViewerTabBar() override;

  ItemPtr NewTabItem() override;
  // Coloured from "app.pictureView.tab.bar" once, when the bar opens.
  std::shared_ptr<MivoTabSepBar> NewSepBar() override;
  // The bar's background style ("app.pictureView.tab"), made on first use.
  OrvelStyleGraphics& StyleGraphics();

 private:
  std::unique_ptr<OrvelStyleGraphics> SG;
};
