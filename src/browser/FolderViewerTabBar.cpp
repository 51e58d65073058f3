/*
 * Supplies the themed parts that the base tab bar asks for: the background fill through an event
 * handler, and the tabs, the add tab and the separator band through overridden factory methods.
 */
#include "browser/FolderViewerTabBar.h"

#include "browser/FolderViewerAddTabItem.h"
#include "browser/FolderViewerTabItem.h"

#include "themes/OrvelStyle.h"
#include "themes/OrvelStyleGraphics.h"
#include "widgets/MivoTabSepBar.h"

FolderViewerTabBar::FolderViewerTabBar(QWidget* parent) : MivoTabBar(parent) {
  Events.PaintBackground = [this](const AreaGraphics& g) {
    if (!g.Painter) return false;
    StyleGraphics().FillRect(*g.Painter, 0, 0, g.Width, g.Height);
    return true;
  };
}

// Defined here, where OrvelStyleGraphics is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
FolderViewerTabBar::~FolderViewerTabBar() = default;

OrvelStyleGraphics& FolderViewerTabBar::StyleGraphics() {
  if (!SG) SG = std::make_unique<OrvelStyleGraphics>(QStringLiteral("app.folderView.tab"));
  return *SG;
}

MivoTabBar::ItemPtr FolderViewerTabBar::NewTabItem() { return MivoTabItem::Create<FolderViewerTabItem>(this); }

MivoTabBar::ItemPtr FolderViewerTabBar::NewAddTabItem() { return MivoTabItem::Create<FolderViewerAddTabItem>(this); }

// The colours are copied into the band, so it holds no link to the style afterwards. Both edges
// take the one lineColor.
std::shared_ptr<MivoTabSepBar> FolderViewerTabBar::NewSepBar() {
  auto sep = std::make_shared<MivoTabSepBar>();
  const std::shared_ptr<OrvelStyle> style = OrvelStyle::StyleForPackage(QStringLiteral("app.folderView.tab.bar"));
  sep->BackgroundColor = style->PropColor(QStringLiteral("fillColor"));
  sep->BarTopColor = style->PropColor(QStringLiteral("lineColor"));
  sep->BarBottomColor = sep->BarTopColor;
  sep->TopLineWidth = style->PropInteger(QStringLiteral("lineWidth"));
  return sep;
}
