#pragma once
// The thin band along the bottom edge of a tab bar: a fill with a line along its top that is
// interrupted under the selected tab, so that the selected tab looks joined to the content
// below, and an optional line along its bottom. A plain drawing object that the bar makes once
// (MivoTabBar::NewSepBar) and asks to paint on every paint. Main thread only.
#include "core/Coordinates.h"
#include "widgets/AreaGraphics.h"

#include <QColor>
#include <QImage>

#include <cstdint>
#include <memory>

class MivoTabItem;

class MivoTabSepBar {
 public:
  virtual ~MivoTabSepBar() = default;

  // Draws the band into rect (in g's coordinates) through a fresh picture of rect's size. The
  // gap under item follows its layout position Left, not where it is painted now. Nothing
  // without a painter or when g is below 1 x 1; a picture that cannot be made throws
  // ErrMng::OrvelException.
  virtual void Paint(const AreaGraphics& g, Coordinates::sRect rect, const std::shared_ptr<MivoTabItem>& item);

  QColor BarTopColor = QColor(0xAA, 0xAA, 0xAA);
  QColor BackgroundColor = QColor(0xFF, 0xFF, 0xFF);
  // Pen size of the top line; below 1 there is none.
  int64_t TopLineWidth = 1;
  // Pen size of the bottom line; below 1 there is none.
  int64_t BottomLineWidth = 0;
  QColor BarBottomColor = QColor(0xF0, 0xF0, 0xF0);

 protected:
  // The picture drawn at the last paint.
  QImage LastImg;
};
