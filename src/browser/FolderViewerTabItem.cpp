/*
 * Paints a folder's tab from the theme and falls back to the base class where there is no folder
 * or no theme picture. The selection picks the style at every paint, so a tab changes its look
 * without being told. The style objects and the converted pictures are static and shared by all
 * tabs, and the static helpers let other tab items paint the same way.
 */
#include "browser/FolderViewerTabItem.h"

#include "core/Graphics.h"
#include "core/MPicMng.h"
#include "core/PicUtil.h"
#include "files/OrvelFile.h"
#include "themes/OrvelStyle.h"
#include "themes/OrvelStyleGraphics.h"

#include <QPainter>

#include <unordered_map>

namespace {

constexpr int kDragIconSide = 128;

}  // namespace

FolderViewerTabItem::FolderViewerTabItem(MivoTabBar* bar) : MivoTabItem(bar) {}

void FolderViewerTabItem::SetTargetOF(const std::shared_ptr<OrvelFile>& target) {
  if (target == _TargetOF) return;
  _TargetOF = target;
  if (!target) return;
  QImage icon = MPicMng::NewMPicture(kDragIconSide, kDragIconSide, 32, 1, 1);
  {
    // The block ends the Graphics before SetIcon takes the picture it draws on.
    Graphics g(&icon);
    target->PlotIcon(g, 0, 0, kDragIconSide, 0);
  }
  SetIcon(icon);
}

OrvelStyleGraphics& FolderViewerTabItem::StyleGraphics(const MivoTabItem& item) {
  static OrvelStyleGraphics active(QStringLiteral("app.folderView.tab.active"));
  static OrvelStyleGraphics inactive(QStringLiteral("app.folderView.tab.inactive"));
  return item.IsSelected ? active : inactive;
}

void FolderViewerTabItem::PaintTabBackground(OrvelStyleGraphics& sg, const AreaGraphics& g) {
  if (!g.Painter || g.Width < 1 || g.Height < 1) return;
  QPainter& p = *g.Painter;
  // The fill comes first, or it would cover the edges. The lines lie on the outermost pixels: in a
  // tab 100 wide, the side edges are at x = 0 and x = 99.
  sg.FillRect(p, 0, 0, g.Width, g.Height);
  // No bottom edge: the tab opens onto the separator band below it.
  sg.DrawLine(p, 0, 0, g.Width - 1, 0);
  sg.DrawLine(p, 0, 0, 0, g.Height - 1);
  sg.DrawLine(p, g.Width - 1, 0, g.Width - 1, g.Height - 1);
}

QImage FolderViewerTabItem::TransparentThemePicture(const QImage& picture) {
  if (picture.isNull()) return {};
  // The theme hands out the same picture (same cache key) until the theme changes; a few
  // entries cover the close box of both packages and the "+" picture.
  static std::unordered_map<qint64, QImage> converted;
  const auto found = converted.find(picture.cacheKey());
  if (found != converted.end()) return found->second;
  // Keeps old themes' pictures from piling up: a ninth distinct picture empties the cache before
  // it is added. Callers hold their own QImage, so clearing takes nothing from them.
  if (converted.size() >= 8) converted.clear();
  return converted.emplace(picture.cacheKey(), PicUtil::PicUtil_WhiteTransparent(picture)).first->second;
}

void FolderViewerTabItem::PaintBackground(const AreaGraphics& g) { PaintTabBackground(StyleGraphics(*this), g); }

void FolderViewerTabItem::PaintCloseBox(const AreaGraphics& g) {
  const std::shared_ptr<OrvelStyle> style = StyleGraphics(*this).Style();
  const QImage box = style ? style->PropImg(QStringLiteral("closeboxImg")) : QImage();
  if (box.isNull() || !g.Painter) {
    MivoTabItem::PaintCloseBox(g);
    return;
  }
  g.Painter->drawImage(0, 0, TransparentThemePicture(box));
}

void FolderViewerTabItem::PaintIcon(QPainter* g, Coordinates::sRect area) {
  if (!g) return;
  if (!_TargetOF) {
    MivoTabItem::PaintIcon(g, area);
    return;
  }
  // Saved and restored around the Graphics, which works on the caller's painter and could leave
  // its state changed.
  g->save();
  {
    Graphics graphics(*g);
    // Only the corner of the area is used; the size comes from IconSize.
    _TargetOF->PlotIcon(graphics, static_cast<int>(area.x), static_cast<int>(area.y), static_cast<int>(IconSize), 0);
  }
  g->restore();
}

void FolderViewerTabItem::PaintTitle(const AreaGraphics& g) {
  if (!g.Painter) return;
  StyleGraphics(*this).SetTextStyle(*g.Painter);
  // The folder's name is asked for at each paint, and Title shows only while there is no target.
  DrawTextLine(*g.Painter, _TargetOF ? _TargetOF->DisplayName() : Title, g.Width);
}
