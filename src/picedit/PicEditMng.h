#pragma once
// The picture editing's start-up and quit steps, and the custom filter menu they fill.
// Main thread only.
#include <cstdint>
#include <memory>

class PictureFilter;

namespace PicEditMng {

// The start-up step: one entry of the custom filter menu (after the menu bar's template
// "MPicFilterItem") for each item of the data folder's "Filter" folder whose name ends in
// ".txt" in any letter case, in the order of the names' bytes, links taken as they are. Without
// the folder, or without a menu bar, the menu keeps its fixed items.
void InitPicEditMng();
// The quit step: saves the edit settings store.
void SavePicEditMng();
// The filter of the custom filter menu's entry at index; null for none.
std::shared_ptr<PictureFilter> PictureFilterMenuFilter(int64_t index);

}  // namespace PicEditMng
