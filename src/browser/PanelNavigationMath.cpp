#include "browser/PanelNavigationMath.h"

#include "core/Math.h"

#include <algorithm>
#include <cmath>

namespace PanelNavigationMath {

int64_t WheelFirstIndex(int64_t xCount, int64_t yCount, int64_t count, int64_t firstIndex, int64_t deltaY,
                        bool singleView) {
  const int64_t x = std::max<int64_t>(xCount, 1);
  const double rows = std::ceil(static_cast<double>(count + 1) / static_cast<double>(x));
  const auto maxRow = static_cast<int64_t>(rows - static_cast<double>(yCount));  // truncated toward zero
  // Counting N + 1 items lets single view reach index N, one past the last picture, where
  // the panel would show nothing.
  const int64_t last = singleView ? count - 1 : x * maxRow;
  return Math::Between(x * deltaY + firstIndex, 0, last);
}

int64_t ItemFirstIndex(int64_t xCount, int64_t yCount, int64_t count, int64_t position) {
  const int64_t x = std::max<int64_t>(xCount, 1);
  const auto row = static_cast<int64_t>(std::ceil(static_cast<double>(position) / static_cast<double>(x))) - 1;
  const auto last = static_cast<int64_t>(std::floor(static_cast<double>(count) / static_cast<double>(x))) + 1 - yCount;
  return x * std::max<int64_t>(std::min(row, last), 0);
}

}  // namespace PanelNavigationMath
