#pragma once
// One page of the thumbnail grid worked out from the panel's size, the smallest cell, the
// folder and the first item number: columns and rows, the cell grid with its padding, the
// mapping between cells and item numbers, and the head line that names the sort key and the
// page's first and last values. A plain value made anew for every use, so it never goes
// stale; nothing here needs a window. Main thread (it reads the folder's contents).
#include "core/Coordinates.h"
#include "panels/GridRect.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class OrvelFile;
class OrvelFolder;

class GridPage {
 public:
  // Padding on every side, and at the top while a head line shows.
  static constexpr int64_t kPadding = 6;
  static constexpr int64_t kHeadLinePadding = 24;
  // Characters of a name or path shown in the head line.
  static constexpr int kHeadValueLength = 24;

  // folder may be null (no items); minWidth and minHeight are the smallest cell.
  GridPage(std::shared_ptr<OrvelFolder> folder, int64_t width, int64_t height, int64_t minWidth, int64_t minHeight,
           int64_t firstNum);

  int64_t XCount() const { return xCount_; }
  int64_t YCount() const { return yCount_; }
  int64_t PageSize() const { return xCount_ * yCount_; }
  int64_t Count() const { return count_; }
  int64_t FirstNum() const { return firstNum_; }
  // (FirstNum clamped to 1 .. Count, 1 when empty; PageSize).
  Coordinates::sRange ViewRange() const;
  // Empty without folder, without items, when everything fits on one page, for a sort key
  // with no values, or when both values are empty. Reads the two items' files.
  QString HeadLineText() const;
  // The cells, with the head line's top padding when headLine is set.
  GridRect Grid(bool headLine) const;
  GridRect Grid() const { return Grid(!HeadLineText().isEmpty()); }

  // The item under the point, 0 in the padding, the head line or a cell past the last item.
  int64_t FileNumAtPoint(int64_t x, int64_t y) const;
  // The items whose cells rect covers (cells shrunk to 0.8), in cell order; cells without an
  // item give none.
  std::vector<int64_t> FileNumInRect(Coordinates::sRect rect) const;
  // The cell of item n on this page, -1 when n is not on it.
  int64_t CellIndexOf(int64_t n) const;
  // The items of the page, in cell order.
  std::vector<std::shared_ptr<OrvelFile>> PageItems() const;

  // The head line's label of a sort key (0 counts as name); "" for keys without values.
  static QString SortLabel(int64_t key);
  // An item's value under a sort key; "" for a null item or a key without values.
  static QString SortValue(int64_t key, OrvelFile* item);

 private:
  std::shared_ptr<OrvelFolder> folder_;
  int64_t width_;
  int64_t height_;
  int64_t firstNum_;
  int64_t xCount_;
  int64_t yCount_;
  int64_t count_;
};
