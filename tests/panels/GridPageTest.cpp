#include "panels/GridPage.h"

#include "PanelFixture.h"
#include "files/OrvelFolder.h"

#include <QDate>
#include <QLocale>
#include <gtest/gtest.h>

#include <chrono>

using Coordinates::sRange;
using Coordinates::sRect;

namespace PanelTest {

// The smallest cell of picture size 80 with "textSize" 11.
constexpr int64_t kMinW = 94;
constexpr int64_t kMinH = 104;

class GridPageTest : public Fixture {};

TEST_F(GridPageTest, ColumnsRowsAndCellsFollowThePanelSize) {
  const struct {
    int64_t w, h;
    int count;
    int64_t xCount, yCount;
    sRect content;
    int64_t cellW, cellH;  // truncated
  } cases[] = {
      {1024, 768, 70, 10, 7, {6, 6, 1012, 756}, 101, 108},
      {1024, 768, 71, 10, 7, {6, 24, 1012, 738}, 101, 105},  // the head line takes 18 more
      {100, 768, 1, 1, 7, {6, 6, 88, 756}, 88, 108},         // narrower than one cell
      {1024, 214, 1, 10, 2, {6, 6, 1012, 202}, 101, 101},    // two rows 3 points too low
      {1024, 50, 1, 10, 1, {6, 6, 1012, 38}, 101, 38},
  };
  for (const auto& c : cases) {
    const GridPage page(MakeFolder(temp_.Path() / std::to_string(c.count), c.count), c.w, c.h, kMinW, kMinH, 1);
    EXPECT_EQ(page.XCount(), c.xCount) << c.w << "x" << c.h;
    EXPECT_EQ(page.YCount(), c.yCount) << c.w << "x" << c.h;
    const GridRect grid = page.Grid();
    EXPECT_EQ(grid.ContentRect(), c.content) << c.w << "x" << c.h << " " << c.count;
    EXPECT_EQ(static_cast<int64_t>(grid.CellSize().w), c.cellW);
    EXPECT_EQ(static_cast<int64_t>(grid.CellSize().h), c.cellH);
  }
}

TEST_F(GridPageTest, HeadLineNamesTheKeyAndThePagesFirstAndLastValues) {
  const auto folder = Folder("names", 75);
  const auto at = [&](int64_t firstNum) { return GridPage(folder, 1024, 768, kMinW, kMinH, firstNum).HeadLineText(); };
  EXPECT_EQ(at(1), QStringLiteral("名前 : item0001.png - item0070.png"));
  // A last page that is not full names its last item, and one item alone is named once.
  EXPECT_EQ(at(71), QStringLiteral("名前 : item0071.png - item0075.png"));
  EXPECT_EQ(at(75), QStringLiteral("名前 : item0075.png"));

  const struct {
    int64_t key;
    QString text;
  } keys[] = {
      {OrvelFolder::kSortDefault, QStringLiteral("名前 : item0001.png - item0070.png")},
      {OrvelFolder::kSortExtension, QStringLiteral("拡張子 : png")},
      // Equal values are named once: both paths start with the same 24 characters.
      {OrvelFolder::kSortPath,
       QStringLiteral("パス : ") + QFile::decodeName(QByteArray::fromStdString(temp_.Path().native())).left(24)},
      {OrvelFolder::kSortRandom, {}},
      {11, {}},
  };
  for (const auto& k : keys) {
    folder->SetSortKey(k.key);
    EXPECT_EQ(at(1), k.text) << k.key;
  }

  // Both at the same date: one date.
  folder->SetSortKey(OrvelFolder::kSortModified);
  const std::chrono::sys_seconds noon = std::chrono::sys_days{std::chrono::year{2020} / 5 / 17} + std::chrono::hours{12};
  for (int n : {1, 70})
    fs::last_write_time(folder->GetContentsAtNum(n)->FolderItem(), std::chrono::file_clock::from_sys(noon));
  EXPECT_EQ(at(1), QStringLiteral("修正日 : ") + QLocale::system().toString(QDate(2020, 5, 17), QLocale::ShortFormat));
}

TEST_F(GridPageTest, HeadLineCutsNamesTo24CharactersAndIsEmptyWithoutAPageToName) {
  // 30 characters; the emoji is a surrogate pair and counts as one.
  std::vector<std::string> names{"\xF0\x9F\x98\x80" "bcdefghijklmnopqrstuvwxyz.png"};
  for (int i = 2; i <= 71; ++i) names.push_back(ItemName(i));
  const auto folder = MakeFolder(temp_.Path() / "long", names);
  EXPECT_EQ(GridPage(folder, 1024, 768, kMinW, kMinH, 1).HeadLineText(),
            QStringLiteral("名前 : ") + QString::fromUtf8("\xF0\x9F\x98\x80" "bcdefghijklmnopqrstuvwx") +
                QStringLiteral(" - item0070.png"));

  EXPECT_EQ(GridPage(nullptr, 1024, 768, kMinW, kMinH, 1).HeadLineText(), QString());
  EXPECT_EQ(GridPage(Folder("empty", 0), 1024, 768, kMinW, kMinH, 1).HeadLineText(), QString());
  EXPECT_EQ(GridPage(Folder("one page", 70), 1024, 768, kMinW, kMinH, 1).HeadLineText(), QString());
}

TEST_F(GridPageTest, PointsAndBandsGiveOnlyExistingItemsUnderThem) {
  const auto folder = Folder("hundred", 100);
  const GridPage page(folder, 1024, 768, kMinW, kMinH, 21);  // head line: cells start at y 24
  const struct {
    int64_t x, y, n;
  } points[] = {
      {500, 10, 0},    // head line
      {500, 20, 0},    // below the strip, still the top padding
      {3, 300, 0},     // left padding
      {1020, 300, 0},  // right padding
      {10, 30, 21},    // first cell
      {1015, 760, 90}, // last cell, on the content's corner
  };
  for (const auto& p : points) EXPECT_EQ(page.FileNumAtPoint(p.x, p.y), p.n) << p.x << "," << p.y;

  const GridPage last(folder, 1024, 768, kMinW, kMinH, 71);  // 30 items on the page, 3 rows
  EXPECT_EQ(last.FileNumAtPoint(10, 30), 71);
  EXPECT_EQ(last.FileNumAtPoint(10, 400), 0);  // row 4: past the last item
  const std::vector<int64_t> band = last.FileNumInRect({0, 0, 1024, 768});
  ASSERT_EQ(band.size(), 30u);
  EXPECT_EQ(band.front(), 71);
  EXPECT_EQ(band.back(), 100);
  EXPECT_EQ(last.CellIndexOf(70), -1);
  EXPECT_EQ(last.CellIndexOf(71), 0);
  EXPECT_EQ(last.CellIndexOf(140), 69);
  EXPECT_EQ(last.CellIndexOf(141), -1);
}

TEST_F(GridPageTest, ViewRangeClampsTheFirstItem) {
  const auto folder = Folder("hundred", 100);
  const struct {
    std::shared_ptr<OrvelFolder> folder;
    int64_t firstNum;
    sRange range;
  } cases[] = {
      {folder, 21, {21, 70}}, {folder, 0, {1, 70}}, {folder, 500, {100, 70}},
      {Folder("empty", 0), 1, {1, 70}}, {nullptr, 5, {1, 70}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GridPage(c.folder, 1024, 768, kMinW, kMinH, c.firstNum).ViewRange(), c.range) << c.firstNum;
}

}  // namespace PanelTest
