/*
 * Composes the band in an off-screen picture, fill first and lines over it, then copies it to its
 * place in the bar.
 */
#include "widgets/MivoTabSepBar.h"

#include "core/MPicMng.h"
#include "core/PenDrawing.h"
#include "widgets/MivoTabItem.h"

#include <QPainter>

void MivoTabSepBar::Paint(const AreaGraphics& g, Coordinates::sRect rect, const std::shared_ptr<MivoTabItem>& item) {
  if (!g.Painter || g.Width < 1 || g.Height < 1) return;
  LastImg = MPicMng::NewMPicture(rect.w, rect.h, 32, 1, 1);
  {
    // The inner block ends this painter before LastImg is drawn.
    QPainter pg(&LastImg);
    const int64_t w = LastImg.width();
    const int64_t h = LastImg.height();
    PenDrawing::FillRect(pg, 0, 0, w, h, BackgroundColor);
    if (TopLineWidth >= 1) {
      const PenDrawing::Pen pen{BarTopColor, TopLineWidth, TopLineWidth};
      if (!item) {
        PenDrawing::DrawLine(pg, 0, 0, w, 0, pen);
      } else {
        // The band's x is the bar's x: the gap stands where the tab is laid out.
        PenDrawing::DrawLine(pg, 0, 0, item->Left, 0, pen);
        // A tab at Left 120 with Width 120 leaves the line running from 0 to 120 and again from
        // 239, the columns of the tab's side borders.
        PenDrawing::DrawLine(pg, item->Left - 1 + item->Width, 0, w, 0, pen);
      }
    }
    if (BottomLineWidth >= 1)
      PenDrawing::DrawLine(pg, 0, h - 1, w, h - 1, {BarBottomColor, BottomLineWidth, BottomLineWidth});
  }
  g.Painter->drawImage(QPointF(static_cast<double>(rect.x), static_cast<double>(rect.y)), LastImg);
}
