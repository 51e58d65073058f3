/*
 * Turns a folder, a panel size and a first item number into one page of numbered cells. The
 * constructor settles the columns, rows and item count once, so a resized panel or a changed count
 * needs a new object. Item numbers start at 1 and cell indexes at 0, and firstNum_ + k links them.
 * Whether the head line has text decides the top padding, so hit tests through Grid() also work
 * out the sort values of two items.
 */
#include "panels/GridPage.h"

#include "core/Numbers.h"
#include "core/StringUtil.h"
#include "core/TypeExchanger.h"
#include "files/OrvelFolder.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/MacSysInfoMng.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <optional>

namespace {

// trunc(max(1, room / cell)) in doubles; a cell of 0 or less gives one.
int64_t CellsThatFit(int64_t room, int64_t cell) {
  if (cell <= 0) return 1;
  // A panel 500 wide leaves 488 of room; with a smallest cell of 114 that is 4.28, so 4 columns.
  // Room for less than one cell still gives 1, which keeps PageSize at 1 or more.
  return Numbers::ToInt64(std::max(1.0, static_cast<double>(room) / static_cast<double>(cell)));
}

QString ShortDate(const std::optional<FileFacts::FileTime>& time) {
  if (!time) return {};
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(time->time_since_epoch()).count();
  return QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(ms).date(), QLocale::ShortFormat);
}

}  // namespace

GridPage::GridPage(std::shared_ptr<OrvelFolder> folder, int64_t width, int64_t height, int64_t minWidth,
                   int64_t minHeight, int64_t firstNum)
    : folder_(std::move(folder)),
      width_(width),
      height_(height),
      firstNum_(firstNum),
      // Only 6 points come off the height: the head line is not taken off, so its cells come
      // out lower than the smallest cell instead of the page losing a row.
      xCount_(CellsThatFit(width - 2 * kPadding, minWidth)),
      yCount_(CellsThatFit(height - kPadding, minHeight)),
      count_(folder_ ? folder_->Count() : 0) {}

Coordinates::sRange GridPage::ViewRange() const {
  // The empty case is split off because std::clamp needs an upper bound no lower than its lower
  // one. With 30 items a first number of 40 becomes 30, while the length stays a full page.
  const int64_t start = count_ < 1 ? 1 : std::clamp<int64_t>(firstNum_, 1, count_);
  return {start, PageSize()};
}

QString GridPage::HeadLineText() const {
  if (!folder_ || count_ < 1 || count_ <= PageSize()) return {};
  const int64_t key = folder_->SortKey();
  const QString label = SortLabel(key);
  if (label.isEmpty()) return {};
  const Coordinates::sRange range = ViewRange();
  // The temporary shared_ptr lives until SortValue has returned, so the raw pointer is valid for
  // the whole call.
  const QString first = SortValue(key, folder_->GetContentsAtNum(range.start).get());
  // A last page that is not full ends at the folder's last item.
  const int64_t lastNum = std::min(range.start + range.length - 1, count_);
  const QString last = SortValue(key, folder_->GetContentsAtNum(lastNum).get());
  if (first.isEmpty() && last.isEmpty()) return {};
  if (first == last) return label + QStringLiteral(" : ") + first;
  return label + QStringLiteral(" : ") + first + QStringLiteral(" - ") + last;
}

GridRect GridPage::Grid(bool headLine) const {
  GridRect grid(width_, height_, xCount_, yCount_, kPadding);
  // The row count stays as it was, so the rows get lower: 3 rows in a height of 300 shrink from 96
  // to 90 points.
  if (headLine) grid.Padding.top = kHeadLinePadding;
  return grid;
}

int64_t GridPage::FileNumAtPoint(int64_t x, int64_t y) const {
  const int64_t k = Grid().IndexForPoint(x, y);
  if (k < 0) return 0;
  // firstNum_ is used as given, without ViewRange's clamp, hence the check at both ends. First
  // number 21 and cell 3 give item 24, or 0 when the folder holds 23.
  const int64_t n = firstNum_ + k;
  return n >= 1 && n <= count_ ? n : 0;
}

std::vector<int64_t> GridPage::FileNumInRect(Coordinates::sRect rect) const {
  std::vector<int64_t> numbers;
  for (int64_t k : Grid().IndexesForRect(rect, 0.8)) {
    const int64_t n = firstNum_ + k;
    // The indexes come in ascending order, so the first number past the count ends the search.
    if (n > count_) break;
    numbers.push_back(n);
  }
  return numbers;
}

int64_t GridPage::CellIndexOf(int64_t n) const {
  const int64_t k = n - firstNum_;
  return k >= 0 && k < PageSize() ? k : -1;
}

std::vector<std::shared_ptr<OrvelFile>> GridPage::PageItems() const {
  std::vector<std::shared_ptr<OrvelFile>> items;
  if (!folder_) return items;
  // Items that come back null are left out, so a position in the result can be lower than the
  // item's cell index.
  const int64_t first = std::max<int64_t>(firstNum_ - 1, 0);
  for (int64_t i = first; i < first + PageSize() && i < count_; ++i)
    if (auto item = folder_->GetContentsAtNum(i + 1)) items.push_back(std::move(item));
  return items;
}

// A new sort key needs a case here and in SortValue: without a label, or with two empty values,
// HeadLineText gives no head line.
QString GridPage::SortLabel(int64_t key) {
  switch (key) {
    case OrvelFolder::kSortDefault:
    case OrvelFolder::kSortName: return MC::Name();
    case OrvelFolder::kSortExtension: return MC::Extension();
    case OrvelFolder::kSortSize: return MC::FileSize();
    case OrvelFolder::kSortCreated: return MC::CreationDate();
    case OrvelFolder::kSortModified: return MC::ModificationDate();
    case OrvelFolder::kSortPath: return MC::Path();
    case OrvelFolder::kSortLabel: return MC::Label();
    default: return {};
  }
}

QString GridPage::SortValue(int64_t key, OrvelFile* item) {
  if (!item) return {};
  const std::filesystem::path path = item->FolderItem();
  switch (key) {
    case OrvelFolder::kSortDefault:
    case OrvelFolder::kSortName: return StringUtil::LeftCodePoints(FileFacts::Name(path), kHeadValueLength);
    case OrvelFolder::kSortExtension: return BasicFileInfo::FInfo_GetFileNameExtension(path);
    case OrvelFolder::kSortSize:
      return TypeExchanger::TCast_MakeSizeStr(FileFacts::Length(path), QStringLiteral("####"));
    case OrvelFolder::kSortCreated: return ShortDate(FileFacts::CreationDate(path));
    case OrvelFolder::kSortModified: return ShortDate(FileFacts::ModificationDate(path));
    case OrvelFolder::kSortPath:
      return StringUtil::LeftCodePoints(QFile::decodeName(QByteArray::fromStdString(path.native())), kHeadValueLength);
    case OrvelFolder::kSortLabel:
      return MacSysInfoMng::MacSys_GetLabelStrAtIndex(BasicFileInfo::FInfo_GetFileLabel(path));
    default: return {};
  }
}
