#include "panels/OrvelFolderListbox.h"

#include "PanelFixture.h"
#include "panels/FolderListRows.h"

#include <QTest>
#include <gtest/gtest.h>

#include <fstream>

#include <chrono>

namespace PanelTest {

// A list 200 x 300 styled with a text size of 12, white rows and black names; the window
// colour, which marks the selected row, is blue.
class FolderListboxTest : public Fixture {
 protected:
  static constexpr int kListWidth = 200;
  inline static const QColor kPill{0, 0, 255};

  FolderListboxTest() {
    EXPECT_TRUE(themes_.Apply(QStringLiteral("list"), {"app.folderView.preview.list.*textSize=[12]",
                                                        "app.folderView.preview.list.*fillColor=[&cFFFFFF]",
                                                        "app.folderView.preview.list.*textColor=[&c000000]"}));
    QPalette palette = list_.palette();
    palette.setColor(QPalette::Window, kPill);
    list_.setPalette(palette);
    list_.Open = [this] { ++opens_; };
    list_.resize(kListWidth, 300);
    list_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&list_));
  }

  // Draws every row, as the screen would once the view has laid the new rows out.
  QImage Render() {
    list_.doItemsLayout();
    return list_.viewport()->grab().toImage();
  }
  QStringList Texts() {
    QStringList texts;
    for (int64_t r = 0; r < list_.Rows().Count(); ++r) texts << list_.Rows().Text(r);
    return texts;
  }
  int UpdateRows() { return int(log_.Take(QStringLiteral("OrvelFolderListBox|Update List")).size()); }

  OrvelFolderListbox list_;
  int opens_ = 0;
};

TEST_F(FolderListboxTest, RowsFollowTheFolderGiven) {
  EXPECT_EQ(opens_, 1);
  const std::shared_ptr<OrvelFolder> five = Folder("five", 5);
  list_.SetFolder(five);
  EXPECT_EQ(list_.Rows().Count(), 5);
  EXPECT_GE(UpdateRows(), 1);
  Render();
  EXPECT_EQ(Texts(), QStringList({"item0001.png", "item0002.png", "item0003.png", "item0004.png", "item0005.png"}));

  const std::shared_ptr<OrvelFolder> three = MakeFolder(temp_.Path() / "three", {"a.txt", "b.txt", "c.txt"});
  int changed = 0;
  list_.FolderChanged = [&] { ++changed; };
  list_.SetFolder(three);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(list_.Rows().Count(), 3);
  EXPECT_GE(UpdateRows(), 1);
  Render();
  EXPECT_EQ(Texts(), QStringList({"a.txt", "b.txt", "c.txt"}));

  // Unchanged: nothing is touched.
  int touched = 0;
  const FolderListRows* rows = &list_.Rows();
  QObject::connect(rows, &QAbstractItemModel::rowsInserted, [&] { ++touched; });
  QObject::connect(rows, &QAbstractItemModel::rowsRemoved, [&] { ++touched; });
  const qint64 icon = list_.Rows().Icon(0).cacheKey();
  list_.UpdateFolder();
  EXPECT_EQ(touched, 0);
  EXPECT_EQ(UpdateRows(), 0);
  EXPECT_EQ(list_.Rows().Icon(0).cacheKey(), icon);

  // Contents changed, but the folder item has not seen a new time yet: still nothing.
  auto items = std::make_shared<OrvelFolder::FileList>();
  items->push_back(nullptr);
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
    std::ofstream(temp_.Path() / "three" / name).put('x');
    items->push_back(MakeFile<HeldFile>(temp_.Path() / "three" / name));
  }
  three->SetContents(items, false);
  list_.UpdateFolder();
  EXPECT_EQ(list_.Rows().Count(), 3);

  // The folder item records a newer time: the rows follow, added at the end.
  fs::last_write_time(three->FolderItem(), fs::last_write_time(three->FolderItem()) + std::chrono::seconds(5));
  ASSERT_TRUE(three->Update());
  ASSERT_TRUE(list_.IsChanged());
  list_.UpdateFolder();
  EXPECT_EQ(list_.Rows().Count(), 4);
  EXPECT_EQ(UpdateRows(), 1);
  EXPECT_EQ(list_.Rows().Icon(0).cacheKey(), icon);
  EXPECT_FALSE(list_.IsChanged());

  // No folder: no rows.
  list_.SetFolder(nullptr);
  EXPECT_EQ(list_.Rows().Count(), 0);
}

TEST_F(FolderListboxTest, SetFileRaisesFileChangedAndSelectsNothing) {
  const std::shared_ptr<OrvelFolder> folder = Folder("f", 4);
  list_.SetFolder(folder);
  list_.SetListIndex(1);
  int fileChanged = 0, change = 0;
  list_.FileChanged = [&] { ++fileChanged; };
  list_.Change = [&] { ++change; };
  list_.SetFile(folder->GetContentsAtNum(3));
  EXPECT_EQ(fileChanged, 1);
  EXPECT_EQ(change, 0);
  EXPECT_EQ(list_.ListIndex(), 1);
  EXPECT_EQ(list_.GetTarget(), folder->GetContentsAtNum(3));

  EXPECT_TRUE(list_.AcceptFile(folder->GetContentsAtNum(2)));
  EXPECT_EQ(list_.GetTarget(), nullptr);
  EXPECT_EQ(fileChanged, 2);

  // Choosing a row is the window's Change.
  list_.SetListIndex(2);
  EXPECT_EQ(change, 1);
}

TEST_F(FolderListboxTest, RowGeometryAtTextSize12) {
  list_.SetFolder(Folder("g", 3));
  list_.SetListIndex(0);
  ASSERT_EQ(list_.RowHeight(), 24);
  EXPECT_EQ(list_.visualRect(list_.model()->index(1, 0)).top(), 24);
  const QImage image = Render();
  for (int64_t r = 0; r < 3; ++r) EXPECT_EQ(list_.Rows().Icon(r).size(), QSize(22, 22)) << r;

  const QColor white(255, 255, 255);
  // Row 0, selected: the icon at (1, 1) on the list's colour, then the pill from x 28 to 4
  // before the right edge.
  const struct {
    int x, y;
    QColor color;
  } points[] = {{0, 0, white},          {1, 1, kIconColor},         {22, 22, kIconColor},
                {23, 12, white},        {26, 12, white},            {30, 12, kPill},
                {kListWidth - 6, 12, kPill}, {kListWidth - 3, 12, white}, {30, 36, white}};
  for (const auto& p : points) EXPECT_EQ(image.pixelColor(p.x, p.y), p.color) << p.x << "," << p.y;

  // Row 1: nothing between the icon and x 49, the name from there.
  int firstInk = -1;
  for (int x = 23; x < kListWidth && firstInk < 0; ++x)
    for (int y = 25; y < 47; ++y)
      if (image.pixelColor(x, y) != white) {
        firstInk = x;
        break;
      }
  EXPECT_GE(firstInk, 49);
  EXPECT_LE(firstInk, 52);
}

// The list's colour reaches its bottom edge under the last row, also where the system's list
// colour is another (a dark theme over a light desktop).
TEST_F(FolderListboxTest, TheListsColourFillsTheRoomBelowItsRows) {
  ASSERT_TRUE(themes_.Apply(QStringLiteral("dark"), {"app.folderView.preview.list.*textSize=[12]",
                                                      "app.folderView.preview.list.*fillColor=[&c202020]",
                                                      "app.folderView.preview.list.*textColor=[&cE0E0E0]"}));
  const QColor dark(0x20, 0x20, 0x20);
  ASSERT_NE(dark, list_.palette().color(QPalette::Base));
  OrvelFolderListbox list;
  list.resize(kListWidth, 300);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  for (const int rows : {3, 0}) {
    list.SetFolder(rows > 0 ? Folder("g", rows) : nullptr);
    list.doItemsLayout();
    const QImage image = list.viewport()->grab().toImage();
    for (const int y : {rows * 24 + 1, rows * 24 + 30, image.height() - 1})
      for (const int x : {0, kListWidth / 2, image.width() - 1})
        EXPECT_EQ(image.pixelColor(x, y), dark) << rows << " rows, at " << x << "," << y;
  }
}

TEST_F(FolderListboxTest, RowIconsAreMadeOnceUntilTheItemChanges) {
  const std::shared_ptr<OrvelFolder> folder = Folder("once", 3);
  // A held preview large enough is the icon; a smaller one is not.
  Held(folder, 1)->Hold(Square(64, kPreviewColor));
  Held(folder, 2)->Hold(Square(10, kPreviewColor));
  list_.SetFolder(folder);
  Render();
  EXPECT_EQ(list_.Rows().Icon(0).pixelColor(11, 11), kPreviewColor);
  EXPECT_EQ(list_.Rows().Icon(1).pixelColor(11, 11), kIconColor);
  EXPECT_EQ(list_.Rows().Icon(2).pixelColor(11, 11), kIconColor);
  EXPECT_EQ(list_.Rows().Tag(0), folder->GetContentsAtNum(1)->Changes());

  std::vector<qint64> keys;
  for (int64_t r = 0; r < 3; ++r) keys.push_back(list_.Rows().Icon(r).cacheKey());
  Render();
  for (int64_t r = 0; r < 3; ++r) EXPECT_EQ(list_.Rows().Icon(r).cacheKey(), keys[size_t(r)]) << r;

  // Item 2's file gets a new time, which the item records.
  const std::shared_ptr<OrvelFile> second = folder->GetContentsAtNum(2);
  fs::last_write_time(second->FolderItem(), fs::last_write_time(second->FolderItem()) + std::chrono::seconds(5));
  ASSERT_TRUE(second->Update());
  Render();
  EXPECT_EQ(list_.Rows().Icon(0).cacheKey(), keys[0]);
  EXPECT_NE(list_.Rows().Icon(1).cacheKey(), keys[1]);
  EXPECT_EQ(list_.Rows().Icon(2).cacheKey(), keys[2]);
  EXPECT_EQ(list_.Rows().Tag(1), second->Changes());

  // Item 3's file is replaced by one of another size that keeps its time.
  const std::shared_ptr<OrvelFile> third = folder->GetContentsAtNum(3);
  const auto when = fs::last_write_time(third->FolderItem());
  std::ofstream(third->FolderItem(), std::ios::app) << "longer now";
  fs::last_write_time(third->FolderItem(), when);
  ASSERT_TRUE(third->Update());
  Render();
  EXPECT_NE(list_.Rows().Icon(2).cacheKey(), keys[2]);
}

TEST_F(FolderListboxTest, AnotherFolderWithEqualTimesGetsItsOwnIcons) {
  // Files copied with their times: both folders' items have the same modification time.
  const std::shared_ptr<OrvelFolder> green = Folder("green", 2);
  const std::shared_ptr<OrvelFolder> blue = Folder("blue", 2);
  const auto when = fs::last_write_time(green->GetContentsAtNum(1)->FolderItem());
  for (const auto& folder : {green, blue})
    for (int64_t n = 1; n <= 2; ++n) {
      fs::last_write_time(folder->GetContentsAtNum(n)->FolderItem(), when);
      folder->GetContentsAtNum(n)->Update();
      Held(folder, n)->Hold(Square(64, folder == green ? QColor(0, 200, 0) : QColor(0, 0, 200)));
    }
  ASSERT_EQ(green->GetContentsAtNum(1)->GetLastUpdateTime(), blue->GetContentsAtNum(1)->GetLastUpdateTime());
  list_.SetFolder(green);
  Render();
  EXPECT_EQ(list_.Rows().Icon(0).pixelColor(11, 11), QColor(0, 200, 0));
  list_.SetFolder(blue);
  Render();
  EXPECT_EQ(list_.Rows().Icon(0).pixelColor(11, 11), QColor(0, 0, 200));
  EXPECT_EQ(list_.Rows().Icon(1).pixelColor(11, 11), QColor(0, 0, 200));
}

}  // namespace PanelTest
