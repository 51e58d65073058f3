/*
 * Steps down from the bottom of the model's last row to the viewport's end, passing on the strips
 * that touch the area.
 */
#include "widgets/ListRowsBelow.h"

#include <QAbstractItemView>

namespace ListRowsBelow {

void Paint(const QAbstractItemView& view, const QRect& area, int rowHeight,
           const std::function<void(int64_t row, const QRect& rect)>& paintRow) {
  const QAbstractItemModel* model = view.model();
  if (rowHeight < 1 || !model) return;
  const int64_t count = model->rowCount(view.rootIndex());
  const QWidget* viewport = view.viewport();
  int top = 0;
  // QRect's bottom() is the last pixel inside, hence the + 1.
  if (count > 0) top = view.visualRect(model->index(int(count - 1), 0, view.rootIndex())).bottom() + 1;
  int64_t row = count;
  // Rows scrolled above the viewport are skipped, not painted.
  if (top < 0) {
    // With top -50 and rowHeight 20, two rows are skipped and top becomes -10.
    const int above = (-top) / rowHeight;
    row += above;
    top += above * rowHeight;
  }
  for (; top < viewport->height(); top += rowHeight, ++row) {
    const QRect rect(0, top, viewport->width(), rowHeight);
    if (rect.intersects(area)) paintRow(row, rect);
  }
}

}  // namespace ListRowsBelow
