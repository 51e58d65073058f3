#include "picwindows/PictureViewerTabBar.h"

#include "picwindows/PictureViewerTabItem.h"

#include "widgets/MivoTabAddTabItem.h"

PictureViewerTabBar::PictureViewerTabBar(QWidget* parent) : MivoTabBar(parent) {
  // Set before the bar opens, so that it registers under its group.
  TabGroup = QStringLiteral("PictureViewer");
  DefaultTabWidth = 220;
  Events.Open = [this] {
    for (const ItemPtr& item : SysTabList) {
      if (std::dynamic_pointer_cast<MivoTabAddTabItem>(item))
        item->Visible = false;
    }
  };
}

MivoTabBar::ItemPtr PictureViewerTabBar::NewTabItem() { return MivoTabItem::Create<PictureViewerTabItem>(this); }
