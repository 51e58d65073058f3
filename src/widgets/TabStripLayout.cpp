#include "widgets/TabStripLayout.h"

#include <algorithm>

namespace TabStripLayout {

Layout Compute(int64_t barWidth, int64_t tabWidth, int64_t tabCount, int64_t selected,
               const std::vector<int64_t>& itemWidths) {
  int64_t itemsWidth = 0;
  for (int64_t w : itemWidths) itemsWidth += w + 1;
  const int64_t tabsEnd = barWidth - itemsWidth;  // where the items after the tabs begin, less their gap
  const int64_t n = std::max<int64_t>(tabCount, 0);
  int64_t step = tabWidth;
  if (n >= 2)
    step = static_cast<int64_t>(static_cast<double>(barWidth + 1 - n - tabWidth - itemsWidth) / static_cast<double>(n - 1));
  // No lower bound: in a very narrow bar the unselected tabs may stand on one another.
  const int64_t inactive = std::min(tabWidth, step);

  Layout layout;
  layout.tabs.reserve(size_t(n));
  int64_t x = 1;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t width = std::max<int64_t>(0, std::min(tabWidth, tabsEnd - x));
    layout.tabs.push_back({x, width});
    x += (i == selected ? tabWidth : inactive) + 1;
  }
  layout.itemLefts.reserve(itemWidths.size());
  for (int64_t w : itemWidths) {
    layout.itemLefts.push_back(x);
    x += w + 1;
  }
  return layout;
}

}  // namespace TabStripLayout
