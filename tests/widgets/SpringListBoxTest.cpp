/*
 * Checks a tree list while something is dragged over it: the row under the pointer becomes
 * selected, and resting on it for over a second opens it and reports a spring. Drag events go
 * straight to the viewport, the clock sets how long a rest lasted, and SpringCheck is mostly
 * called by hand in place of the timer. Callbacks append to one log, so tests see both what was
 * reported and in which order. The last tests turn heights into rows and check the painting hooks.
 */
#include "widgets/MivoTreeList.h"

#include "WidgetsTestSupport.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>

#include <map>

namespace {

using WidgetsTest::kMs;

// A shown list of three expandable rows with one child each, driven by synthetic drag events
// on its viewport, the scripted pointer and the fake clock.
class SpringListBoxTest : public WidgetsTest::TimedTest {
 protected:
  void SetUp() override {
    for (const char* name : {"Zero", "One", "Two"}) {
      auto node = std::make_shared<ChildNode>(QString::fromLatin1(name));
      list_.AddItem(node);
    }
    list_.resize(200, 200);
    list_.show();
    // Set after the rows are added, so filling the list leaves nothing in the log. The index is
    // taken at the moment of the call, which shows what a handler would see.
    list_.Change = [this] { events_ << QStringLiteral("Change@%1").arg(list_.ListIndex()); };
    list_.DragSpring = [this](const QMimeData* item, int64_t row) {
      events_ << QStringLiteral("DragSpring:%1:%2").arg(row).arg(item ? item->text() : QString());
    };
    list_.DropObject = [this](const QMimeData*, int64_t row, Qt::DropAction) {
      events_ << QStringLiteral("DropObject:%1").arg(row);
    };
    mime_.setText(QStringLiteral("files"));
  }

  struct ChildNode : MivoTreeListItem {
    explicit ChildNode(const QString& text) : MivoTreeListItem(text) {
      _HasChild = true;
      // The child is a plain item; another ChildNode here would create children without end.
      Items.push_back(std::make_shared<MivoTreeListItem>(text + QStringLiteral(" child")));
    }
  };

  // Worked out anew at each call, because opening a row moves those below it.
  int RowY(int64_t row) const { return list_.visualRect(list_.model()->index(int(row), 0)).center().y(); }
  QWidget* Port() { return list_.viewport(); }

  bool Enter(int y) {
    QDragEnterEvent ev(QPoint(10, y), Qt::CopyAction, &mime_, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Port(), &ev);
    return ev.isAccepted();
  }
  // Moves the pointer (on screen and in the list) to y, dx pixels right of its usual place.
  void Move(int y, int dx = 0) {
    // The event's position picks the row, while the screen position tells later checks whether the
    // pointer has moved. Both shift together, or a rest would be judged by the wrong place.
    input_->MoveTo(300 + dx, 400 + y);
    QDragMoveEvent ev(QPoint(10 + dx, y), Qt::CopyAction, &mime_, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Port(), &ev);
  }
  void Leave() {
    QDragLeaveEvent ev;
    QCoreApplication::sendEvent(Port(), &ev);
  }
  void Drop(int y) {
    QDropEvent ev(QPointF(10, y), Qt::CopyAction, &mime_, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Port(), &ev);
  }
  // Rests for micros, then lets the timer's check run once.
  void Rest(int64_t micros) {
    clock_->Advance(micros);
    list_.SpringCheck();
  }

  MivoTreeList list_;
  QMimeData mime_;
  QStringList events_;
};

TEST_F(SpringListBoxTest, RestingOverOneSecondSpringsTheRowOnce) {
  ASSERT_TRUE(Enter(RowY(1)));
  Move(RowY(1));
  EXPECT_EQ(list_.ListIndex(), 1);
  Rest(1000 * kMs);  // exactly the delay: not yet
  EXPECT_FALSE(list_.Expanded(1));
  EXPECT_TRUE(events_.isEmpty());

  // Now 1010 ms in all, past the delay. Change is reported before DragSpring, and the opened row's
  // child takes index 2.
  Rest(10 * kMs);
  EXPECT_TRUE(list_.Expanded(1));
  EXPECT_EQ(events_, (QStringList{"Change@1", "DragSpring:1:files"}));
  EXPECT_EQ(list_.ListIndex(), 1);
  EXPECT_EQ(list_.Cell(2, 0), QStringLiteral("One child"));

  events_.clear();
  // The pointer has not moved, so this is still the same rest and must not spring twice.
  Rest(5000 * kMs);
  EXPECT_TRUE(events_.isEmpty());

  // A 1 px move ends the rest; a new rest springs again (the row is already open).
  Move(RowY(1), 1);
  // Springing an open row reports again but neither closes it nor adds rows: three rows and one
  // child make 4.
  Rest(1001 * kMs);
  EXPECT_EQ(events_, (QStringList{"Change@1", "DragSpring:1:files"}));
  EXPECT_EQ(list_.RowCount(), 4);
}

TEST_F(SpringListBoxTest, PointerMovedAwayStopsTheWait) {
  Enter(RowY(0));
  Move(RowY(0));
  input_->MoveTo(301, 400 + RowY(0));  // moved, but no drag move delivered yet
  // The time alone would be enough, but the check finds the pointer elsewhere on screen and gives
  // up the wait.
  Rest(2000 * kMs);
  EXPECT_FALSE(list_.IsWaitingForSpring());
  EXPECT_FALSE(list_.Expanded(0));
  EXPECT_TRUE(events_.isEmpty());
}

TEST_F(SpringListBoxTest, TheTimerMakesTheChecks) {
  Enter(RowY(2));
  Move(RowY(2));
  // The fake clock is moved past the delay first; the real waiting below only gives the event loop
  // a chance to run the timer.
  clock_->Advance(1500 * kMs);
  EXPECT_TRUE(QTest::qWaitFor([this] { return list_.Expanded(2); }, 2000));
  EXPECT_EQ(events_, (QStringList{"Change@2", "DragSpring:2:files"}));
}

TEST_F(SpringListBoxTest, DragSelectionChangesAreNotReported) {
  list_.SetListIndex(0);
  events_.clear();
  Enter(RowY(0));
  Move(RowY(1));
  Move(RowY(2));
  EXPECT_EQ(list_.ListIndex(), 2);
  // 190 is still inside the 200 px list but under its last row, so the selection is cleared and
  // there is nothing to wait for.
  Move(190);  // below the last row
  EXPECT_EQ(list_.ListIndex(), -1);
  EXPECT_FALSE(list_.IsWaitingForSpring());
  EXPECT_TRUE(events_.isEmpty());
}

TEST_F(SpringListBoxTest, DragExitRestoresTheFormerRowOnlyWhenAsked) {
  for (bool restore : {false, true}) {
    SCOPED_TRACE(restore);
    list_.ShouldRestoreOnDragExit = restore;
    // Row 0 is the selection from before the drag, the one a restoring exit brings back. That
    // return is reported as Change@0; without restoring, row 2 stays selected and nothing is
    // reported.
    list_.SetListIndex(0);
    events_.clear();
    Enter(RowY(2));
    Move(RowY(2));
    Leave();
    EXPECT_FALSE(list_.IsWaitingForSpring());
    EXPECT_EQ(list_.ListIndex(), restore ? 0 : 2);
    EXPECT_EQ(events_, restore ? QStringList{"Change@0"} : QStringList{});
  }
}

TEST_F(SpringListBoxTest, DropReportsTheRowUnderThePointer) {
  Enter(RowY(1));
  Move(RowY(1));
  Drop(RowY(1));
  EXPECT_FALSE(list_.IsWaitingForSpring());
  // A second drag, released below the rows, is still reported, with -1 as its row.
  Enter(190);
  Move(190);
  Drop(190);
  EXPECT_EQ(events_, (QStringList{"DropObject:1", "DropObject:-1"}));
}

TEST_F(SpringListBoxTest, DragEnterHandlerCanRefuseTheDrag) {
  EXPECT_TRUE(Enter(RowY(0)));
  // True from this handler means that the drag is refused.
  list_.DragEnter = [](const QMimeData*, Qt::DropAction) { return true; };
  EXPECT_FALSE(Enter(RowY(0)));
  EXPECT_TRUE(list_.IsEventImplemented(QStringLiteral("DragEnter")));
  EXPECT_FALSE(list_.IsEventImplemented(QStringLiteral("DragExit")));
}

TEST_F(SpringListBoxTest, RowAtHeightCountsAFixedHeading) {
  list_.setHeaderHidden(false);
  // Lets the layout with the heading settle before positions are read. Row 0 then still has its
  // top at 0 in the viewport, so the heading lies outside those coordinates.
  QCoreApplication::processEvents();
  ASSERT_EQ(list_.visualRect(list_.model()->index(0, 0)).top(), 0);
  struct Case {
    int64_t y;
    int64_t row;
  };
  // Taken from a real row, so that the cases hold for whatever row height the style and font give.
  const int h = list_.visualRect(list_.model()->index(0, 0)).height();
  // With the heading shown, rows are counted from 20: heights 0 to 19 still give row 0, 20 + h is
  // the first height of row 1, and 20 + 3 * h is just past the last row.
  const Case cases[] = {{-1, -1}, {0, 0}, {19, 0}, {20, 0}, {20 + h, 1}, {20 + 3 * h, -1}, {150, -1}};
  for (const Case& c : cases) EXPECT_EQ(list_.Prv_GetRowIndexAtY(c.y), c.row) << c.y;
  // Without a heading nothing is added, so h itself is already row 1.
  list_.setHeaderHidden(true);
  EXPECT_EQ(list_.Prv_GetRowIndexAtY(h), 1);
}

// The painting hooks work in cell coordinates; a text hook that answers True replaces the
// list's text, one that answers False leaves it, selection colours included.
TEST_F(SpringListBoxTest, PaintHooksDrawInCellCoordinatesAndTheTextHookReplacesTheText) {
  list_.SetExpanded(0, true);  // rows: Zero, Zero child (depth 1), One, Two
  list_.SetListIndex(3);
  struct Seen {
    QRect window;
    int64_t x, y;
  };
  std::map<int64_t, Seen> seen;
  // White behind the unselected rows makes dark pixels mean text, whatever the palette. Answering
  // false for the selected row leaves its fill to the list.
  list_.CellBackDropPaint = [&](QPainter& g, int64_t row, int64_t) {
    if (row == list_.ListIndex()) return false;
    g.fillRect(g.window(), Qt::white);
    return true;
  };
  list_.CellTextPaint = [&](QPainter& g, int64_t row, int64_t, int64_t x, int64_t y) {
    seen[row] = {g.window(), x, y};
    if (row != 2) return false;
    g.fillRect(QRect(int(x), int(y) - 4, 4, 4), Qt::yellow);  // light: not counted as text below
    return true;
  };
  EXPECT_TRUE(list_.IsEventImplemented(QStringLiteral("CellTextPaint")));
  // Grabbing paints the viewport at once, which is what calls the hooks and fills seen.
  const QImage shot = Port()->grab().toImage();
  ASSERT_EQ(seen.size(), 4u);
  for (int64_t row = 0; row < 4; ++row) {
    const QRect cell = list_.visualRect(list_.model()->index(int(row), 0));
    EXPECT_EQ(seen[row].window, QRect(0, 0, cell.width(), cell.height())) << row;
    EXPECT_GT(seen[row].y, 0) << row;
    EXPECT_LT(seen[row].y, cell.height()) << row;
  }
  // Only the child is indented, by one step; the row after it is back at the first row's x.
  EXPECT_EQ(seen[1].x - seen[0].x, HierListBox::kIndent);
  EXPECT_EQ(seen[2].x, seen[0].x);

  // Dark pixels right of the indentation: the list's text.
  auto darkPixels = [&](int64_t row) {
    // Starts at the text's x, so marks to the left of it are not counted. The hook's yellow has a
    // grey value of 215, well above the limit of 128.
    const QRect cell = list_.visualRect(list_.model()->index(int(row), 0));
    int n = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left() + int(seen[row].x); x <= cell.right(); ++x) n += qGray(shot.pixel(x, y)) < 128;
    return n;
  };
  EXPECT_GT(darkPixels(0), 0);
  EXPECT_EQ(darkPixels(2), 0);
  const QRect two = list_.visualRect(list_.model()->index(2, 0));
  // One pixel right of x and two above y lies inside the 4 x 4 square the hook drew.
  EXPECT_EQ(QColor(shot.pixel(two.left() + int(seen[2].x) + 1, two.top() + int(seen[2].y) - 2)), QColor(Qt::yellow));
  // The selected row keeps the selection's fill behind its text.
  const QRect selected = list_.visualRect(list_.model()->index(3, 0));
  // Sampled near the right edge, away from the short text. Either highlight colour will do, as the
  // window may or may not be active when it is grabbed.
  const QColor fill = shot.pixel(selected.right() - 2, selected.center().y());
  EXPECT_TRUE(fill == list_.palette().color(QPalette::Active, QPalette::Highlight) ||
              fill == list_.palette().color(QPalette::Inactive, QPalette::Highlight))
      << fill.name().toStdString();
}

}  // namespace
