#include "widgets/DragableCanvas.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct Recorded {
  std::vector<QPoint> drags;
  std::vector<QPoint> ups;
};

// A 400 x 400 window holding a 20 x 20 canvas at (100, 100); the pointer is scripted in the
// window's coordinates, so the canvas's own coordinates follow it as it moves.
class DragableCanvasTest : public ::testing::Test {
 protected:
  DragableCanvasTest() {
    window_.resize(400, 400);
    canvas_->setGeometry(100, 100, 20, 20);
    canvas_->MouseDown = [](int64_t, int64_t) { return true; };
    canvas_->MouseDrag = [this](int64_t x, int64_t y) { log_.drags.emplace_back(int(x), int(y)); };
    canvas_->MouseUp = [this](int64_t x, int64_t y) { log_.ups.emplace_back(int(x), int(y)); };
  }

  void Press(QPoint inWindow) {
    pointer_ = inWindow;
    QTest::mousePress(canvas_, Qt::LeftButton, {}, canvas_->mapFromParent(pointer_));
  }
  // Moves the pointer by (dx, dy) from where it is.
  void Move(int dx, int dy) {
    pointer_ += QPoint(dx, dy);
    QTest::mouseMove(canvas_, canvas_->mapFromParent(pointer_));
  }
  void Release() { QTest::mouseRelease(canvas_, Qt::LeftButton, {}, canvas_->mapFromParent(pointer_)); }

  QWidget window_;
  DragableCanvas* canvas_ = new DragableCanvas(&window_);
  Recorded log_;
  QPoint pointer_;
};

TEST_F(DragableCanvasTest, DeadZoneOfTwoPixelsPerAxisThenEveryMoveFollows) {
  const struct {
    int dx, dy;
  } starts[] = {{3, 0}, {0, 3}, {-3, 2}, {2, -3}};
  for (const auto& s : starts) {
    SCOPED_TRACE(testing::Message() << s.dx << "," << s.dy);
    log_ = {};
    canvas_->move(100, 100);
    Press({110, 110});
    Move(2, 2);
    Move(-4, -4);  // (-2, -2) from the press
    EXPECT_EQ(canvas_->pos(), QPoint(100, 100));
    EXPECT_TRUE(log_.drags.empty());

    Move(2 + s.dx, 2 + s.dy);  // leaves the zone: this very event moves the canvas
    EXPECT_EQ(canvas_->pos(), QPoint(100 + s.dx, 100 + s.dy));
    // The pressed point stays under the pointer: the canvas reports where it was pressed.
    ASSERT_EQ(log_.drags.size(), 1u);
    EXPECT_EQ(log_.drags[0], QPoint(10 + s.dx, 10 + s.dy));

    Move(1, 0);  // the zone applies once per press
    EXPECT_EQ(canvas_->pos(), QPoint(101 + s.dx, 100 + s.dy));
    EXPECT_EQ(log_.drags.size(), 2u);
    Release();
    EXPECT_EQ(log_.ups, std::vector<QPoint>{QPoint(10, 10)});
  }
}

TEST_F(DragableCanvasTest, LocksAndBoundsClampTheMove) {
  // Both axes locked: nothing moves, nothing is raised.
  canvas_->IsLockX = canvas_->IsLockY = true;
  Press({110, 110});
  Move(50, 50);
  Move(-80, 10);
  Release();
  EXPECT_EQ(canvas_->pos(), QPoint(100, 100));
  EXPECT_TRUE(log_.drags.empty());
  EXPECT_EQ(log_.ups.size(), 1u);

  // A vertical separator: x locked, top at least 100 whatever DragMinX says.
  canvas_->IsLockY = false;
  canvas_->DragMinX = 300;
  canvas_->DragMinY = 100;
  canvas_->move(50, 150);
  Press({60, 160});
  Move(0, -20);
  EXPECT_EQ(canvas_->pos(), QPoint(50, 130));
  Move(-40, -1000);
  EXPECT_EQ(canvas_->pos(), QPoint(50, 100));
  EXPECT_EQ(log_.drags.size(), 2u);
  Move(0, -5);  // pressing against the bound
  EXPECT_EQ(log_.drags.size(), 2u);
  Release();
}

TEST_F(DragableCanvasTest, DefaultBoundsAndCrossedBounds) {
  Press({110, 110});
  Move(-500, -500);
  EXPECT_EQ(canvas_->pos(), QPoint(0, 0));
  EXPECT_EQ(log_.drags.size(), 1u);
  Move(-10, -3);  // against both bounds: no drag
  EXPECT_EQ(log_.drags.size(), 1u);
  Move(40000, 40000);
  EXPECT_EQ(canvas_->pos(), QPoint(32000, 32000));
  Release();

  // Minimum above maximum: the minimum wins.
  canvas_->move(100, 100);
  canvas_->DragMinX = 200;
  canvas_->DragMaxX = 150;
  for (int dx : {-50, 10, 300}) {
    Press(canvas_->pos() + QPoint(5, 5));
    Move(dx, 0);
    EXPECT_EQ(canvas_->x(), 200) << dx;
    Release();
  }
}

TEST_F(DragableCanvasTest, APressNobodyTakesLeavesTheCanvasInPlace) {
  const std::function<bool(int64_t, int64_t)> handlers[] = {nullptr, [](int64_t, int64_t) { return false; }};
  for (const auto& handler : handlers) {
    canvas_->MouseDown = handler;
    Press({110, 110});
    Move(30, 30);
    Release();
    EXPECT_EQ(canvas_->pos(), QPoint(100, 100));
    EXPECT_TRUE(log_.drags.empty());
    EXPECT_TRUE(log_.ups.empty());
  }
}

TEST(DragableCanvasWindowTest, TheWindowsContentFollowsThePointerWithinTheBounds) {
  QWidget window;
  window.setGeometry(200, 200, 300, 200);
  auto* canvas = new DragableCanvas(&window);
  canvas->setGeometry(10, 10, 50, 50);
  canvas->ShouldMoveWindow = true;
  canvas->DragMaxX = 260;
  canvas->MouseDown = [](int64_t, int64_t) { return true; };
  int drags = 0;
  canvas->MouseDrag = [&](int64_t, int64_t) { ++drags; };
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QPoint start = window.geometry().topLeft();

  QPoint pointer = canvas->mapToGlobal(QPoint(20, 20));
  QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(20, 20));
  for (QPoint step : {QPoint(30, 40), QPoint(50, -10)}) {
    pointer += step;
    QTest::mouseMove(canvas, canvas->mapFromGlobal(pointer));
    QCoreApplication::processEvents();
  }
  // (+80, +30) asked; x stops at DragMaxX.
  EXPECT_EQ(window.geometry().topLeft(), QPoint(260, start.y() + 30));
  EXPECT_EQ(canvas->pos(), QPoint(10, 10));
  EXPECT_EQ(drags, 2);
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, canvas->mapFromGlobal(pointer));
}

}  // namespace
