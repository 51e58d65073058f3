/*
 * Gives the add item the tab background drawn by FolderViewerTabItem, using a style object shared
 * by all items of this class. The picture is replaced once, in the Open event, while the title is
 * dealt with at each icon paint.
 */
#include "browser/FolderViewerAddTabItem.h"

#include "browser/FolderViewerTabItem.h"

#include "themes/OrvelStyle.h"
#include "themes/OrvelStyleGraphics.h"

FolderViewerAddTabItem::FolderViewerAddTabItem(MivoTabBar* bar) : MivoTabAddTabItem(bar) {
  // Raised after the kit has given the item its plus picture.
  Events.Open = [this] {
    const std::shared_ptr<OrvelStyle> style = StyleGraphics().Style();
    // A null image stands for both a missing style and a missing picture, and leaves the present
    // icon alone.
    const QImage add = style ? style->PropImg(QStringLiteral("addImg")) : QImage();
    if (!add.isNull()) SetIcon(FolderViewerTabItem::TransparentThemePicture(add));
  };
}

OrvelStyleGraphics& FolderViewerAddTabItem::StyleGraphics() {
  static OrvelStyleGraphics sg(QStringLiteral("app.folderView.tab.inactive"));
  return sg;
}

void FolderViewerAddTabItem::PaintBackground(const AreaGraphics& g) {
  FolderViewerTabItem::PaintTabBackground(StyleGraphics(), g);
}

void FolderViewerAddTabItem::PaintIcon(QPainter* g, Coordinates::sRect area) {
  // Cleared at each paint, so a title set in between is dropped too; without an icon it is kept.
  if (!Icon().isNull()) Title.clear();
  MivoTabAddTabItem::PaintIcon(g, area);
}
