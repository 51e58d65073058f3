/*
 * Fits the kit's tab bar to pictures with handlers installed in the constructor and overridden
 * factory methods. Opening hides the add-tab items, painting fills the background through the
 * style object that StyleGraphics keeps, and the factories supply the themed tabs and separator.
 */
#include "picwindows/PictureViewerTabBar.h"

#include "picwindows/PictureViewerTabItem.h"

#include "themes/OrvelStyle.h"
#include "themes/OrvelStyleGraphics.h"
#include "widgets/MivoTabAddTabItem.h"
#include "widgets/MivoTabSepBar.h"

PictureViewerTabBar::PictureViewerTabBar(QWidget* parent) : MivoTabBar(parent) {
  // Set before the bar opens, so that it registers under its group.
  TabGroup = QStringLiteral("PictureViewer");
  DefaultTabWidth = 220;
  Events.Open = [this] {
    // The items are hidden, not removed, so a walk over SysTabList still meets them.
    for (const ItemPtr& item : SysTabList) {
      if (std::dynamic_pointer_cast<MivoTabAddTabItem>(item))
        item->Visible = false;
    }
  };
  Events.PaintBackground = [this](const AreaGraphics& g) {
    if (g.Painter)
      StyleGraphics().FillRect(*g.Painter, 0, 0, g.Width, g.Height);
    return true;
  };
}

// Defined here because the header only forward-declares OrvelStyleGraphics, and the unique_ptr
// needs the complete type to delete it.
PictureViewerTabBar::~PictureViewerTabBar() = default;

MivoTabBar::ItemPtr PictureViewerTabBar::NewTabItem() { return MivoTabItem::Create<PictureViewerTabItem>(this); }

std::shared_ptr<MivoTabSepBar> PictureViewerTabBar::NewSepBar() {
  // The base builds the separator; only its colours and top line width are replaced here.
  std::shared_ptr<MivoTabSepBar> sep = MivoTabBar::NewSepBar();
  const std::shared_ptr<OrvelStyle> style = OrvelStyle::StyleForPackage(QStringLiteral("app.pictureView.tab.bar"));
  const QColor fill = style->PropColor(QStringLiteral("fillColor"));
  const QColor line = style->PropColor(QStringLiteral("lineColor"));
  const int64_t width = style->PropInteger(QStringLiteral("lineWidth"));
  sep->BackgroundColor = fill;
  sep->BarTopColor = line;
  sep->BarBottomColor = line;
  sep->TopLineWidth = width;
  return sep;
}

OrvelStyleGraphics& PictureViewerTabBar::StyleGraphics() {
  if (!SG)
    SG = std::make_unique<OrvelStyleGraphics>(QStringLiteral("app.pictureView.tab"));
  return *SG;
}
