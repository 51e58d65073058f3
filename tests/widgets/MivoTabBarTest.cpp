/*
 * Drives the tab bar through its direct calls rather than mouse events: opening, inserting,
 * selecting, removing, reordering, tearing off, layout, slides, hit tests, group lookup and
 * rendering. Actions change the tab list and selection at once and report through handlers that
 * the test bar writes to its log, so most tests compare titles, selected index and log together.
 * Layout then gives a tab its target in Left, while PhysicalLeft travels there as the tween
 * container is ticked. Time comes from the fixture's clock, so a slide advances only when a test
 * moves the clock and then calls Action.
 */
#include "TabBarTestSupport.h"
#include "widgets/MivoTabAddTabItem.h"
#include "widgets/MivoTabSepBar.h"
#include "widgets/MivoTween.h"
#include "widgets/MivoTweenContainer.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace {

using namespace WidgetsTest;

// Holds one bar for tests of a single bar. Table-driven tests build a new local bar for each row
// instead, so titles and log start afresh.
class MivoTabBarTest : public TimedTest {
 protected:
  // Lets every slide end.
  void FinishSlides() {
    // 100000 ms outlasts any slide here: at 2 ms per pixel, even the full 605 px of the bar takes
    // 1211 ms.
    clock_->Advance(100000 * kMs);
    // Moving the clock alone changes nothing; this tick applies the new time and drops the
    // finished tweens.
    bar_.TweenContainer().Action();
  }
  // Collects the layout targets, not the painted positions, so it can be compared right after a
  // layout without finishing the slides.
  std::vector<int64_t> Lefts() const {
    std::vector<int64_t> lefts;
    for (const auto& t : bar_.TabList) lefts.push_back(t->Left);
    return lefts;
  }

  TestBar bar_;
};

TEST_F(MivoTabBarTest, OpensOnceAtTheFirstShowWithOneSelectedTabAndTheAddTabItem) {
  EXPECT_EQ(bar_.TabCount(), 0);  // nothing before opening
  EXPECT_FALSE(bar_.SepBar);
  bar_.show();
  EXPECT_EQ(bar_.log, QStringList({"open 1+1"}));  // raised once the lists and separator exist
  EXPECT_EQ(bar_.TabCount(), 1);
  EXPECT_EQ(bar_.CrIndex(), 0);
  ASSERT_EQ(bar_.SysTabList.size(), 1u);
  EXPECT_TRUE(std::dynamic_pointer_cast<MivoTabAddTabItem>(bar_.SysTabList[0]));
  EXPECT_TRUE(bar_.SepBar);
  EXPECT_TRUE(bar_.CrTab()->IsSelected);  // painted, so laid out
  EXPECT_EQ(bar_.CrTab()->Left, 1);
  EXPECT_EQ(bar_.focusPolicy(), Qt::NoFocus);

  // A second show and an explicit Open must both find the bar already open: another "open" entry
  // or a second tab would mean the setup ran twice.
  bar_.hide();
  bar_.show();
  bar_.Open();
  EXPECT_EQ(bar_.log, QStringList({"open 1+1"}));
  EXPECT_EQ(bar_.TabCount(), 1);
}

TEST_F(MivoTabBarTest, InsertNewTabKeepsOrMovesTheSelectionWithoutTabChanged) {
  bar_.OpenWith(3, 2);
  // Inserting at 0 pushes the selected t2 from index 2 to 3, so the index has to change for the
  // selection to stay on the same tab.
  bar_.InsertNewTab(false, 0);
  EXPECT_EQ(bar_.Titles(), QStringList({"t3", "t0", "t1", "t2"}));
  EXPECT_EQ(bar_.CrIndex(), 3);
  EXPECT_EQ(bar_.CrTab()->Title, "t2");

  bar_.InsertNewTab(false, 4);  // beyond the last index: appended
  EXPECT_EQ(bar_.Titles(), QStringList({"t3", "t0", "t1", "t2", "t4"}));
  EXPECT_EQ(bar_.CrIndex(), 3);

  // An index of -1 appends too. Selecting the new tab moves the index from 3 to 5, yet the log
  // gets only "added t5" and no "changed" entry.
  bar_.InsertNewTab(true, -1);
  EXPECT_EQ(bar_.Titles().last(), "t5");
  EXPECT_EQ(bar_.CrIndex(), 5);
  EXPECT_EQ(bar_.log, QStringList({"added t3", "added t4", "added t5"}));
}

TEST_F(MivoTabBarTest, ChangeTabClampsAndReportsOnlyAMove) {
  bar_.OpenWith(3, 0);
  // With three tabs 99 is clamped to 2 and -5 to 0. The call with 2 in between hits the tab
  // already selected and must log nothing.
  bar_.ChangeTab(99);
  EXPECT_EQ(bar_.CrIndex(), 2);
  bar_.ChangeTab(2);
  bar_.ChangeTab(-5);
  EXPECT_EQ(bar_.CrIndex(), 0);
  EXPECT_EQ(bar_.log, QStringList({"changed t0>t2", "changed t2>t0"}));
}

TEST_F(MivoTabBarTest, RemoveTabFixesTheSelectionAndAsksFirst) {
  // Removing the selected tab keeps its index, so the next tab takes over (row 2: index 1 goes
  // from t1 to t2), unless it was the last, when the index drops by one (row 1: 2 to 1). Removing
  // an earlier tab lowers the index so the same tab stays selected (row 3). An index outside the
  // list does not even raise the question to the handler.
  const struct {
    int tabs, selected, remove;
    QStringList left;
    int64_t selectedAfter;
    QStringList log;
  } cases[] = {
      {3, 2, 2, {"t0", "t1"}, 1, {"removing t2 sel 2", "removed t2"}},
      {4, 1, 1, {"t0", "t2", "t3"}, 1, {"removing t1 sel 1", "removed t1"}},
      {3, 2, 0, {"t1", "t2"}, 1, {"removing t0 sel 2", "removed t0"}},
      {3, 0, 2, {"t0", "t1"}, 0, {"removing t2 sel 0", "removed t2"}},
      {3, 1, 3, {"t0", "t1", "t2"}, 1, {}},
      {3, 1, -1, {"t0", "t1", "t2"}, 1, {}},
      {1, 0, 0, {"t0"}, 0, {}},  // the only tab stays, silently
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 tabs, selected %2, remove %3").arg(c.tabs).arg(c.selected).arg(c.remove).toStdString());
    TestBar bar;
    bar.OpenWith(c.tabs, c.selected);
    bar.RemoveTab(c.remove);
    EXPECT_EQ(bar.Titles(), c.left);
    EXPECT_EQ(bar.CrIndex(), c.selectedAfter);
    EXPECT_EQ(bar.log, c.log);
  }
}

TEST_F(MivoTabBarTest, ARemovalRefusedByTheHandlerChangesNothing) {
  bar_.OpenWith(3, 2);
  // Makes the handler refuse. The log then ends at "removing", with no "removed" entry, and both
  // list and selection stay as they were.
  bar_.keepTabs = true;
  bar_.RemoveTab(2);
  EXPECT_EQ(bar_.Titles(), QStringList({"t0", "t1", "t2"}));
  EXPECT_EQ(bar_.CrIndex(), 2);
  EXPECT_EQ(bar_.log, QStringList({"removing t2 sel 2"}));
}

TEST_F(MivoTabBarTest, TabReorderCarriesTheSelection) {
  // The target is the tab's index after the move. In row 1, t0 goes to the end, so the selected t1
  // shifts from 1 to 0; in rows 3 and 4 the moved tab is the selected one and takes the selection
  // along; in row 5 the selected tab lies outside the moved range and keeps its index.
  const struct {
    int from, to, selected;
    QStringList order;
    int64_t selectedAfter;
  } cases[] = {
      {0, 2, 1, {"t1", "t2", "t0"}, 0},
      {2, 0, 1, {"t2", "t0", "t1"}, 2},
      {1, 2, 1, {"t0", "t2", "t1"}, 2},
      {1, 0, 1, {"t1", "t0", "t2"}, 0},
      {0, 1, 2, {"t1", "t0", "t2"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1>%2 selected %3").arg(c.from).arg(c.to).arg(c.selected).toStdString());
    TestBar bar;
    bar.OpenWith(3, c.selected);
    bar.TabReorder(c.from, c.to);
    EXPECT_EQ(bar.Titles(), c.order);
    EXPECT_EQ(bar.CrIndex(), c.selectedAfter);
    // Each arg call replaces every occurrence of the lowest-numbered marker, so "from" fills both
    // the title and the start index. That works because tab i is titled "ti" in a fresh bar.
    EXPECT_EQ(bar.log, QStringList({QStringLiteral("reordered t%1 %1>%2").arg(c.from).arg(c.to)}));
  }
  bar_.OpenWith(3, 1);
  bar_.TabReorder(1, 1);
  bar_.TabReorder(-1, 1);
  // The tab count is no valid target for a reorder, as the last position is 2 here. A tear-off
  // differs: it accepts the target bar's count as "after the last tab".
  bar_.TabReorder(0, 3);
  EXPECT_EQ(bar_.Titles(), QStringList({"t0", "t1", "t2"}));
  EXPECT_TRUE(bar_.log.isEmpty());
}

TEST_F(MivoTabBarTest, TabTearoffValidatesAndLeavesTheMoveToItsHandler) {
  bar_.OpenWith(3);
  TestBar target;
  target.OpenWith(2);
  bar_.TabTearoff(1, &bar_, 0);      // same bar
  bar_.TabTearoff(3, &target, 0);    // no such tab
  bar_.TabTearoff(-1, nullptr, 0);
  bar_.TabTearoff(1, &target, 3);    // beyond the target's count
  bar_.TabTearoff(1, &target, -1);
  EXPECT_TRUE(bar_.log.isEmpty());
  bar_.TabTearoff(1, &target, 2);    // after the target's last tab
  bar_.TabTearoff(2, nullptr, 0);    // outside every bar
  EXPECT_EQ(bar_.log, QStringList({"tearoff t1 1 bar 2", "tearoff t2 2 nil 0"}));
  // Both counts are unchanged because the bar only reports the tear-off; moving the tab is left to
  // whoever handles the event.
  EXPECT_EQ(bar_.TabCount(), 3);
  EXPECT_EQ(target.TabCount(), 2);
}

TEST_F(MivoTabBarTest, EventsCountAsImplementedWhenTheyHaveAHandler) {
  MivoTabBar bar;
  EXPECT_FALSE(bar.IsEventImplemented("TabAdded"));
  bar.Events.TabAdded = [](const MivoTabBar::ItemPtr&) {};
  bar.Events.PaintBackground = [](const AreaGraphics&) { return false; };
  EXPECT_TRUE(bar.IsEventImplemented("TabAdded"));
  // The lookup ignores case. A known event without a handler and an unknown name both answer
  // false, so a caller can't tell them apart this way.
  EXPECT_TRUE(bar.IsEventImplemented("paintbackground"));
  EXPECT_FALSE(bar.IsEventImplemented("TabRemoved"));
  EXPECT_FALSE(bar.IsEventImplemented("NoSuchEvent"));
}

TEST_F(MivoTabBarTest, TenTabsOverlapAndTheLastOnesAreCutBeforeTheAddTabItem) {
  bar_.OpenWith(10, 0);
  // The selected tab gets a slot of 121 (1 to 122) and the others share the rest: (605 + 1 - 3 -
  // 120 - 21) / 9 = 51.3, cut to 51. So 122 is followed by 173, and the last tab stands at 530.
  EXPECT_EQ(Lefts(), (std::vector<int64_t>{1, 122, 173, 224, 275, 326, 377, 428, 479, 530}));
  for (int i = 0; i < 10; ++i) {
    const auto& t = bar_.TabList[i];
    // Tabs are cut at 605 - 21 = 584: the one at 479 keeps 105 and the one at 530 keeps 54, while
    // the one at 428 would end at 548 and stays whole.
    EXPECT_EQ(t->Width, i == 8 ? 105 : i == 9 ? 54 : 120) << i;
    EXPECT_EQ(t->Height, 20);
    EXPECT_EQ(t->IconSize, 16);
    EXPECT_EQ(t->IsSelected, i == 0);
  }
  const auto& add = bar_.SysTabList[0];
  EXPECT_EQ(add->Left, 581);
  EXPECT_EQ(add->Width, 20);
  EXPECT_EQ(add->Height, 20);
  EXPECT_EQ(add->IconSize, 16);  // left as the item has it

  // The selected tab keeps a full slot wherever it stands.
  bar_.ChangeTab(4);
  // The wide slot moves with the selection: tab 4 now runs from 205 to 326, and the gap after tab
  // 0 shrinks from 121 to 51.
  bar_.Arrange();
  EXPECT_EQ(Lefts(), (std::vector<int64_t>{1, 52, 103, 154, 205, 326, 377, 428, 479, 530}));
}

TEST_F(MivoTabBarTest, NarrowBarsCutTheTabAndMayStackTabs) {
  bar_.resize(100, 23);
  bar_.OpenWith(1);
  EXPECT_EQ(bar_.TabList[0]->Width, 78);  // up to where the add-tab item begins (79)
  EXPECT_EQ(bar_.SysTabList[0]->Left, 122);

  TestBar tiny;
  tiny.resize(40, 23);
  tiny.OpenWith(3, 0);
  // step = (40 + 1 - 3 - 120 - 21) / 2 = -51.5, cut to -51: the later tabs stand left of the
  // first one; a tab past where the add-tab item begins has width 0.
  std::vector<int64_t> lefts;
  for (const auto& t : tiny.TabList) lefts.push_back(t->Left);
  EXPECT_EQ(lefts, (std::vector<int64_t>{1, 122, 72}));
  EXPECT_EQ(tiny.TabList[1]->Width, 0);
}

TEST_F(MivoTabBarTest, AMovedTabSlidesTwoMillisecondsPerPixelAndFiveTimesSlowerWithAlt) {
  for (bool alt : {false, true}) {
    SCOPED_TRACE(alt ? "Alt" : "plain");
    TestBar bar;
    bar.OpenWith(1);
    clock_->Advance(100000 * kMs);
    bar.TweenContainer().Action();
    EXPECT_EQ(bar.TweenContainer().Mode(), TimerMode::Off);

    // The modifier must be set before the insertion and layout below, which start the slide whose
    // length it decides.
    input_->modifiers = alt ? Qt::AltModifier : Qt::NoModifier;
    bar.InsertNewTab(false, -1);  // a new tab starts at 0 and slides to 122
    bar.Arrange();
    const auto tab = bar.TabList[1];
    EXPECT_EQ(tab->Left, 122);
    EXPECT_EQ(tab->PhysicalLeft, 0);
    EXPECT_EQ(bar.TweenContainer().Mode(), TimerMode::Multiple);
    EXPECT_EQ(bar.TweenContainer().Period(), 50);

    // The slide lasts a millisecond longer than the distance alone gives: 245 ms for 122 px, or
    // 1221 ms with Alt. The test stops one millisecond short to show that the tab has not arrived
    // yet.
    const int64_t duration = alt ? 10 * 122 + 1 : 2 * 122 + 1;
    clock_->Advance((duration - 1) * kMs);
    bar.TweenContainer().Action();
    EXPECT_GT(tab->PhysicalLeft, 100);
    EXPECT_LT(tab->PhysicalLeft, 122);
    EXPECT_EQ(bar.TweenContainer().Mode(), TimerMode::Multiple);

    // The add-tab item moved by 121 px: it ended 2 (or 10) ms earlier.
    clock_->Advance(1 * kMs);
    bar.TweenContainer().Action();
    EXPECT_EQ(tab->PhysicalLeft, 122);
    EXPECT_EQ(bar.SysTabList[0]->PhysicalLeft, 243);
    // Finished tweens leave the container, and with none left its timer stops, so an idle bar is
    // not ticked.
    EXPECT_EQ(bar.TweenContainer().Count(), 0);
    EXPECT_EQ(bar.TweenContainer().Mode(), TimerMode::Off);
  }
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // Returning false lets the paint event go on to the bar, so counting does not suppress the
    // painting.
    return false;
  }
};

TEST_F(MivoTabBarTest, EveryTickOfTheSlidesRepaintsTheBar) {
  MivoTabBar fresh;
  EXPECT_EQ(fresh.TweenContainer().Period(), 25);
  EXPECT_EQ(fresh.TweenContainer().DefaultTweenType, MivoTween::EaseOut);
  EXPECT_TRUE(fresh.TweenContainer().RemovedFinished);

  bar_.show();
  FinishSlides();
  // Delivers the paint events still pending from the first show before the counter is installed;
  // otherwise they would be counted below.
  QCoreApplication::processEvents();
  PaintCounter counter;
  bar_.installEventFilter(&counter);
  bar_.InsertNewTab(false, -1);
  bar_.Arrange();  // lays out without asking for a repaint
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 0);
  clock_->Advance(50 * kMs);
  bar_.TweenContainer().Action();
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 1);
}

TEST_F(MivoTabBarTest, AnUnchangedTargetKeepsItsSlideAChangedOneRestartsWherePainted) {
  bar_.OpenWith(3, 0);
  FinishSlides();
  bar_.InsertNewTab(false, -1);
  bar_.Arrange();
  const auto tab = bar_.TabList[3];
  const int64_t target = tab->Left;
  ASSERT_EQ(target, 364);
  clock_->Advance(100 * kMs);
  bar_.TweenContainer().Action();
  const int64_t from = tab->PhysicalLeft;
  ASSERT_GT(from, 0);
  ASSERT_LT(from, target);

  bar_.Arrange();  // nothing moved: the slide keeps its timing (a restart would end sooner)
  EXPECT_EQ(tab->PhysicalLeft, from);
  // The full slide takes 2 * 364 + 1 = 729 ms. With the 100 ms already spent, this brings it to
  // 728 ms, one short of the end.
  clock_->Advance((2 * target - 100) * kMs);
  bar_.TweenContainer().Action();
  EXPECT_EQ(tab->PhysicalLeft, target - 1);
  clock_->Advance(1 * kMs);
  bar_.TweenContainer().Action();
  EXPECT_EQ(tab->PhysicalLeft, target);
  EXPECT_EQ(bar_.TweenContainer().Mode(), TimerMode::Off);

  bar_.InsertNewTab(false, -1);  // t4 slides in from 0
  bar_.Arrange();
  const auto last = bar_.TabList[4];
  clock_->Advance(100 * kMs);
  bar_.TweenContainer().Action();
  const int64_t painted = last->PhysicalLeft;
  // The fifth tab had squeezed the slots; with four tabs left they are 121 wide again, which puts
  // the last one at 1 + 3 * 121 = 364.
  bar_.RemoveTab(0);  // every tab moves one slot left: the target becomes 364
  bar_.Arrange();
  EXPECT_EQ(last->Left, 364);
  EXPECT_EQ(last->PhysicalLeft, painted);
  // The restarted slide is timed by the distance still to go from the painted position, not from
  // 0, and its clock begins at the layout above.
  const int64_t duration = 2 * std::abs(364 - painted) + 1;
  clock_->Advance((duration - 1) * kMs);
  bar_.TweenContainer().Action();
  EXPECT_NE(last->PhysicalLeft, 364);
  clock_->Advance(1 * kMs);
  bar_.TweenContainer().Action();
  EXPECT_EQ(last->PhysicalLeft, 364);
  EXPECT_EQ(bar_.TweenContainer().Mode(), TimerMode::Off);
}

TEST_F(MivoTabBarTest, HitTestsFavourTheTabPaintedOnTop) {
  bar_.OpenWith(10, 0);
  // Right edges count as inside: 121 still belongs to tab 0 (1 + 120) and 584 to tab 9 (530 + 54).
  // Where tabs overlap the later one answers, as at 173. The insert test lets tab 1, right after
  // the selected tab, answer early, from 53, which is 120 before tab 2's left edge at 173.
  const struct {
    int64_t x;
    int64_t plain, forInsert;
  } cases[] = {
      {0, -1, -1},   {1, 0, 0},     {52, 0, 0},    {53, 0, 1},   {121, 0, 1},  {122, 1, 1},
      {172, 1, 1},   {173, 2, 2},   {530, 9, 9},   {584, 9, 9},  {585, -1, -1}, {590, -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bar_.TabIndexAtPoint(c.x, false), c.plain) << c.x;
    EXPECT_EQ(bar_.TabIndexAtPoint(c.x, true), c.forInsert) << c.x;
  }
  // While the selected tab itself is dragged, the insert test is the plain one.
  bar_.DraggingTabItem = bar_.CrTab();
  EXPECT_EQ(bar_.TabIndexAtPoint(53, true), 0);

  // After the selected tab 8, the last tab answers up to D before its right edge.
  bar_.DraggingTabItem = nullptr;
  bar_.ChangeTab(8);
  bar_.Arrange();
  const auto& last = bar_.TabList[9];
  // The selected tab 8 stands at 409 and the last tab at 530 with width 54, so this edge is 584.
  // The points tested, 464 and 463, both lie on tab 8, and only the insert test gives the first of
  // them to tab 9.
  const int64_t e = last->Left + last->Width;
  EXPECT_EQ(bar_.TabIndexAtPoint(e - 120, true), 9);
  EXPECT_EQ(bar_.TabIndexAtPoint(e - 121, true), 8);
  EXPECT_EQ(bar_.TabIndexAtPoint(e - 121, false), 8);
}

TEST_F(MivoTabBarTest, SysItemsAnswerWhenVisibleAndPointsTurnLocal) {
  bar_.OpenWith(10, 0);
  const auto add = bar_.SysTabList[0];
  EXPECT_EQ(bar_.SysTabIndexAtPoint(581), 0);
  EXPECT_EQ(bar_.SysTabIndexAtPoint(601), 0);
  EXPECT_EQ(bar_.SysTabIndexAtPoint(602), -1);
  EXPECT_EQ(bar_.TabAtPoint(590), add);
  EXPECT_EQ(bar_.TabAtPoint(300), bar_.TabList[4]);
  // A hidden item stops answering although its position is unchanged, so the point falls through
  // to nothing.
  add->Visible = false;
  EXPECT_EQ(bar_.TabAtPoint(590), nullptr);
  // Only x is shifted, by the tab's left edge: 130 - 122 = 8.
  EXPECT_EQ(bar_.toLocal(*bar_.TabList[1], 130, 7), (Coordinates::sPoint{8, 7}));
  EXPECT_EQ(bar_.IndexOf(add.get()), -1);
  EXPECT_EQ(bar_.IndexOf(bar_.TabList[3].get()), 3);
  EXPECT_EQ(bar_.GetAt(10), nullptr);
  EXPECT_EQ(bar_.GetAt(-1), nullptr);
}

TEST_F(MivoTabBarTest, InstancesAreFoundByGroupInAnyCaseUntilClosed) {
  auto viewer = std::make_unique<TestBar>();
  viewer->TabGroup = "PictureViewer";
  viewer->Open();
  bar_.Open();
  TestBar unopened;
  EXPECT_EQ(MivoTabBar::GetInstances("pictureVIEWER"), std::vector<MivoTabBar*>{viewer.get()});
  // An empty group name is matched like any other and is not a wildcard: the viewer is left out,
  // and so is the bar that was never opened.
  EXPECT_EQ(MivoTabBar::GetInstances(""), std::vector<MivoTabBar*>{&bar_});

  viewer->close();
  // The closed bar still exists as an object here, so closing alone must take it off the list.
  EXPECT_TRUE(MivoTabBar::GetInstances("PictureViewer").empty());
  auto other = std::make_unique<TestBar>();
  other->TabGroup = "pictureviewer";
  other->Open();
  EXPECT_EQ(MivoTabBar::GetInstances("PictureViewer"), std::vector<MivoTabBar*>{other.get()});
  // Destruction must take the bar off the list as well, or the lookup would return a dangling
  // pointer.
  other.reset();  // destroyed without closing
  EXPECT_TRUE(MivoTabBar::GetInstances("PictureViewer").empty());
}

TEST_F(MivoTabBarTest, RendersTabsOverlappingAndTheSeparatorWithAGapUnderTheSelectedTab) {
  bar_.OpenWith(10, 1);
  // The samples below expect the tabs at their targets: 1, then 52 for the selected tab, then 173
  // after its wide slot. A slide still running would shift the edges.
  FinishSlides();
  // Without titles no text can land on a sampled pixel.
  for (const auto& t : bar_.TabList) t->Title.clear();
  QImage image = bar_.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(image.size(), QSize(605, 23));
  const QRgb background = qRgb(0xEE, 0xEE, 0xEE), border = qRgb(0xAA, 0xAA, 0xAA);
  const QRgb fill = qRgb(0xF0, 0xF0, 0xF0), white = qRgb(255, 255, 255);
  EXPECT_EQ(image.pixel(0, 5), background);
  EXPECT_EQ(image.pixel(1, 5), border);        // tab 0's left edge
  EXPECT_EQ(image.pixel(30, 5), fill);
  EXPECT_EQ(image.pixel(52, 5), border);       // the selected tab 1 covers tab 0 from 52
  EXPECT_EQ(image.pixel(100, 5), white);
  EXPECT_EQ(image.pixel(171, 5), border);      // its right edge
  EXPECT_EQ(image.pixel(172, 5), background);  // its slot is one pixel wider
  EXPECT_EQ(image.pixel(173, 5), border);      // tab 2
  EXPECT_EQ(image.pixel(581, 5), border);      // the add-tab item
  EXPECT_EQ(image.pixel(603, 5), background);
  // Separator: white band, grey top row except under the selected tab.
  EXPECT_EQ(image.pixel(52, 20), border);
  // The gap lies between the selected tab's own edges: columns 53 to 170 are white, while 52 and
  // 171 keep the border colour, so the tab seems to run into the band below.
  EXPECT_EQ(image.pixel(53, 20), white);
  EXPECT_EQ(image.pixel(170, 20), white);
  EXPECT_EQ(image.pixel(171, 20), border);
  EXPECT_EQ(image.pixel(300, 21), white);
  EXPECT_EQ(image.pixel(300, 22), white);
}

}  // namespace
