/*
 * Draws its own plus icon and turns a press into a new tab at the end of the bar. HandleOpen fixes
 * the width and icon size from which AreaIcon works out the icon's place.
 */
#include "widgets/MivoTabAddTabItem.h"

#include "core/MPicMng.h"
#include "core/PenDrawing.h"
#include "widgets/MivoTabBar.h"

#include <QPainter>

MivoTabAddTabItem::MivoTabAddTabItem(MivoTabBar* bar) : MivoTabItem(bar) {}

void MivoTabAddTabItem::HandleOpen() {
  // The plus is drawn once, in the border colour of this moment, on a clear picture.
  QImage plus = MPicMng::NewMPicture(16, 16, 32, 1, 1, /*transparent=*/true);
  {
    QPainter g(&plus);
    const PenDrawing::Pen pen{BorderColor, 2, 2};
    PenDrawing::DrawLine(g, 5, 8, 11, 8, pen);
    PenDrawing::DrawLine(g, 8, 5, 8, 11, pen);
  }
  Title = QString();
  SetIcon(plus);
  IconSize = 16;
  HasCloseBox = false;
  Width = 20;
  MivoTabItem::HandleOpen();
}

Coordinates::sRect MivoTabAddTabItem::AreaIcon() const {
  // Width 20 and IconSize 16 give a left edge of (20 - 16) / 2 - 1 = 1.
  return {(Width - IconSize) / 2 - 1, (Height - IconSize) / 2 - 1, IconSize, IconSize};
}

bool MivoTabAddTabItem::MouseDown(int64_t x, int64_t y) {
  MivoTabBar* bar = Parent();
  if (bar && AreaAt(x, y) >= InItem) bar->InsertNewTab(true, -1);
  // The bar takes false as a possible click, but on release finds no such item in TabList and
  // selects nothing.
  return false;
}
