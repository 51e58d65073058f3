/*
 * Checks how previews are released to keep within a byte budget. The first two tests drive a
 * ledger of their own through Note, Trim and Reclaim; the last two work through panels, which
 * report a new preview by a redraw request. The paging test sets the budget on the shared ledger,
 * so it has to put the default back.
 */
#include "panels/PreviewLedger.h"

#include "PanelFixture.h"
#include "panels/OrvelFileViewCell.h"
#include "panels/OrvelFileViewPanel.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace PanelTest {

class PreviewLedgerTest : public Fixture {
 protected:
  std::shared_ptr<HeldFile> Item(const char* name, int side) {
    auto item = MakeFile<HeldFile>(temp_.Path() / name);
    item->Hold(Square(side));
    return item;
  }
  static int64_t HeldBytes(const std::shared_ptr<OrvelFolder>& folder) {
    int64_t bytes = 0;
    // Item numbers start at 1, because slot 0 of the folder's list is a null entry.
    for (int64_t n = 1; n <= folder->Count(); ++n) bytes += folder->GetContentsAtNum(n)->PreviewBytes();
    return bytes;
  }
  // The colour at the centre of the picture area of the panel's first cell.
  static QColor FirstPicture(OrvelFileViewPanel& panel) {
    // Grabbing renders the panel at once, so the pixel shows the current state without an event
    // loop.
    const QImage shown = panel.grab().toImage();
    const Coordinates::sRect area = OrvelFileView::GetImgAria(
        panel.ViewSettings, QFontMetricsF(OrvelFileView::StyleTextFont(false)).height());
    const Coordinates::sRect cell = panel.GetGrid().CellRect(0);
    return shown.pixelColor(static_cast<int>(cell.x + area.x + area.w / 2), static_cast<int>(cell.y + area.y + area.h / 2));
  }
};

TEST_F(PreviewLedgerTest, ReleasesTheLeastRecentlyShownAndNeverAShownOne) {
  const int64_t preview = 64 * 64 * 4;
  PreviewLedger ledger;
  // Room for three previews of 16384 bytes each, 49152 in total; the fourth one noted goes over
  // it.
  ledger.SetBudget(3 * preview);
  auto a = Item("a", 64), b = Item("b", 64), c = Item("c", 64), d = Item("d", 64);
  std::vector<std::shared_ptr<OrvelFile>> page{a};
  // The page is captured by reference, so the ledger asks for what is shown at the time.
  ledger.AddPageSource(this, [&] { return page; });
  for (const auto& item : {a, b, c, d}) ledger.Note(item);
  ledger.Trim();
  // a was noted first but is on a page.
  EXPECT_TRUE(a->IsPreviewLoaded());
  // Four previews are one too many. With a protected by its page, b is the oldest that may go.
  EXPECT_FALSE(b->IsPreviewLoaded());
  EXPECT_TRUE(c->IsPreviewLoaded() && d->IsPreviewLoaded());
  EXPECT_EQ(ledger.NotedBytes(), 3 * preview);

  // The order is now a, d, c and then b, so the next trim has to take d.
  ledger.Note(c);  // shown again: now more recent than d
  b->Hold(Square(64));
  ledger.Note(b);
  ledger.Trim();
  EXPECT_FALSE(d->IsPreviewLoaded());
  EXPECT_TRUE(a->IsPreviewLoaded() && b->IsPreviewLoaded() && c->IsPreviewLoaded());

  // A dead item drops out and frees its share without a release.
  c.reset();
  auto e = Item("e", 64);
  ledger.Note(e);
  ledger.Trim();
  EXPECT_TRUE(a->IsPreviewLoaded() && b->IsPreviewLoaded() && e->IsPreviewLoaded());
  EXPECT_EQ(ledger.Size(), 3u);
  EXPECT_EQ(ledger.NotedBytes(), 3 * preview);
}

TEST_F(PreviewLedgerTest, MemoryGoesBackToTheSystemOnlyAfterALargeDrop) {
  PreviewLedger ledger;
  auto small = Item("small", 64);
  auto large = Item("large", 3000);  // 36 MB
  auto dying = Item("dying", 3000);
  for (const auto& item : {small, large, dying}) ledger.Note(item);
  // Released behind the ledger's back: Reclaim has to find the drop itself, and 16 KB is too
  // little to return memory.
  small->ReleasePreview();
  ledger.Reclaim();
  EXPECT_EQ(ledger.Returns(), 0);
  // A release and a dead item: 72 MB dropped together.
  large->ReleasePreview();
  dying.reset();
  ledger.Reclaim();
  EXPECT_EQ(ledger.Returns(), 1);
  EXPECT_EQ(ledger.Size(), 0u);
  // The drop has been counted, so a second call with nothing newly gone returns nothing.
  ledger.Reclaim();
  EXPECT_EQ(ledger.Returns(), 1);
}

TEST_F(PreviewLedgerTest, PagingThroughAFolderKeepsItsPreviewsWithinTheBudget) {
  PreviewLedger& ledger = PreviewLedger::Shared();
  // 2 MB holds 81 previews of 25600 bytes, while the 300 items would need 7.68 MB, so paging must
  // release some.
  ledger.SetBudget(int64_t{2} << 20);
  TestSupport::OnExit restore([&] { ledger.SetBudget(PreviewLedger::kDefaultBudget); });
  const auto folder = Folder("three hundred", 300);
  OrvelFileViewPanel panel;
  panel.resize(1024, 768);
  panel.SetFolder(folder);
  const int64_t pageBytes = 70 * 80 * 80 * 4;
  for (int64_t first = 1; first <= 300; first += 70) {
    panel.SetFirstNum(first);
    // The loader hands over the page's previews one by one.
    for (int64_t n = first; n < first + 70 && n <= 300; ++n) {
      Held(folder, n)->Hold(Square(80));
      panel.RequestRedrawAtNum(n);
    }
    panel.repaint();
    // One page of 1,792,000 bytes is allowed above the budget, since shown previews may not be
    // released.
    EXPECT_LE(HeldBytes(folder), ledger.Budget() + pageBytes) << first;
    for (int64_t n = first; n < first + 70 && n <= 300; ++n) ASSERT_TRUE(Held(folder, n)->IsPreviewLoaded()) << n;
  }
  // Back at the start the first page shows icons until the loader has made its previews again.
  panel.SetFirstNum(1);
  // Item 1 was among the least recently shown, so paging to the end has released its preview.
  EXPECT_EQ(FirstPicture(panel), kIconColor);
  Held(folder, 1)->Hold(Square(80));
  panel.RequestRedrawAtNum(1);
  EXPECT_EQ(FirstPicture(panel), kPreviewColor);
}

TEST_F(PreviewLedgerTest, ASmallerSizeReleasesPreviewsMoreThanTwiceItsSize) {
  const auto folder = Folder("five", 5);
  OrvelFileViewPanel panel;
  panel.resize(1200, 1200);
  panel.ChangeSize(512);
  panel.SetFolder(folder);
  panel.SetFirstNum(1);
  // Four cells put item 5 outside the page, so releasing it cannot depend on its being shown.
  ASSERT_EQ(panel.GetXCount() * panel.GetYCount(), 4);
  Held(folder, 1)->Hold(Square(512));
  Held(folder, 2)->Hold(Square(80));
  Held(folder, 5)->Hold(Square(512));
  panel.RequestRedrawAtNum(5);  // made for an earlier page

  // Another window still shows its large preview.
  const auto other = Folder("other", 1);
  OrvelFileViewPanel otherPanel;
  otherPanel.resize(1200, 1200);
  otherPanel.ChangeSize(512);
  otherPanel.SetFolder(other);
  otherPanel.SetFirstNum(1);
  Held(other, 1)->Hold(Square(512));
  otherPanel.RequestRedrawAtNum(1);

  // At size 80 the limit is 160: the 512 previews of items 1 and 5 go, the 80 one of item 2 stays.
  // The other panel still shows at 512, so its preview must survive.
  panel.ChangeSize(80);
  EXPECT_EQ(panel.GetImgSize(), 80);
  EXPECT_FALSE(Held(folder, 1)->IsPreviewLoaded());
  EXPECT_TRUE(Held(folder, 2)->IsPreviewLoaded());
  EXPECT_FALSE(Held(folder, 5)->IsPreviewLoaded());
  EXPECT_TRUE(Held(other, 1)->IsPreviewLoaded());
}

}  // namespace PanelTest
