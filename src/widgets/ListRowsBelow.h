#pragma once
// The rows a list box has room for below its last row. A list box paints a row's background for
// every row it has room for, those past its last row too, so that a list that fills its rows with
// colours of its own (a theme's) shows them down to its bottom edge rather than the system's
// list colour under its last row. Main thread only, inside the view's paint event.
#include <QRect>

#include <cstdint>
#include <functional>

class QAbstractItemView;

namespace ListRowsBelow {

// Calls paintRow for each row the view's viewport has room for below its last row (all of them
// for an empty list) that reaches into area (the part of the viewport being painted), top first,
// each rowHeight high and as wide as the viewport, in viewport coordinates; the row numbers go on
// from the row count. Nothing for a rowHeight below 1.
void Paint(const QAbstractItemView& view, const QRect& area, int rowHeight,
           const std::function<void(int64_t row, const QRect& rect)>& paintRow);

}  // namespace ListRowsBelow
