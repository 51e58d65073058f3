/*
 * Checks a tab item and the narrow tab that adds new ones through painted pixels, hit codes and
 * event handlers. Render draws one item on a canvas whose colour the default look does not
 * contain, so untouched pixels can be told from painted ones. Items without a bar serve for
 * geometry and drawing; the mouse tests use a TestBar, whose log shows the order of insertions and
 * removals. Closing takes two calls: a press on the close box, then a release that is still on it.
 */
#include "TabBarTestSupport.h"
#include "widgets/MivoTabAddTabItem.h"

#include "core/ErrMng.h"
#include "support/SyslogCapture.h"

#include <QPainter>

namespace {

using namespace WidgetsTest;
using Coordinates::sRect;

const QRgb kBorder = qRgb(0xAA, 0xAA, 0xAA), kFill = qRgb(0xF0, 0xF0, 0xF0), kText = qRgb(0x33, 0x33, 0x33);
const QRgb kWhite = qRgb(255, 255, 255), kCanvas = qRgb(255, 0, 255);

// The item painted at (x, y) of a w x h canvas.
QImage Render(MivoTabItem& item, int w = 120, int h = 20, int x = 0, int y = 0) {
  QImage image = Canvas(w, h);
  QPainter g(&image);
  item.PaintAt(&g, x, y);
  return image;
}

std::shared_ptr<MivoTabItem> LoneItem() {
  auto item = MivoTabItem::Create(nullptr);
  item->Title.clear();
  return item;
}

TEST(MivoTabItem, DefaultAreasAndHitCodes) {
  auto item = LoneItem();
  EXPECT_EQ(item->AreaItem(), (sRect{0, 0, 120, 20}));
  EXPECT_EQ(item->AreaCloseBox(), (sRect{2, 4, 12, 12}));
  EXPECT_EQ(item->AreaIcon(), (sRect{16, 2, 16, 16}));
  EXPECT_EQ(item->AreaTitle(), (sRect{34, 2, 72, 18}));
  EXPECT_EQ(item->AreaInfo(), (sRect{34, 14, 72, 18}));
  const struct {
    int x, y;
    // Code 2 is the close box, 3 the icon, 4 the title, 1 the rest of the item and 0 outside it.
    // The far edge counts as inside: with a width of 120, x 120 still answers 1 and x 121 answers
    // 0.
    int64_t code;
  } hits[] = {{3, 5, 2}, {20, 10, 3}, {40, 10, 4}, {115, 10, 1}, {120, 10, 1}, {121, 10, 0}, {50, 21, 0}};
  for (const auto& h : hits) EXPECT_EQ(item->AreaAt(h.x, h.y), h.code) << h.x << "," << h.y;

  item->HasCloseBox = false;
  EXPECT_EQ(item->AreaCloseBox(), (sRect{}));
  EXPECT_EQ(item->AreaIcon(), (sRect{2, 2, 16, 16}));
  EXPECT_EQ(item->AreaTitle().x, 20);
  EXPECT_EQ(item->AreaAt(3, 5), 3);
  // The absent box is an empty rectangle at the origin. As edges count as inside, (0, 0) would
  // match it unless the hit test leaves it out.
  EXPECT_EQ(item->AreaAt(0, 0), 1);  // never 2

  item->IsShowInfo = false;
  EXPECT_EQ(item->AreaTitle(), (sRect{20, 4, 86, 18}));
  EXPECT_EQ(item->AreaInfo(), (sRect{}));
  item->Height = 7;  // an odd negative half rounds up for the close box, down for the rest
  item->HasCloseBox = true;
  EXPECT_EQ(item->AreaCloseBox().y, -2);
  EXPECT_EQ(item->AreaIcon().y, -4);
}

TEST(MivoTabItem, BackgroundHasNoBottomLineAndFollowsTheSelection) {
  auto item = LoneItem();
  for (bool selected : {false, true}) {
    item->IsSelected = selected;
    const QImage image = Render(*item);
    const QRgb fill = selected ? kWhite : kFill;
    EXPECT_EQ(image.pixel(0, 0), kBorder);
    EXPECT_EQ(image.pixel(60, 0), kBorder);
    EXPECT_EQ(image.pixel(119, 0), kBorder);
    EXPECT_EQ(image.pixel(0, 19), kBorder);
    EXPECT_EQ(image.pixel(119, 19), kBorder);
    EXPECT_EQ(image.pixel(60, 19), fill);  // open toward the content below
    EXPECT_EQ(image.pixel(110, 10), fill);
  }
}

TEST(MivoTabItem, PaintsAtItsPlaceAndAtPhysicalLeftWhileVisible) {
  auto item = LoneItem();
  QImage image = Render(*item, 140, 30, 10, 5);
  EXPECT_EQ(image.pixel(9, 5), kCanvas);
  EXPECT_EQ(image.pixel(10, 5), kBorder);
  EXPECT_EQ(image.pixel(129, 24), kBorder);
  EXPECT_EQ(image.pixel(130, 10), kCanvas);  // clipped to the item
  EXPECT_EQ(image.pixel(60, 25), kCanvas);

  // Left is the layout position and PhysicalLeft the one drawn at. They differ here to show which
  // one Paint uses: the border appears at x 15, and x 3 stays bare.
  item->Left = 3;
  item->PhysicalLeft = 15;
  image = Canvas(140, 20);
  {
    QPainter g(&image);
    item->Paint(&g);
  }
  EXPECT_EQ(image.pixel(15, 0), kBorder);
  EXPECT_EQ(image.pixel(3, 0), kCanvas);

  item->Visible = false;
  image = Canvas(140, 20);
  {
    QPainter g(&image);
    item->Paint(&g);
  }
  EXPECT_EQ(image, Canvas(140, 20));
}

TEST(MivoTabItem, ASizeBelowOnePixelIsLoggedAndDrawsNothing) {
  TestSupport::SyslogCapture syslog;
  auto item = LoneItem();
  item->Width = 0;
  bool backgroundAsked = false;
  // The assignment is also the return value, so this handler would claim the background as drawn
  // if it were asked. The size check comes before that step.
  item->Events.PaintBackground = [&](const AreaGraphics&) { return backgroundAsked = true; };
  EXPECT_EQ(Render(*item), Canvas(120, 20));
  EXPECT_FALSE(backgroundAsked);
  EXPECT_EQ(syslog.Lines(), QStringList({"[err] sender=MivoTabItem.PaintAt,msg=Invalid picture size w=0,H=20"}));
}

TEST(MivoTabItem, CloseBoxCrossFollowsTheMouseAndYieldsToAHandler) {
  auto item = LoneItem();
  // The 12 x 12 box at (2, 4): a 6-pixel cross from (5, 7) to (11, 13).
  const QPoint cross[] = {{5, 7}, {8, 10}, {11, 13}, {11, 7}, {5, 13}};
  QImage image = Render(*item);
  for (QPoint p : cross) EXPECT_EQ(image.pixel(p), kBorder) << p.x() << "," << p.y();
  EXPECT_EQ(image.pixel(6, 7), kFill);

  item->MouseEnter(8, 10);
  image = Render(*item);
  for (QPoint p : cross) EXPECT_EQ(image.pixel(p), kText);
  item->MouseMove(40, 10);
  EXPECT_EQ(Render(*item).pixel(8, 10), kBorder);
  // The mouse returns to the box first, so the grey cross afterwards can only come from MouseExit
  // and not from the earlier move.
  item->MouseMove(8, 10);
  item->MouseExit(0, 0);
  EXPECT_EQ(Render(*item).pixel(8, 10), kBorder);

  // A handler that answers true has drawn the box itself; one answering false gets the cross.
  QSize handed;
  item->Events.PaintCloseBox = [&](const AreaGraphics& g) {
    handed = QSize(int(g.Width), int(g.Height));
    return true;
  };
  image = Render(*item);
  EXPECT_EQ(handed, QSize(12, 12));
  for (QPoint p : cross) EXPECT_EQ(image.pixel(p), kFill);
  item->Events.PaintCloseBox = [](const AreaGraphics&) { return false; };
  EXPECT_EQ(Render(*item).pixel(8, 10), kBorder);

  // Without a close box the step still runs, on nothing.
  item->HasCloseBox = false;
  // The variable still holds 12 x 12 from the first handler, so reading 0 x 0 proves that this one
  // was called.
  item->Events.PaintCloseBox = [&](const AreaGraphics& g) {
    handed = QSize(int(g.Width), int(g.Height));
    return false;
  };
  image = Render(*item);
  EXPECT_EQ(handed, QSize(0, 0));
  for (QPoint p : cross) EXPECT_EQ(image.pixel(p), kFill);
}

TEST(MivoTabItem, IconsAreScaledIntoTheirSquareAndCentred) {
  const struct {
    // The longer side is scaled to 16 and the shorter one centred: 32 x 16 becomes 16 x 8 and
    // starts at y 2 + (16 - 8) / 2 = 6, while 8 x 16 keeps its size and starts at x 16 + 4 = 20.
    QSize size;
    QRect drawn;
  } cases[] = {
      {{32, 32}, {16, 2, 16, 16}},
      {{8, 16}, {20, 2, 8, 16}},
      {{4, 4}, {16, 2, 16, 16}},   // small icons are enlarged
      {{32, 16}, {16, 6, 16, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size.width());
    QImage icon(c.size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::red);
    auto item = LoneItem();
    item->HasCloseBox = false;  // nothing else near the icon
    item->SetIcon(icon);
    item->HasCloseBox = true;
    const QImage image = Render(*item);
    // Comparing two truth values checks both directions: red inside the expected rectangle, no red
    // around it. The scan starts at x 12 because the close box cross ends at x 11.
    for (int y = 0; y < 20; ++y)
      for (int x = 12; x < 36; ++x)
        ASSERT_EQ(image.pixel(x, y) == qRgb(255, 0, 0), c.drawn.contains(x, y)) << x << "," << y;
  }
}

TEST(MivoTabItem, TheIconStepGetsTheUnclippedPainterAndTheMovedArea) {
  auto item = LoneItem();
  sRect handed;
  // Unlike the handlers that get an AreaGraphics of their area's size, this one works in canvas
  // coordinates: the icon at (16, 2) arrives as (26, 7) for an item painted at (10, 5).
  item->Events.PaintIcon = [&](QPainter& g, sRect area) {
    handed = area;
    g.fillRect(0, 0, 3, 3, Qt::blue);  // outside the item
    return true;
  };
  const QImage image = Render(*item, 140, 30, 10, 5);
  EXPECT_EQ(handed, (sRect{26, 7, 16, 16}));
  EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 255));
}

TEST(MivoTabItem, TitleIsShortenedAtItsEndInsideItsArea) {
  auto item = LoneItem();
  item->Title = QString(60, 'W');
  item->TextColor = Qt::black;
  const QImage image = Render(*item);
  bool drawn = false;
  for (int y = 0; y < 20; ++y) {
    for (int x = 34; x < 106; ++x) drawn = drawn || image.pixel(x, y) != kFill;
    // The title area ends before x 34 + 72 = 106. Columns 106 to 118 may hold only the top border
    // and the fill, so a title running past its area fails here; x 119 is the right border.
    for (int x = 106; x < 119; ++x) ASSERT_EQ(image.pixel(x, y), y == 0 ? kBorder : kFill) << x << "," << y;
  }
  EXPECT_TRUE(drawn);

  // The title step's handler receives its area's size and replaces the default.
  QSize handed;
  item->Events.PaintTitle = [&](const AreaGraphics& g) {
    handed = QSize(int(g.Width), int(g.Height));
    return true;
  };
  const QImage replaced = Render(*item);
  EXPECT_EQ(handed, QSize(72, 18));
  for (int x = 34; x < 106; ++x) ASSERT_EQ(replaced.pixel(x, 8), kFill);
}

TEST(MivoTabItem, CloseBoxPressAndReleaseRemovesTheTab) {
  const struct {
    const char* name;
    QPoint press, release;
    bool refuse;
    int64_t tabsAfter;
    QStringList log;
  } cases[] = {
      {"close box", {3, 5}, {8, 10}, false, 2, {"removing t1 sel 0", "removed t1", "item removed"}},
      {"left the close box", {3, 5}, {40, 10}, false, 3, {}},
      {"title", {40, 10}, {40, 10}, false, 3, {}},
      {"refused", {3, 5}, {3, 5}, true, 3, {"removing t1 sel 0", "item removed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBar bar;
    bar.OpenWith(3);
    // Held weakly, so that the test does not keep the tab alive once the bar drops it.
    std::weak_ptr<MivoTabItem> item = bar.TabList[1];
    bar.TabList[1]->Events.Removed = [&] { bar.log << "item removed"; };
    bar.InsertNewTab(false, -1);  // not laid out until someone paints
    EXPECT_EQ(bar.TabList[3]->Left, 0);
    EXPECT_EQ(item.lock()->MouseDown(c.press.x(), c.press.y()), c.press == QPoint(3, 5));
    EXPECT_NE(bar.TabList[3]->Left, 0);  // the press had the bar lay out and repaint
    // The extra tab served the layout check alone. It goes before keepTabs is set and the log
    // cleared, so that the refusal and the log concern the release only.
    bar.RemoveTab(3);
    bar.keepTabs = c.refuse;
    bar.log.clear();
    // The temporary from lock() owns the item until the statement ends, so the item outlasts its
    // own removal inside MouseUp. When the removal is refused the tab stays, yet the item's
    // Removed event still fires.
    item.lock()->MouseUp(c.release.x(), c.release.y());
    EXPECT_EQ(bar.TabCount(), c.tabsAfter);
    EXPECT_EQ(bar.log, c.log);
  }
}

TEST(MivoTabItem, WithoutABarTheMouseChangesNothing) {
  std::shared_ptr<MivoTabItem> item;
  {
    TestBar bar;
    bar.OpenWith(2);
    item = bar.TabList[1];
    EXPECT_EQ(item->Parent(), &bar);
  }
  EXPECT_EQ(item->Parent(), nullptr);
  int removed = 0;
  item->Events.Removed = [&] { ++removed; };
  EXPECT_FALSE(item->MouseDown(3, 5));
  item->MouseUp(3, 5);
  EXPECT_EQ(removed, 0);
}

TEST(MivoTabItem, EventsCountAsImplementedWhenTheyHaveAHandler) {
  auto item = LoneItem();
  EXPECT_FALSE(item->IsEventImplemented("PaintTitle"));
  item->Events.PaintTitle = [](const AreaGraphics&) { return false; };
  // Event names are matched without regard to case, and a handler counts even if it answers false
  // and leaves the drawing to the default.
  EXPECT_TRUE(item->IsEventImplemented("painttitle"));
  EXPECT_FALSE(item->IsEventImplemented("PaintInfo"));
}

// A subclass sets its look in its own Open, after the add-tab item's setup.
class ThemedAddTab : public MivoTabAddTabItem {
 public:
  explicit ThemedAddTab(MivoTabBar* bar) : MivoTabAddTabItem(bar) {
    // Set in the constructor, so the handler is in place before Create opens the item. Reading 20
    // shows that the narrow width is set before Open; the field stays -1 if Open never runs.
    Events.Open = [this] { widthAtOpen = Width; };
  }
  int64_t widthAtOpen = -1;
};

TEST(MivoTabAddTabItem, IsANarrowTabWithAPlusOnAClearPicture) {
  auto add = MivoTabItem::Create<ThemedAddTab>(nullptr);
  EXPECT_EQ(add->widthAtOpen, 20);
  EXPECT_EQ(add->Title, "");
  EXPECT_EQ(add->Width, 20);
  EXPECT_FALSE(add->HasCloseBox);
  EXPECT_EQ(add->IconSize, 16);
  EXPECT_EQ(add->AreaIcon(), (sRect{1, 1, 16, 16}));
  const QImage& plus = add->Icon();
  ASSERT_EQ(plus.size(), QSize(16, 16));
  // A 2 x 2 pen: the bars cover x 5..12 of rows 8..9 and rows 5..12 of columns 8..9.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool inPlus = (y >= 8 && y <= 9 && x >= 5 && x <= 12) || (x >= 8 && x <= 9 && y >= 5 && y <= 12);
      ASSERT_EQ(plus.pixel(x, y), inPlus ? qRgba(0xAA, 0xAA, 0xAA, 255) : qRgba(0, 0, 0, 0)) << x << "," << y;
    }
  }
  add->BorderColor = Qt::black;  // drawn once: the plus keeps its colour
  EXPECT_EQ(add->Icon().pixel(8, 8), qRgba(0xAA, 0xAA, 0xAA, 255));
  // Painted 1 : 1 into its square.
  const QImage image = Render(*add, 20, 20);
  // The added 1 is the icon's offset in the tab. Picture column 4, one left of the bar, is clear,
  // so the tab's fill must show through.
  EXPECT_EQ(image.pixel(1 + 5, 1 + 8), kBorder);
  EXPECT_EQ(image.pixel(1 + 8, 1 + 12), kBorder);
  EXPECT_EQ(image.pixel(1 + 4, 1 + 8), kFill);
}

TEST(MivoTabAddTabItem, APressInsideAppendsASelectedTab) {
  TestBar bar;
  bar.OpenWith(2, 0);
  auto add = bar.SysTabList[0];
  EXPECT_FALSE(add->MouseDown(21, 10));  // outside
  EXPECT_EQ(bar.TabCount(), 2);
  EXPECT_FALSE(add->MouseDown(10, 10));
  EXPECT_EQ(bar.TabCount(), 3);
  EXPECT_EQ(bar.CrIndex(), 2);
  EXPECT_EQ(bar.log, QStringList({"added t2"}));
  // A third tab with Left still 0 shows that no layout has run, whereas a press on an ordinary tab
  // has the bar lay out at once.
  EXPECT_EQ(bar.TabList[2]->Left, 0);  // no repaint asked

  auto lone = MivoTabItem::Create<MivoTabAddTabItem>(nullptr);
  EXPECT_FALSE(lone->MouseDown(10, 10));
}

}  // namespace
