#pragma once
// Where the main panel's first item goes when the user scrolls with the wheel or picks an item
// in the search results, from the panel's page (X cells per row, Y rows in view; 1 and 1 for
// the single picture) and the folder's item count N. Indexes are 0-based first indexes as the
// viewer's state keeps them; a page too small for one cell counts as one column.
#include <cstdint>

namespace PanelNavigationMath {

// The first index after deltaY wheel steps (rows in the grid, pictures in single view) from
// firstIndex. The grid stops at its last first row, computed from N + 1 items, so the last page
// may end in an empty row; single view stops at the last picture (N - 1). Never below 0.
int64_t WheelFirstIndex(int64_t xCount, int64_t yCount, int64_t count, int64_t firstIndex, int64_t deltaY,
                        bool singleView);

// The first index that puts the row of item position (1-based) at the top of the page, or, near
// the end of the folder, the last first row (N / X + 1 - Y), never below 0.
int64_t ItemFirstIndex(int64_t xCount, int64_t yCount, int64_t count, int64_t position);

}  // namespace PanelNavigationMath
