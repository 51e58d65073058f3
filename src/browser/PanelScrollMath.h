#pragma once
// Where the main panel starts and how its scroll bar stands, worked out from the panel's page
// (X cells per row, Y rows in view), the folder's item count N and the entry's 0-based first
// index I. A plain value: the status pass writes it into the panel and the scroll bar.
#include <cstdint>

class PanelScrollMath {
 public:
  PanelScrollMath(int64_t xCount, int64_t yCount, int64_t count, int64_t firstIndex);

  // 1-based number of the first item of the row that holds item I (1 for a negative I).
  int64_t FirstNum() const { return first_; }
  // The scroll position in rows: I / X truncated toward zero.
  int64_t Row() const { return row_; }
  // The scroll bar's page step: one row less than the rows in view, at least 1.
  int64_t PageStep() const { return page_; }
  // The scroll maximum: the last first row (N / X - Y + 1, never below 0); item by item (N - 1)
  // when the page holds one cell.
  int64_t Maximum() const { return last_; }

 private:
  int64_t first_ = 1;
  int64_t row_ = 0;
  int64_t page_ = 1;
  int64_t last_ = 0;
};
