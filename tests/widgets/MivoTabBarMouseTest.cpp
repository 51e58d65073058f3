// The tab bar's input: clicks, close boxes, the add-tab item, hover notices, foreign drags and
// drops, driven by real Qt events.
#include "TabMouseTestSupport.h"

#include <QGuiApplication>

namespace {

using namespace WidgetsTest;

// Four tabs in a 605 x 23 bar: t0 at 1, t1 at 122, t2 at 243, t3 at 364, each 120 wide and 20
// high; the add-tab item at 485 .. 505; empty bar beyond. Close boxes span item x 2 .. 14,
// y 4 .. 16; titles begin at item x 34.
constexpr int kTabLeft[] = {1, 122, 243, 364};
constexpr int kAddTabX = 495;
QPoint Title(int tab) { return {kTabLeft[tab] + 60, 10}; }
QPoint CloseBox(int tab) { return {kTabLeft[tab] + 8, 10}; }

class MivoTabBarMouseTest : public TimedTest {
 protected:
  void SetUp() override { bar_.OpenWith(4, 0); }
  MouseBar bar_;
};

TEST_F(MivoTabBarMouseTest, AClickSelectsOnTheReleaseAndTheSelectedTabStaysQuiet) {
  EXPECT_TRUE(Press(&bar_, Title(1)));
  EXPECT_EQ(bar_.log, QStringList());  // nothing on the press
  EXPECT_EQ(bar_.CrIndex(), 0);
  Release(&bar_, Title(1) + QPoint(2, 1));  // a small move is still a click
  EXPECT_EQ(bar_.log, QStringList({"changed t0>t1"}));

  bar_.log.clear();
  EXPECT_TRUE(Press(&bar_, Title(1)));
  Release(&bar_, Title(1));
  EXPECT_EQ(bar_.log, QStringList());
  EXPECT_EQ(bar_.DragMode, 0);
  EXPECT_FALSE(bar_.DraggingTabItem);
}

TEST_F(MivoTabBarMouseTest, APressOffEveryItemOrWithAnotherButtonIsRefused) {
  EXPECT_FALSE(Press(&bar_, {560, 10}));  // empty bar space
  EXPECT_EQ(bar_.DragMode, 0);
  EXPECT_FALSE(SendMouse(&bar_, QEvent::MouseButtonPress, Title(1), Qt::RightButton, Qt::RightButton));
  EXPECT_FALSE(bar_.DraggingTabItem);
  Release(&bar_, Title(1));
  EXPECT_EQ(bar_.log, QStringList());
}

TEST_F(MivoTabBarMouseTest, TheCloseBoxRemovesItsTabOnlyWhenReleasedOnIt) {
  EXPECT_TRUE(Press(&bar_, CloseBox(2)));
  EXPECT_EQ(bar_.DragMode, 1);
  Release(&bar_, Title(2));  // released elsewhere
  EXPECT_EQ(bar_.log, QStringList());
  EXPECT_EQ(bar_.TabCount(), 4);

  Press(&bar_, CloseBox(2));
  DragTo(&bar_, CloseBox(2) + QPoint(0, 20));  // a taken press never becomes a tab drag
  EXPECT_EQ(bar_.DragMode, 1);
  Release(&bar_, CloseBox(2) + QPoint(1, 1));
  EXPECT_EQ(bar_.log, QStringList({"removing t2 sel 0", "removed t2"}));
  EXPECT_EQ(bar_.Titles(), QStringList({"t0", "t1", "t3"}));
  EXPECT_EQ(bar_.DragMode, 0);
}

TEST_F(MivoTabBarMouseTest, TheAddTabItemAppendsASelectedTabDuringThePressOnly) {
  EXPECT_TRUE(Press(&bar_, {kAddTabX, 10}));
  EXPECT_EQ(bar_.log, QStringList({"added t4"}));
  EXPECT_EQ(bar_.CrIndex(), 4);
  Release(&bar_, {kAddTabX, 10});
  EXPECT_EQ(bar_.log, QStringList({"added t4"}));
  EXPECT_EQ(bar_.TabCount(), 5);
  EXPECT_EQ(bar_.CrIndex(), 4);
}

TEST_F(MivoTabBarMouseTest, HoverNoticesFollowThePointerFromTabToTabAndOff) {
  HoverTo(&bar_, CloseBox(2));
  EXPECT_TRUE(bar_.Tab(2).IsCloseBoxFocused);
  EXPECT_EQ(bar_.LastFocusIndex, 2);

  HoverTo(&bar_, CloseBox(3));  // exit from 2, enter and move on 3
  EXPECT_FALSE(bar_.Tab(2).IsCloseBoxFocused);
  EXPECT_TRUE(bar_.Tab(3).IsCloseBoxFocused);
  EXPECT_EQ(bar_.LastFocusIndex, 3);

  HoverTo(&bar_, Title(3));  // within the tab: a move in its own coordinates
  EXPECT_FALSE(bar_.Tab(3).IsCloseBoxFocused);
  HoverTo(&bar_, CloseBox(3) + QPoint(3, 3));
  EXPECT_TRUE(bar_.Tab(3).IsCloseBoxFocused);

  HoverTo(&bar_, {kAddTabX, 10});  // the add-tab item gets no notices: off the tabs
  EXPECT_FALSE(bar_.Tab(3).IsCloseBoxFocused);
  EXPECT_EQ(bar_.LastFocusIndex, -1);

  bar_.Tab(3).IsCloseBoxFocused = true;
  HoverTo(&bar_, {560, 10});  // on over empty space: nobody is told anything
  EXPECT_TRUE(bar_.Tab(3).IsCloseBoxFocused);
  EXPECT_EQ(bar_.LastFocusIndex, -1);
}

TEST_F(MivoTabBarMouseTest, LeavingTheBarGivesTheLastHoveredTabItsExit) {
  HoverTo(&bar_, CloseBox(1));
  ASSERT_TRUE(bar_.Tab(1).IsCloseBoxFocused);
  input_->MoveTo(9000, 9000);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&bar_, &leave);
  EXPECT_FALSE(bar_.Tab(1).IsCloseBoxFocused);
  EXPECT_EQ(bar_.LastFocusIndex, -1);

  HoverTo(&bar_, CloseBox(1));  // coming back is an enter again
  EXPECT_TRUE(bar_.Tab(1).IsCloseBoxFocused);
}

TEST_F(MivoTabBarMouseTest, AForeignDragSwitchesTabsOnlyAfterHalfASecondOverTheBar) {
  const auto files = FileDrag();
  EXPECT_TRUE(DragEnterAt(&bar_, files.get(), Title(1)));
  DragMoveAt(&bar_, files.get(), Title(1));
  clock_->Advance(500 * kMs);
  DragMoveAt(&bar_, files.get(), Title(1));
  bar_.DragWaitAction();
  EXPECT_EQ(bar_.log, QStringList());  // exactly half a second: not yet

  clock_->Advance(1 * kMs);
  bar_.DragWaitAction();  // resting: the timer re-runs the rule at the last position
  EXPECT_EQ(bar_.log, QStringList({"changed t0>t1"}));
  DragMoveAt(&bar_, files.get(), Title(3));  // afterwards every tab passed over is selected
  DragMoveAt(&bar_, files.get(), {kAddTabX, 10});
  DragMoveAt(&bar_, files.get(), Title(3));
  EXPECT_EQ(bar_.log, QStringList({"changed t0>t1", "changed t1>t3"}));

  bar_.log.clear();
  DragLeave(&bar_);
  EXPECT_EQ(bar_.DragEnterTime, 0);
  clock_->Advance(200 * kMs);
  DragEnterAt(&bar_, files.get(), Title(0));  // re-entering restarts the half second
  clock_->Advance(400 * kMs);
  DragMoveAt(&bar_, files.get(), Title(0));
  bar_.DragWaitAction();
  EXPECT_EQ(bar_.log, QStringList());
  clock_->Advance(101 * kMs);
  bar_.DragWaitAction();
  EXPECT_EQ(bar_.log, QStringList({"changed t3>t0"}));
}

TEST_F(MivoTabBarMouseTest, OnlyTheDataTheWindowAcceptsEntersTheBar) {
  QMimeData text;
  text.setText(QStringLiteral("words"));
  EXPECT_FALSE(DragEnterAt(&bar_, &text, Title(1)));
  EXPECT_EQ(bar_.DragEnterTime, 0);
  QMimeData web;
  web.setUrls({QUrl(QStringLiteral("https://example.org/a.jpg"))});
  EXPECT_FALSE(DragEnterAt(&bar_, &web, Title(1)));

  bar_.AcceptsDrag = [](const QMimeData* data) { return data->hasText(); };
  EXPECT_TRUE(DragEnterAt(&bar_, &text, Title(1)));
  EXPECT_GT(bar_.DragEnterTime, 0);
}

TEST_F(MivoTabBarMouseTest, ADropOnATabSelectsItThenReportsIt) {
  const auto files = FileDrag();
  const struct {
    QPoint at;
    bool taken;
    QStringList log;
  } cases[] = {
      {Title(2), true, {"changed t0>t2", "drop 2"}},
      {Title(2), true, {"drop 2"}},  // the selected tab now
      {{kAddTabX, 10}, false, {}},
      {{560, 10}, false, {}},
  };
  for (const auto& c : cases) {
    bar_.log.clear();
    DragEnterAt(&bar_, files.get(), c.at);
    EXPECT_EQ(DropAt(&bar_, files.get(), c.at), c.taken) << c.at.x();
    EXPECT_EQ(bar_.log, c.log) << c.at.x();
    EXPECT_EQ(bar_.DragEnterTime, 0);  // the drag is over
  }
}

}  // namespace
