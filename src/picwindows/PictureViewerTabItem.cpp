/*
 * Paints one tab of the bar through handlers that the constructor installs for background, title,
 * info text and close box. Each handler asks StyleGraphics for the style of the tab's current
 * state, and returns false when it has nothing to draw or no painter to draw with.
 */
#include "picwindows/PictureViewerTabItem.h"

#include "themes/OrvelStyle.h"
#include "themes/OrvelStyleGraphics.h"
#include "widgets/AreaGraphics.h"

#include <QPainter>

PictureViewerTabItem::PictureViewerTabItem(MivoTabBar* bar) : MivoTabItem(bar) {
  Events.PaintBackground = [this](const AreaGraphics& g) {
    if (!g.Painter)
      return false;
    OrvelStyleGraphics& sg = StyleGraphics(*this);
    // Two points below the item: only the top corners show rounded, the tab opens downwards.
    sg.FillRoundRect(*g.Painter, 0, 0, g.Width, g.Height + 2, 2, 2);
    // The outline takes the fill's rectangle: for a height of 30 both reach 32, which puts the
    // bottom edge below the item.
    sg.DrawRoundRect(*g.Painter, 0, 0, g.Width, g.Height + 2, 2, 2);
    return true;
  };
  Events.PaintTitle = [this](const AreaGraphics& g) { return PaintText(g, Title); };
  // An empty info text returns false before PaintText is called.
  Events.PaintInfo = [this](const AreaGraphics& g) { return !InfoText.isEmpty() && PaintText(g, InfoText); };
  Events.PaintCloseBox = [this](const AreaGraphics& g) {
    const std::shared_ptr<OrvelStyle> style = StyleGraphics(*this).Style();
    // A missing style gives a null image, which the check below treats like a missing picture.
    const QImage box = style ? style->PropImg(QStringLiteral("closeboxImg")) : QImage();
    if (box.isNull() || !g.Painter)
      return false;
    g.Painter->drawImage(0, 0, box);
    return true;
  };
}

Coordinates::sRect PictureViewerTabItem::AreaIcon() const {
  Coordinates::sRect area = MivoTabItem::AreaIcon();
  area.y += 1;
  return area;
}

OrvelStyleGraphics& PictureViewerTabItem::StyleGraphics(const MivoTabItem& item) {
  // Made on first use and kept for the run; they read the theme at each paint.
  static OrvelStyleGraphics active(QStringLiteral("app.pictureView.tab.active"));
  // Function statics, so the returned reference stays valid after the tab is gone.
  static OrvelStyleGraphics inactive(QStringLiteral("app.pictureView.tab.inactive"));
  return item.IsSelected ? active : inactive;
}

bool PictureViewerTabItem::PaintText(const AreaGraphics& g, const QString& text) const {
  if (!g.Painter)
    return false;
  OrvelStyleGraphics& sg = StyleGraphics(*this);
  sg.SetTextStyle(*g.Painter);
  DrawTextLine(*g.Painter, text, g.Width);
  return true;
}
