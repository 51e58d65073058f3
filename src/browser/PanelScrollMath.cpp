#include "browser/PanelScrollMath.h"

#include <algorithm>

PanelScrollMath::PanelScrollMath(int64_t xCount, int64_t yCount, int64_t count, int64_t firstIndex) {
  // A panel too small to hold a cell reports no columns; it scrolls like one column rather
  // than dividing by zero.
  const int64_t x = std::max<int64_t>(xCount, 1);
  const int64_t y = std::max<int64_t>(yCount, 0);
  first_ = firstIndex < 0 ? 1 : x * (firstIndex / x) + 1;
  row_ = firstIndex / x;  // C++ division truncates toward zero
  page_ = std::max<int64_t>(1, y - 1);
  if (x == 1 && y == 1) {
    // An empty folder keeps the range at 0 rather than -1.
    last_ = std::max<int64_t>(count - 1, 0);
  } else {
    last_ = static_cast<int64_t>(std::max(static_cast<double>(count) / static_cast<double>(x) - static_cast<double>(y) + 1.0, 0.0));
  }
}
