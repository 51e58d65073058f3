#pragma once
// A row of MivoImgViewButtons painted over a picture view, along its top or bottom edge and
// aligned to its left or right edge. The owner fills the fields, draws the row from its own
// paint handling (DrawButtons lays it out anew each time, from the buttons' Visible flags and
// the view's size) and asks ButtonAt which button a point hits. Main thread only.
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class MivoImgView;
class MivoImgViewButton;
class QPainter;

class MivoImgViewButtonLine {
 public:
  // 1: the row's bottom 16 points above the view's bottom edge; else its top 16 points below
  // the top edge.
  int64_t Position = 0;
  // In row order; null entries are skipped.
  std::vector<std::shared_ptr<MivoImgViewButton>> Buttons;
  // 1: right-aligned, the last button rightmost; else left-aligned, the first leftmost.
  int64_t Align = 0;

  // Lays the visible buttons out for the view and draws them; nothing for a null view.
  void DrawButtons(const MivoImgView* view, QPainter* g);
  // The first visible button, in row order, whose rectangle holds the point (edges included);
  // null for none.
  std::shared_ptr<MivoImgViewButton> ButtonAt(int64_t x, int64_t y) const;

 private:
  // Buttons 8 points apart, the first 8 points from the aligned edge; hidden buttons take no
  // room and keep their last place. Nothing wraps: a long row runs past the far edge.
  void Arrange(const MivoImgView* view);
};
