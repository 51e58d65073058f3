/*
 * Drives a shown view through scripted mouse and keyboard input and checks what a press turns
 * into: zooming, scrolling, drawing, resizing or moving a selection, or asking the owner for a
 * size. The helpers set the faked input state first and then send the matching Qt event, so both
 * tell the same story while the view handles it. What kind of drag began is read from DragMode,
 * and selChanged counts the announcements made to the owner. Most tests use a picture of the
 * view's own size, so the same numbers serve as view points and picture pixels.
 */
#include "picview/MivoImgView.h"
#include "PicviewTestSupport.h"

#include "core/InputState.h"

#include <QTest>
#include <gtest/gtest.h>

using Coordinates::sRect;
using Shape = MivoImgView::CursorShape;

namespace {

using PicviewTest::Filled;

// Makes DragMode readable for the tests. The values they meet are -1 for no drag, 0 for drawing a
// selection, 1 for scrolling, 3 and 4 for zooming in and out, and 5 for a size label.
class MouseTestView : public MivoImgView {
 public:
  using MivoImgView::DragMode;
};

// A shown view with a scripted keyboard and pointer. Unless a test says otherwise: a 300 x 200
// picture in a 300 x 200 view at 1.0, so points are picture pixels.
class MivoImgViewMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    view.resize(300, 200);
    view.SetImage(Filled(300, 200));
    view.Events.SelChanged = [this] { ++selChanged; };
    view.show();
    // A fatal failure here makes GoogleTest skip the test body, so no test sends events to a
    // window that never appeared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  }

  void Move(int x, int y) {
    // The faked pointer works in global coordinates while the Qt event takes widget ones, hence
    // the mapping. It has to move before the event is sent, or a handler reading it would see the
    // previous position.
    input->MoveTo(view.mapToGlobal(QPoint(x, y)).x(), view.mapToGlobal(QPoint(x, y)).y());
    QTest::mouseMove(&view, QPoint(x, y));
  }
  void Press(int x, int y) {
    input->MoveTo(view.mapToGlobal(QPoint(x, y)).x(), view.mapToGlobal(QPoint(x, y)).y());
    input->Press();
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(x, y));
  }
  void Release(int x, int y) {
    input->MoveTo(view.mapToGlobal(QPoint(x, y)).x(), view.mapToGlobal(QPoint(x, y)).y());
    input->Release();
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(x, y));
  }
  void Drag(int x0, int y0, int x1, int y1) {
    Press(x0, y0);
    // The stop halfway makes a drag arrive as two steps, so a result that added up wrongly from
    // step to step would show.
    Move((x0 + x1) / 2, (y0 + y1) / 2);
    Move(x1, y1);
    Release(x1, y1);
  }
  void Keys(Qt::KeyboardModifiers mods, bool space) {
    input->modifiers = mods;
    input->space = space;
  }

  // Declared before the view, so the faked input is in place when the view is constructed and
  // outlives it on destruction.
  ScopedFakeInput input;
  MouseTestView view;
  int selChanged = 0;
};

TEST_F(MivoImgViewMouse, ZoomClicksStepThroughHalvesAndFifths) {
  struct Case {
    bool out;
    double from, to;
  };
  // Below 1.0 the steps are fifths, from 1.0 upwards halves, and a value in between goes to the
  // next step in its direction: 1.3 goes in to 1.5, 0.95 out to 0.8. Going out from 1.0 is a half
  // step, to 0.5. At 0.2 or less zooming out changes nothing, so the scale cannot reach 0.
  const Case cases[] = {{false, 1.0, 1.5}, {false, 0.8, 1.0}, {false, 0.5, 0.6}, {false, 1.3, 1.5},
                        {false, 0.33, 0.4}, {false, 0.1, 0.2}, {true, 1.0, 0.5}, {true, 1.5, 1.0},
                        {true, 1.2, 1.0}, {true, 0.95, 0.8}, {true, 0.4, 0.2}, {true, 0.2, 0.2},
                        {true, 0.15, 0.15}};
  for (const Case& c : cases) {
    view.SetResizeScale(c.from);
    Keys(c.out ? Qt::ControlModifier | Qt::AltModifier : Qt::ControlModifier, true);
    Press(10, 10);
    EXPECT_DOUBLE_EQ(view.ResizeScale(), c.to) << c.from << (c.out ? " out" : " in");
    EXPECT_EQ(view.DragMode, c.out ? 4 : 3);
    // Ends the press, so the next case does not start with the faked button still down.
    Release(10, 10);
  }
}

TEST_F(MivoImgViewMouse, ZoomKeepsTheCentreAndDeclinesThePress) {
  view.SetImage(Filled(1000, 800));
  view.SetScrollXY(100, 50);
  // The view's middle, here picture pixel (600, 450). It has to stay put although the press is at
  // (20, 20): zooming is about the centre, not the pointer.
  const sRect centre = view.ToSourceRect({150, 100, 0, 0});
  Keys(Qt::ControlModifier, true);
  Press(20, 20);
  EXPECT_DOUBLE_EQ(view.ResizeScale(), 1.5);
  EXPECT_EQ(view.ToSourceRect({150, 100, 0, 0}), centre);
  // Declined: the drag and the release are not handled (a handled release without a selection
  // would announce it).
  Keys({}, false);
  Move(60, 60);
  Release(60, 60);
  EXPECT_EQ(selChanged, 0);
  EXPECT_EQ(view.Selection(), sRect{});
}

TEST_F(MivoImgViewMouse, ScrollingFollowsThePointer) {
  view.SetImage(Filled(600, 400));
  view.EnableModeZoom = false;
  Keys(Qt::ControlModifier, true);  // Space + Ctrl with zooming off scrolls
  Drag(150, 100, 100, 80);
  // The picture follows the hand, so dragging 50 to the left raises the offset by 50 and uncovers
  // more of the right side.
  EXPECT_EQ(view.ScrollX(), 50);
  EXPECT_EQ(view.ScrollY(), 20);
  EXPECT_EQ(view.DragMode, 1);
}

TEST_F(MivoImgViewMouse, ScrollOnlyViewScrollsOnAnyDragUnderTheHand) {
  view.SetImage(Filled(600, 400));
  view.EnableModeSelect = false;
  // Two of the points lie at the view's corners: with selecting off the whole view is one scroll
  // zone.
  for (QPoint p : {QPoint(5, 5), QPoint(150, 100), QPoint(299, 199)}) {
    Move(p.x(), p.y());
    EXPECT_EQ(view.CurrentCursor(), Shape::HandOpen);
  }
  EXPECT_EQ(view.cursor().shape(), Qt::OpenHandCursor);
  Press(150, 100);
  EXPECT_EQ(view.CurrentCursor(), Shape::HandClosed);
  Move(140, 90);
  Release(140, 90);
  EXPECT_EQ(view.ScrollX(), 10);
  EXPECT_EQ(view.ScrollY(), 10);
  EXPECT_EQ(view.CurrentCursor(), Shape::HandOpen);
}

TEST_F(MivoImgViewMouse, AllModesOffDeclinesEveryPress) {
  view.EnableModeSelect = view.EnableModeScroll = view.EnableModeZoom = false;
  for (bool space : {false, true}) {
    Keys(Qt::ControlModifier, space);
    Move(100, 100);
    Drag(100, 100, 150, 150);
    EXPECT_EQ(view.DragMode, -1);
    EXPECT_EQ(view.CurrentCursor(), Shape::None);
    // Without this attribute the widget has no cursor of its own and shows its parent's or the
    // default one.
    EXPECT_FALSE(view.testAttribute(Qt::WA_SetCursor));
  }
  EXPECT_EQ(selChanged, 0);
}

TEST_F(MivoImgViewMouse, OwnerTakesPressesFirst) {
  std::vector<QString> calls;
  view.Events.MouseDown = [&](int64_t x, int64_t y) {
    calls.push_back(QStringLiteral("down %1,%2").arg(x).arg(y));
    // Returning true claims the press: the drag and the release then go to the owner too, and the
    // view starts no drag and announces nothing.
    return true;
  };
  view.Events.MouseDrag = [&](int64_t x, int64_t y) { calls.push_back(QStringLiteral("drag %1,%2").arg(x).arg(y)); };
  view.Events.MouseUp = [&](int64_t x, int64_t y) { calls.push_back(QStringLiteral("up %1,%2").arg(x).arg(y)); };
  Press(10, 20);
  Move(30, 40);
  Release(30, 41);
  EXPECT_EQ(calls, (std::vector<QString>{"down 10,20", "drag 30,40", "up 30,41"}));
  EXPECT_EQ(view.DragMode, -1);
  EXPECT_EQ(selChanged, 0);
}

TEST_F(MivoImgViewMouse, DrawingASelection) {
  struct Case {
    QPoint to;
    bool shift;
    sRect expected;
  };
  // With Shift both sides take the smaller of the two signed distances from (100, 100). To (150,
  // 130) that is min(50, 30) = 30. To (50, 80) it is min(-50, -20) = -50, so the square grows to
  // 50 up and left. To (150, 80) it is -20, which puts the square left of the start although the
  // pointer went right. The last case runs past the picture and is cut at 300 and 200.
  const Case cases[] = {{{150, 130}, false, {100, 100, 50, 30}},
                        {{150, 130}, true, {100, 100, 30, 30}},
                        {{50, 80}, true, {50, 50, 50, 50}},
                        {{150, 80}, true, {80, 80, 20, 20}},
                        {{400, 300}, false, {100, 100, 200, 100}}};
  for (const Case& c : cases) {
    view.SelectNone();
    selChanged = 0;
    Keys(c.shift ? Qt::ShiftModifier : Qt::NoModifier, false);
    Press(100, 100);
    Move(c.to.x(), c.to.y());
    Release(c.to.x(), c.to.y());
    EXPECT_EQ(view.Selection(), c.expected) << c.to.x() << "," << c.to.y() << (c.shift ? " shift" : "");
    EXPECT_EQ(selChanged, 3);  // press, drag step, release
  }
}

TEST_F(MivoImgViewMouse, ClickOutsideTheSelectionClearsIt) {
  view.SelectRect({100, 100, 50, 30});
  // Guides are set by hand so that their return to -1 at the release can be seen.
  view.SetGuideX(100);
  view.SetGuideY(100);
  selChanged = 0;
  Press(40, 40);
  EXPECT_EQ(view.Selection(), (sRect{40, 40, 0, 0}));
  EXPECT_EQ(selChanged, 1);
  Release(40, 40);
  EXPECT_EQ(view.Selection(), sRect{});
  EXPECT_EQ(view.GuideX(), -1);
  EXPECT_EQ(view.GuideY(), -1);
  // The release is a last drag step (announced) that leaves no selection (announced again).
  EXPECT_EQ(selChanged, 3);
}

TEST_F(MivoImgViewMouse, EdgesResizeAndTheInsideMoves) {
  // The left edge dragged past the right one flips the selection.
  view.SelectRect({100, 50, 50, 40});
  // The right edge at 150 stays fixed, so the result spans 150 to 180. The pointer's vertical
  // travel from 70 to 75 has no effect on a side edge.
  Drag(100, 70, 180, 75);
  EXPECT_EQ(view.Selection(), (sRect{150, 50, 30, 40}));
  // 3 points inside the left edge is the inner area: a move.
  view.SelectRect({100, 50, 100, 100});
  // The selection moves by the pointer's travel of (10, -10) and keeps its size.
  Drag(103, 100, 113, 90);
  EXPECT_EQ(view.Selection(), (sRect{110, 40, 100, 100}));
  // 2 points inside: the left edge, which jumps to the pointer's pixel.
  view.SelectRect({100, 50, 100, 100});
  // The edge lands on 92 itself, not on 100 - 10 = 90, and the right edge stays at 200, hence the
  // width of 108.
  Drag(102, 100, 92, 90);
  EXPECT_EQ(view.Selection(), (sRect{92, 50, 108, 100}));
  // The band runs along the whole line: 2 points left of it, 100 points above the selection.
  view.SelectRect({100, 150, 50, 40});
  Drag(98, 50, 90, 50);
  EXPECT_EQ(view.Selection(), (sRect{90, 150, 60, 40}));
  // A corner: from the opposite one.
  view.SelectRect({100, 50, 50, 40});
  // Both edges that meet at (150, 90) follow the pointer, while (100, 50) stays.
  Drag(150, 90, 160, 110);
  EXPECT_EQ(view.Selection(), (sRect{100, 50, 60, 60}));
}

TEST_F(MivoImgViewMouse, MovingStaysInThePictureAndAnnouncesOnceAtTheRelease) {
  // (QTest reads the point (0, 0) as the widget's centre, so the far corner is (1, 1).)
  for (QPoint to : {QPoint(299, 199), QPoint(1, 1)}) {
    view.SelectRect({50, 50, 100, 100});
    selChanged = 0;
    Press(100, 100);
    // A step on the way: the selection may follow the pointer already, but the owner hears nothing
    // until the release.
    Move(to.x() / 2 + 50, to.y() / 2 + 50);
    Move(to.x(), to.y());
    EXPECT_EQ(selChanged, 0);
    Release(to.x(), to.y());
    EXPECT_EQ(selChanged, 1);
    // Moving by (199, 99) would put the corner at (249, 149). It stops at (200, 100), where the
    // selection touches the picture's far edges at full size, and in the other direction at (0,
    // 0).
    EXPECT_EQ(view.Selection(), to.x() > 1 ? (sRect{200, 100, 100, 100}) : (sRect{0, 0, 100, 100}));
  }
  // A move that ends where it began changes nothing and announces nothing.
  selChanged = 0;
  Drag(50, 50, 50, 50);
  EXPECT_EQ(selChanged, 0);
}

TEST_F(MivoImgViewMouse, SizeLabelsAskTheOwner) {
  view.SelectRect({200, 100, 50, 30});
  const sRect v = view.ToViewRect(view.Selection());
  // The labels are worked out from the selection's place in the view: the width label is centred
  // 25 above it, at (195, 75), and the height label is centred with its left edge 65 to the left,
  // at (135, 105).
  const sRect widthLabel{int64_t((v.w - 60) * 0.5 + v.x), v.y - 25, 60, 20};
  const sRect heightLabel{v.x - 65, int64_t((v.h - 20) * 0.5 + v.y), 60, 20};
  std::vector<std::pair<QString, int64_t>> asked;
  int64_t answer = 120;
  view.Events.InputValue = [&](const QString& name, int64_t value) {
    asked.emplace_back(name, value);
    return answer;
  };
  selChanged = 0;
  Press(int(widthLabel.x + 1), int(widthLabel.y + 10));
  EXPECT_EQ(view.DragMode, 5);
  EXPECT_EQ(view.Selection(), (sRect{200, 100, 100, 30}));  // 120 wide, clipped to the picture
  EXPECT_EQ(selChanged, 1);
  Release(int(widthLabel.x + 1), int(widthLabel.y + 10));  // declined: nothing more
  EXPECT_EQ(selChanged, 1);

  // SelectRect takes a selection reaching past the picture, to 330 of 300, as it is; the press on
  // the label is what cuts it. An answer of 0 keeps the present size.
  view.SelectRect({250, 100, 80, 30});
  answer = 0;
  selChanged = 0;
  // The rectangle dates from the earlier selection, but its corner (195, 105) also lies in the new
  // height label, which runs from 185 to 245. A point exactly on the label's edge counts as a hit.
  Press(int(heightLabel.x + heightLabel.w), int(heightLabel.y));
  EXPECT_EQ(view.Selection(), (sRect{250, 100, 50, 30}));  // only clipped
  EXPECT_EQ(selChanged, 1);
  Release(int(heightLabel.x + heightLabel.w), int(heightLabel.y));
  EXPECT_EQ(selChanged, 1);
  EXPECT_EQ(asked, (std::vector<std::pair<QString, int64_t>>{{"w", 50}, {"h", 30}}));

  // Without a selection no label reacts: the press starts a new selection.
  view.SelectNone();
  // The press goes where the label was a moment ago, so a label that outlived its selection would
  // ask the owner a third time.
  Press(int(heightLabel.x + 5), int(heightLabel.y + 5));
  EXPECT_EQ(view.DragMode, 0);
  Release(int(heightLabel.x + 5), int(heightLabel.y + 5));
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(MivoImgViewMouse, CursorFollowsTheZones) {
  // A 200 x 150 picture centred in the view: (50, 25) .. (250, 175); the selection on screen
  // at (100, 65, 100, 80).
  view.SetImage(Filled(200, 150));
  view.SelectRect({50, 40, 100, 80});
  ASSERT_EQ(view.ToViewRect(view.Selection()), (sRect{100, 65, 100, 80}));
  struct Row {
    int row;
    bool select, scroll, zoom;
    Qt::KeyboardModifiers keys;
    bool space;
    QPoint at;
    Shape shape;
  };
  const auto ctrl = Qt::ControlModifier;
  const auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
  // The first rule that fits decides, so the number names the rule a point must reach: keys before
  // switches, corners before edges, edges before labels, then inside the selection, on the
  // picture, and outside it. The selection spans 100 to 200 by 65 to 145. (197, 10) lies far above
  // it and still counts as its right edge, because the band follows the whole line, and (130, 50)
  // falls in the width label at (120, 40, 60, 20).
  const Row rows[] = {
      {1, true, true, true, ctrlAlt, true, {150, 100}, Shape::MagnifySmaller},
      {2, true, true, true, ctrl, true, {150, 100}, Shape::MagnifyLarger},
      {3, true, true, false, ctrl, true, {150, 100}, Shape::HandOpen},
      {4, false, true, true, {}, false, {100, 65}, Shape::HandOpen},
      {5, false, false, true, {}, false, {100, 65}, Shape::None},
      {6, true, true, true, {}, false, {100, 65}, Shape::ArrowNorthwestSoutheast},
      {6, true, true, true, {}, false, {201, 146}, Shape::ArrowNorthwestSoutheast},
      {7, true, true, true, {}, false, {200, 63}, Shape::ArrowNortheastSouthwest},
      {7, true, true, true, {}, false, {98, 145}, Shape::ArrowNortheastSouthwest},
      {8, true, true, true, {}, false, {103, 100}, Shape::ArrowEastWest},
      {8, true, true, true, {}, false, {197, 10}, Shape::ArrowEastWest},
      {9, true, true, true, {}, false, {150, 68}, Shape::ArrowNorthSouth},
      {10, true, true, true, {}, false, {130, 50}, Shape::FingerPointer},
      {10, true, true, true, {}, false, {50, 100}, Shape::FingerPointer},
      {11, true, true, true, {}, false, {150, 100}, Shape::HandOpen},
      {12, true, true, true, {}, false, {60, 30}, Shape::Cross},
      {13, true, true, true, {}, false, {10, 10}, Shape::StandardPointer},
  };
  for (const Row& r : rows) {
    view.EnableModeSelect = r.select;
    view.EnableModeScroll = r.scroll;
    view.EnableModeZoom = r.zoom;
    Keys(r.keys, r.space);
    Move(r.at.x(), r.at.y() + 1);  // a move to the same place would not reach the view
    Move(r.at.x(), r.at.y());
    EXPECT_EQ(view.CurrentCursor(), r.shape) << "row " << r.row << " at " << r.at.x() << "," << r.at.y();
  }
}

TEST_F(MivoImgViewMouse, CursorIsSetOnlyWhenItChanges) {
  view.SelectRect({100, 50, 100, 100});
  // Counts the cursor changes Qt reports to the widget. Returning false lets the events through,
  // and Qt drops the filter by itself when this local object is destroyed before the view.
  struct CursorChanges : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::CursorChange) ++count;
      return false;
    }
  } changes;
  view.installEventFilter(&changes);
  Move(130, 100);
  // The count is kept instead of expecting exactly 1, as the test is about later moves within one
  // zone adding nothing.
  const int once = changes.count;
  EXPECT_GT(once, 0);
  EXPECT_EQ(view.cursor().shape(), Qt::OpenHandCursor);
  for (int x : {140, 150, 160}) Move(x, 100);
  EXPECT_EQ(changes.count, once);
  Move(100, 100);
  EXPECT_GT(changes.count, once);
  EXPECT_EQ(view.cursor().shape(), Qt::SizeHorCursor);
}

TEST_F(MivoImgViewMouse, PointerMovesMoveTheGuides) {
  view.SelectRect({100, 50, 100, 100});
  int moves = 0;
  view.Events.MouseMove = [&](int64_t, int64_t) { ++moves; };
  // One point right of the edge at 200 snaps the guide to 200, not to the pointer. Vertically, 120
  // is 30 or more from both 50 and 150, so that guide stays off.
  Move(201, 120);
  EXPECT_EQ(view.GuideX(), 200);
  EXPECT_EQ(view.GuideY(), -1);
  Move(150, 120);
  EXPECT_EQ(view.GuideX(), -1);
  // The owner hears of moves made without a button, whether or not a guide is near.
  EXPECT_EQ(moves, 2);
}

}  // namespace
