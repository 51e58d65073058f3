// Tab dragging between windows: live reordering over the source window, tear-off into other
// windows of the group, the view modes and the window's own behaviour. The pointer and buttons
// are scripted, the clock is fake and the timers' handlers are called directly.
#include "core/ScreenInfo.h"
#include "support/LoggedRows.h"
#include "support/TestSupport.h"
#include "TabMouseTestSupport.h"
#include "widgets/MivoTabDragging.h"
#include "widgets/MivoTweenContainer.h"
#include "widgets/WindowOrder.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>

#include <memory>

namespace {

using namespace WidgetsTest;

// A window holding one bar of a group at (10, 5): 605 x 23 with three tabs t0 (selected),
// t1, t2 at 1, 122, 243 and the add-tab item at 364.
class GroupWindow : public QWidget {
 public:
  GroupWindow(const QString& name, QRect area, const QString& group = QString()) {
    setObjectName(name);
    bar = AddBar(name, group);
    setGeometry(area);
    show();
  }

  MouseBar* AddBar(const QString& name, const QString& group) {
    auto* added = new MouseBar();
    added->setParent(this);
    added->setObjectName(name);
    added->TabGroup = group;
    added->move(10, 5);
    added->OpenWith(3, 0);
    // Like the program's windows, the owner lays the bar out again after a change.
    added->Events.TabReordered = [added](const MivoTabBar::ItemPtr& item, int64_t from, int64_t to) {
      added->log << QStringLiteral("reordered %1 %2>%3").arg(item->Title).arg(from).arg(to);
      added->Paint();
    };
    return added;
  }

  MouseBar* bar = nullptr;
};

// The point of a bar at local (x, y) on the screen.
QPoint OnScreen(const QWidget* bar, int x, int y) { return bar->mapToGlobal(QPoint(x, y)); }

class MivoTabDraggingTest : public TimedTest {
 protected:
  void SetUp() override {
    source_ = std::make_unique<GroupWindow>("source", QRect(100, 100, 700, 200));
    other_ = std::make_unique<GroupWindow>("other", QRect(900, 100, 700, 200));
    viewer_ = std::make_unique<GroupWindow>("viewer", QRect(100, 400, 700, 200), "PictureViewer");
    for (MouseBar* bar : {source_->bar, other_->bar, viewer_->bar}) {
      bar->Events.TabTearoff = [this](const MivoTabBar::ItemPtr& item, int64_t index, MivoTabBar* toBar,
                                      int64_t toIndex) {
        tearoffs_ << QStringLiteral("%1 %2 %3 %4")
                         .arg(item->Title)
                         .arg(index)
                         .arg(toBar ? toBar->objectName() : QStringLiteral("nil"))
                         .arg(toIndex);
      };
    }
  }

  void TearDown() override {
    if (dragging_) dragging_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  MouseBar& Source() { return *source_->bar; }

  // Presses t1 of the source bar and moves 5 px: the drag starts.
  MivoTabDragging* StartDragOfT1() {
    const QPoint press(182, 10);
    input_->MoveTo(OnScreen(&Source(), press.x(), press.y()).x(), OnScreen(&Source(), press.x(), press.y()).y());
    input_->Press();
    EXPECT_TRUE(Press(&Source(), press));
    const QPoint moved = press + QPoint(5, 0);
    const QPoint global = OnScreen(&Source(), moved.x(), moved.y());
    input_->MoveTo(global.x(), global.y());
    DragTo(&Source(), moved);
    dragging_ = FindDragging();
    return dragging_;
  }

  // The pointer moves to a screen point and the window's timer ticks.
  void MoveAndTick(QPoint global) {
    input_->MoveTo(global.x(), global.y());
    dragging_->TimerCheckCursorAction();
  }

  // The button goes up at a screen point: the window's tick, then the bar's own release.
  void ReleaseAt(QPoint global) {
    input_->MoveTo(global.x(), global.y());
    input_->Release();
    dragging_->TimerCheckCursorAction();
    Release(&Source(), Source().mapFromGlobal(global));
  }

  // Lets the window's size tween run to its end in 50 ms steps; answers the widths seen.
  std::vector<int> RunSizeTween() {
    std::vector<int> widths;
    for (int step = 0; step < 12 && dragging_->TWC->Mode() != TimerMode::Off; ++step) {
      clock_->Advance(50 * kMs);
      dragging_->TWC->Action();
      widths.push_back(dragging_->width());
    }
    return widths;
  }

  static std::vector<MivoTabDragging*> DraggingWindows() {
    std::vector<MivoTabDragging*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<MivoTabDragging*>(w); d && d->isVisible()) found.push_back(d);
    return found;
  }
  static MivoTabDragging* FindDragging() {
    const std::vector<MivoTabDragging*> found = DraggingWindows();
    return found.size() == 1 ? found.front() : nullptr;
  }

  // The windows lie side by side beyond the test screen's edge: a screen that holds them all, so
  // that they open where they are put.
  ScopedFakeScreens screens_{{QRect(0, 0, 4000, 3000)}};
  std::unique_ptr<GroupWindow> source_, other_, viewer_;
  QPointer<MivoTabDragging> dragging_;
  QStringList tearoffs_;
};

TEST_F(MivoTabDraggingTest, AFivepixelMoveLiftsTheTabIntoOneWindowOverItsOwnPlace) {
  QLineEdit* field = new QLineEdit(source_.get());
  field->setGeometry(10, 100, 200, 24);
  field->show();
  source_->activateWindow();
  field->setFocus();
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), source_.get());
  ASSERT_EQ(QApplication::focusWidget(), field);

  ASSERT_TRUE(StartDragOfT1());
  EXPECT_EQ(Source().log, QStringList({"dragstarted t1"}));
  EXPECT_EQ(Source().DragMode, 11);
  EXPECT_FALSE(Source().GetAt(1)->Visible);
  EXPECT_EQ(DraggingWindows().size(), 1u);
  // The tab's place on the screen: bar at (110, 105), t1 at 122, 120 x 20.
  EXPECT_EQ(dragging_->geometry(), QRect(232, 105, 120, 20));
  EXPECT_EQ(dragging_->TabImg.size(), QSize(120, 20));
  EXPECT_NEAR(dragging_->windowOpacity(), 0.92, 0.01);
  ASSERT_TRUE(QGuiApplication::overrideCursor());
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);
  const std::vector<QWidget*> order = WindowOrder::FrontToBack();
  EXPECT_EQ(std::count(order.begin(), order.end(), dragging_.data()), 0);

  MoveAndTick(OnScreen(&Source(), 400, 100));  // the window follows, keeping the grab offset
  EXPECT_EQ(dragging_->pos(), QPoint(232 + 400 - 187, 105 + 100 - 10));
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), source_.get());
  EXPECT_EQ(QApplication::focusWidget(), field);

  ReleaseAt(OnScreen(&Source(), 400, 100));
  EXPECT_FALSE(QGuiApplication::overrideCursor());
  EXPECT_TRUE(DraggingWindows().empty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(dragging_);  // closed windows delete themselves
}

TEST_F(MivoTabDraggingTest, OverItsOwnWindowTheTabIsReorderedLiveAndTheReleaseTearsNothingOff) {
  TestSupport::LoggedRows rows;
  ASSERT_TRUE(StartDragOfT1());
  Source().log.clear();
  MoveAndTick(OnScreen(&Source(), 20, 150));  // below the bar, over t0's x
  MoveAndTick(OnScreen(&Source(), 30, 150));
  MoveAndTick(OnScreen(&Source(), 500, 120));  // beyond the last tab: its count, no move
  ReleaseAt(OnScreen(&Source(), 500, 120));

  QStringList own;
  for (const QString& row : rows.Take())
    if (row.startsWith("MivoTabDragging|")) own << row;
  EXPECT_EQ(own, QStringList({"MivoTabDragging|Moved:1 -> 0", "MivoTabDragging|Moved:0 -> 0",
                              "MivoTabDragging|Moved:0 -> 3", "MivoTabDragging|Uped"}));
  EXPECT_EQ(Source().log, QStringList({"reordered t1 1>0"}));  // the bar's release selects nothing
  EXPECT_EQ(Source().Titles(), QStringList({"t1", "t0", "t2"}));
  EXPECT_TRUE(tearoffs_.isEmpty());
  EXPECT_TRUE(Source().GetAt(0)->Visible);  // shown again by the bar's release
  EXPECT_EQ(Source().DragMode, 0);
}

TEST_F(MivoTabDraggingTest, AReleaseOverAnotherWindowOfTheGroupTearsTheTabOffIntoItsBar) {
  // other: content area (900, 100) .. (1600, 300), its bar at (910, 105).
  const struct {
    QPoint at;
    QString tearoff;
  } cases[] = {
      {{910 + 130, 200}, "t1 1 other 1"},  // over the selected tab's right part: after it
      {{910 + 60, 110}, "t1 1 other 0"},
      {{1600, 300}, "t1 1 other 3"},  // right and bottom edges are inside; beyond the tabs
      {{900, 100}, "t1 1 other 3"},
      {{1601, 300}, "t1 1 nil 0"},  // just outside: no window
      {{1600, 301}, "t1 1 nil 0"},
      {{300, 500}, "t1 1 nil 0"},  // a window of another group
  };
  for (const auto& c : cases) {
    tearoffs_.clear();
    ASSERT_TRUE(StartDragOfT1());
    ReleaseAt(c.at);
    EXPECT_EQ(tearoffs_, QStringList({c.tearoff})) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(Source().Titles(), QStringList({"t0", "t1", "t2"}));  // the handler moves it, not the bar
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(MivoTabDraggingTest, TheFrontmostWindowWinsAndInOneWindowTheLaterBar) {
  GroupWindow front("front", QRect(1200, 150, 700, 200));  // over the right part of other
  const QPoint shared(1300, 200);
  ASSERT_TRUE(StartDragOfT1());
  EXPECT_EQ(dragging_->TabBarForPoint(shared.x(), shared.y()), front.bar);
  other_->raise();
  EXPECT_EQ(dragging_->TabBarForPoint(shared.x(), shared.y()), other_->bar);
  front.raise();
  front.hide();  // a hidden window never matches
  EXPECT_EQ(dragging_->TabBarForPoint(shared.x(), shared.y()), other_->bar);

  MouseBar* second = other_->AddBar("second", QString());
  second->move(10, 60);
  EXPECT_EQ(dragging_->TabBarForPoint(1000, 110), second);
  ReleaseAt(OnScreen(second, 130, 5));
  EXPECT_EQ(tearoffs_, QStringList({"t1 1 second 1"}));
}

TEST_F(MivoTabDraggingTest, OffEveryWindowItGrowsOverTheThumbnailAndShrinksBackOverOne) {
  ASSERT_TRUE(StartDragOfT1());
  MoveAndTick({50, 350});  // no window
  EXPECT_EQ(dragging_->LastViewMode, 2);
  const std::vector<int> growing = RunSizeTween();
  ASSERT_EQ(growing.size(), 10u);  // 500 ms in 50 ms steps
  EXPECT_TRUE(std::is_sorted(growing.begin(), growing.end()));
  EXPECT_GT(growing[0] - 120, growing[9] - growing[8]);  // easing out
  // No thumbnail and no icon: a blank 256-wide area under the 20-high tab.
  EXPECT_EQ(dragging_->size(), QSize(256, 20 + 256));
  EXPECT_EQ(dragging_->ContThumbImg.pixel(128, 128), qRgb(255, 255, 255));

  MoveAndTick({1000, 250});  // another window of the group: the plain tab
  EXPECT_EQ(dragging_->LastViewMode, 1);
  const std::vector<int> shrinking = RunSizeTween();
  EXPECT_EQ(shrinking.size(), 10u);
  EXPECT_EQ(dragging_->size(), QSize(120, 20));
  EXPECT_FALSE(dragging_->Backdrop().isNull());  // kept; only the tab's part shows

  MoveAndTick(OnScreen(&Source(), 20, 10));  // its own bar: the plain tab too
  EXPECT_EQ(dragging_->LastViewMode, 1);
  EXPECT_EQ(dragging_->TWC->Mode(), TimerMode::Off);
}

TEST_F(MivoTabDraggingTest, TheBackdropHoldsTheThumbnailWithItsOutlineUnderTheTabsPlace) {
  const auto tab = Source().GetAt(1);
  QImage thumb(200, 150, QImage::Format_ARGB32_Premultiplied);
  thumb.fill(QColor(0, 0, 255));
  tab->Thumbnail = thumb;
  ASSERT_TRUE(StartDragOfT1());
  // The window's first shape, the tab alone, is in place.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return dragging_->mask().boundingRect() == QRect(0, 0, 120, 20); }));
  dragging_->SetViewMode(2);
  const QImage& backdrop = dragging_->Backdrop();
  ASSERT_EQ(backdrop.size(), QSize(200, 20 + 150));
  EXPECT_EQ(backdrop.pixel(0, 20), qRgb(0xAA, 0xAA, 0xAA));  // outline
  EXPECT_EQ(backdrop.pixel(199, 169), qRgb(0xAA, 0xAA, 0xAA));
  EXPECT_EQ(backdrop.pixel(100, 100), qRgb(0, 0, 255));
  EXPECT_EQ(qAlpha(backdrop.pixel(60, 10)), 255);  // the tab's place
  EXPECT_EQ(qAlpha(backdrop.pixel(150, 10)), 0);   // beside the tab: clear
  RunSizeTween();
  EXPECT_EQ(dragging_->size(), QSize(200, 170));
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return dragging_->mask().contains(QPoint(150, 100)); }));
  const QRegion shape = dragging_->mask();
  EXPECT_TRUE(shape.contains(QPoint(60, 10)));
  EXPECT_TRUE(shape.contains(QPoint(150, 100)));
  EXPECT_FALSE(shape.contains(QPoint(150, 10)));
}

TEST_F(MivoTabDraggingTest, ATabIconIsCentredOnABlankThumbnail) {
  QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
  icon.fill(QColor(255, 0, 0));
  Source().GetAt(1)->SetIcon(icon);
  ASSERT_TRUE(StartDragOfT1());
  const QImage& thumb = dragging_->ContThumbImg;
  ASSERT_EQ(thumb.size(), QSize(256, 256));
  EXPECT_EQ(thumb.pixel(112, 112), qRgb(255, 0, 0));
  EXPECT_EQ(thumb.pixel(143, 143), qRgb(255, 0, 0));
  EXPECT_EQ(thumb.pixel(111, 111), qRgb(255, 255, 255));
  EXPECT_EQ(thumb.pixel(144, 144), qRgb(255, 255, 255));
}

TEST_F(MivoTabDraggingTest, AWindowAtItsTargetSizeAndAnUnknownModeStartNoTween) {
  ASSERT_TRUE(StartDragOfT1());
  dragging_->SetViewMode(1);  // already the mode
  EXPECT_EQ(dragging_->TWC->Count(), 0);
  dragging_->resize(256, 276);
  dragging_->SetViewMode(2);
  EXPECT_EQ(dragging_->TWC->Count(), 0);
  EXPECT_EQ(dragging_->TWC->Mode(), TimerMode::Off);
  dragging_->SetViewMode(7);
  EXPECT_EQ(dragging_->LastViewMode, 7);
  EXPECT_EQ(dragging_->TWC->Count(), 0);
  EXPECT_EQ(dragging_->size(), QSize(256, 276));
}

TEST_F(MivoTabDraggingTest, TheAddTabItemDraggedAwayChangesNothingAndShowsAgain) {
  TestSupport::LoggedRows rows;
  const QPoint press(374, 10);
  const QPoint global = OnScreen(&Source(), press.x(), press.y());
  input_->MoveTo(global.x(), global.y());
  input_->Press();
  ASSERT_TRUE(Press(&Source(), press));  // the press itself appends a tab
  input_->MoveTo(global.x(), global.y() + 40);
  DragTo(&Source(), press + QPoint(0, 40));
  dragging_ = FindDragging();
  ASSERT_TRUE(dragging_);
  const auto addTab = Source().DraggingTabItem;
  EXPECT_FALSE(addTab->Visible);
  Source().log.clear();
  MoveAndTick(OnScreen(&Source(), 20, 100));
  ReleaseAt({1000, 200});  // over another window of the group
  EXPECT_TRUE(tearoffs_.isEmpty());
  EXPECT_EQ(Source().log, QStringList());
  EXPECT_TRUE(addTab->Visible);
  EXPECT_EQ(Source().TabCount(), 4);
}

TEST_F(MivoTabDraggingTest, ASourceBarThatGoesAwayEndsTheDragQuietly) {
  ASSERT_TRUE(StartDragOfT1());
  source_.reset();
  MoveAndTick({1000, 200});
  input_->Release();
  dragging_->TimerCheckCursorAction();
  EXPECT_TRUE(tearoffs_.isEmpty());
  EXPECT_TRUE(DraggingWindows().empty());
  EXPECT_FALSE(QGuiApplication::overrideCursor());
}

// Under a real X server: showing and moving the dragging window leaves the source window
// active and focused.
using MivoTabDraggingX11 = MivoTabDraggingTest;

TEST_F(MivoTabDraggingX11, TheSourceWindowKeepsTheFocus) {
  QLineEdit* field = new QLineEdit(source_.get());
  field->setGeometry(10, 100, 200, 24);
  field->show();
  source_->activateWindow();
  field->setFocus();
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return QApplication::activeWindow() == source_.get() && field->hasFocus(); }));
  ASSERT_TRUE(StartDragOfT1());
  MoveAndTick(OnScreen(&Source(), 300, 150));
  MoveAndTick({50, 350});
  TestSupport::PumpFor(100);
  EXPECT_TRUE(dragging_->isVisible());
  EXPECT_EQ(QApplication::activeWindow(), source_.get());
  EXPECT_TRUE(field->hasFocus());
}

}  // namespace
