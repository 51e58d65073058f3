#include "widgets/TabStripLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using TabStripLayout::Slot;

struct StripCase {
  const char* what;
  int64_t barWidth;
  int64_t tabCount;
  int64_t selected;
  std::vector<Slot> tabs;
  std::vector<int64_t> itemLefts;
};

// Tabs 120 wide and one add-tab item 20 wide after them, as the browser's bar has.
TEST(TabStripLayout, TabsShareTheBarAndAreCutWhereTheItemsBegin) {
  const std::vector<StripCase> cases = {
      {"no tab", 605, 0, 0, {}, {1}},
      {"one tab", 605, 1, 0, {{1, 120}}, {122}},
      {"three tabs with room", 605, 3, 1, {{1, 120}, {122, 120}, {243, 120}}, {364}},
      // step = (605 + 1 - 10 - 120 - 21) / 9 = 50.6, cut to 50; the last two are cut at 584.
      {"ten tabs overlap",
       605, 10, 0,
       {{1, 120}, {122, 120}, {173, 120}, {224, 120}, {275, 120}, {326, 120}, {377, 120}, {428, 120}, {479, 105}, {530, 54}},
       {581}},
      {"the selected tab keeps a full slot",
       605, 10, 4,
       {{1, 120}, {52, 120}, {103, 120}, {154, 120}, {205, 120}, {326, 120}, {377, 120}, {428, 120}, {479, 105}, {530, 54}},
       {581}},
      {"a selection naming no tab", 605, 3, 7, {{1, 120}, {122, 120}, {243, 120}}, {364}},
      {"a narrow bar cuts the tab", 100, 1, 0, {{1, 78}}, {122}},
      // step = (40 + 1 - 3 - 120 - 21) / 2 = -51.5, cut to -51: the later tabs stand left of the
      // first one, and the tabs past the items' start have no room at all.
      {"a tiny bar", 40, 3, 0, {{1, 18}, {122, 0}, {72, 0}}, {22}},
  };
  for (const StripCase& c : cases) {
    const TabStripLayout::Layout layout = TabStripLayout::Compute(c.barWidth, 120, c.tabCount, c.selected, {20});
    EXPECT_EQ(layout.tabs, c.tabs) << c.what;
    EXPECT_EQ(layout.itemLefts, c.itemLefts) << c.what;
  }
}

}  // namespace
