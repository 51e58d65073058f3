/*
 * Turns the row's settings into button positions, draws the buttons and finds the one under a
 * point. DrawButtons arranges first, so ButtonAt answers from the places of the last draw.
 */
#include "picview/MivoImgViewButtonLine.h"

#include "picview/MivoImgView.h"
#include "picview/MivoImgViewButton.h"

void MivoImgViewButtonLine::Arrange(const MivoImgView* view) {
  if (!view) return;
  const bool right = Align == 1;
  const size_t count = Buttons.size();
  int64_t x = 8;
  for (size_t i = 0; i < count; ++i) {
    const std::shared_ptr<MivoImgViewButton>& b = Buttons[right ? count - 1 - i : i];
    if (!b || !b->Visible) continue;
    // Right-aligned in a view 400 wide, a last button of 60 lands at 332, and one of 80 before it
    // at 400 - 76 - 80 = 244.
    b->Left = right ? view->width() - x - b->Width() : x;
    x += b->Width() + 8;
    b->Top = Position == 1 ? view->height() - b->Height() - 16 : 16;
  }
}

void MivoImgViewButtonLine::DrawButtons(const MivoImgView* view, QPainter* g) {
  if (!view) return;
  Arrange(view);
  for (const std::shared_ptr<MivoImgViewButton>& b : Buttons)
    if (b) b->DrawButton(view, g);
}

std::shared_ptr<MivoImgViewButton> MivoImgViewButtonLine::ButtonAt(int64_t x, int64_t y) const {
  for (const std::shared_ptr<MivoImgViewButton>& b : Buttons)
    if (b && b->Visible && b->IsIn(x, y)) return b;
  return nullptr;
}
