#pragma once
// Where a tab strip puts its tabs and the items after them (the add-tab item), as a plain
// function of the bar's width, the tab width, the tabs and the selection.
//
// Tabs stand side by side from x = 1 with a one-pixel gap. The selected tab keeps a full slot;
// the others share what is left and overlap when space runs short (in a very narrow bar the
// later ones may stand left of earlier ones). A tab is cut where the items after the tabs
// begin, and a tab with no room left gets width 0, never a negative one.
#include <cstdint>
#include <vector>

namespace TabStripLayout {

struct Slot {
  int64_t left = 0;
  int64_t width = 0;
  bool operator==(const Slot&) const = default;
};

struct Layout {
  std::vector<Slot> tabs;
  std::vector<int64_t> itemLefts;  // of the items after the tabs, in their order
};

// barWidth: the bar's width; tabWidth: a full tab's width; selected: the selected tab's index
// (one that names no tab selects none); itemWidths: the widths of the items after the tabs,
// hidden ones included.
Layout Compute(int64_t barWidth, int64_t tabWidth, int64_t tabCount, int64_t selected,
               const std::vector<int64_t>& itemWidths);

}  // namespace TabStripLayout
