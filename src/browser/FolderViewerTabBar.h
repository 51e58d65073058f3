#pragma once
// The tab bar of a folder window: the kit's tab bar making themed items (FolderViewerTabItem,
// FolderViewerAddTabItem), filling its background from "app.folderView.tab" and drawing its
// separator band in the colours of "app.folderView.tab.bar", read once when the bar opens.
// Main thread only.
#include "widgets/MivoTabBar.h"

#include <memory>

class OrvelStyleGraphics;

class FolderViewerTabBar : public MivoTabBar {
  Q_OBJECT

 public:
  explicit FolderViewerTabBar(QWidget* parent = nullptr);
  ~FolderViewerTabBar() override;

  // The bar's own style object for "app.folderView.tab", made on first use.
  OrvelStyleGraphics& StyleGraphics();

  ItemPtr NewTabItem() override;
  ItemPtr NewAddTabItem() override;
  std::shared_ptr<MivoTabSepBar> NewSepBar() override;

 private:
  std::unique_ptr<OrvelStyleGraphics> SG;
};
