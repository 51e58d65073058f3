// The rectangle subtraction window: what its canvas shows, and dragging and sizing the two
// rectangles with the mouse and the sliders.
#include "sandbox/SandboxCanvas.h"
#include "sandbox/SandboxRegistration.h"
#include "sandbox/WinDebugSandBox_Rect.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QSlider>

#include <gtest/gtest.h>

// Named, so that its helpers keep to themselves in the unity build.
namespace rect_window_test {

// Checks the subtraction of r2 from r1 by reading pixels of the canvas, with one colour each for
// the pieces' fill, the pieces' outline, r1's outline and r2's. Mouse events sent to the canvas
// and moves of the sliders change r1 and r2 in the window, and the next Grab() shows the pieces
// worked out from them. The outlines of r1 and r2 lie over those of the pieces, so the counts stay
// off the edges or allow for them. Tests start from r1 at (100, 50) sized 100 x 100 and r2 at
// (120, 80) sized 50 x 50.
const QRgb kFill = qRgb(255, 221, 153);
const QRgb kPieceLine = qRgb(255, 102, 51);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kWhite = qRgb(255, 255, 255);

class RectWindowTest : public testing::Test {
 protected:
  RectWindowTest() {
    window->show();
    canvas = window->Control<SandboxCanvas>("Canvas1");
  }
  ~RectWindowTest() override { delete window.data(); }

  // A fixed pixel format makes the colours comparable whatever format the platform's pixmap has.
  QImage Grab() const { return canvas->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // Forces the alpha byte to full, because qRgb() colours carry it and the comparison covers all
  // four bytes.
  static QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xff000000u; }
  // Pixels of that colour in the rectangle (the whole canvas by default).
  static int Count(const QImage& image, QRgb colour, QRect area = {}) {
    // A default QRect has no width and no height, which stands for no area given. A given area
    // must lie within the image, since each pixel is read without a check.
    if (area.isNull()) area = image.rect();
    int n = 0;
    // bottom() and right() name the last row and column inside the rectangle, hence <= and not <.
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) n += At(image, x, y) == colour;
    return n;
  }
  // sendEvent() delivers at once and does not take ownership, so the event can live on the stack
  // and the window has reacted when the call returns.
  void Send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), canvas->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(canvas, &event);
  }
  // Press at from, move by (dx, dy) in one step, release.
  void Drag(QPoint from, int dx, int dy) {
    Send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    Send(QEvent::MouseMove, from + QPoint(dx, dy), Qt::LeftButton);
    // No button is held any more once the release is sent, so the set of pressed buttons is empty.
    Send(QEvent::MouseButtonRelease, from + QPoint(dx, dy), Qt::NoButton);
  }

  // Built directly and not through Instance(), so each test has a window of its own. It exists
  // before the constructor body, which shows it and looks up the canvas.
  QPointer<WinDebugSandBox_Rect> window = new WinDebugSandBox_Rect;
  SandboxCanvas* canvas = nullptr;
};

TEST_F(RectWindowTest, OnOpeningR1MinusR2ShowsAsFourFilledPieces) {
  EXPECT_EQ(window->windowTitle(), "Debuging");
  EXPECT_EQ(window->Content()->size(), QSize(644, 497));
  EXPECT_EQ(canvas->geometry(), QRect(20, 67, 594, 335));
  EXPECT_EQ(window->Control<QSlider>("SlR2W")->value(), 50);
  EXPECT_EQ(window->Control<QSlider>("SlR1H")->maximum(), 200);

  const QImage image = Grab();
  ASSERT_EQ(image.size(), QSize(594, 335));
  // The pieces go round r2: left, top, right, bottom, each reaching to one corner of r1. Their
  // areas are 1400 + 2100 + 2400 + 1600 = 7500, which is r1's 10000 less r2's 2500, so they
  // neither overlap nor leave a gap.
  const QRect pieces[] = {{100, 80, 20, 70}, {100, 50, 70, 30}, {170, 50, 30, 80}, {120, 130, 80, 20}};
  int inside = 0;
  for (const QRect& piece : pieces) {
    // Filled within its own outline; the outline is orange-red where r1's does not cover it.
    const QRect body = piece.adjusted(1, 1, -1, -1);
    EXPECT_EQ(Count(image, kFill, body), body.width() * body.height()) << piece.x() << "," << piece.y();
    inside += body.width() * body.height();
  }
  EXPECT_EQ(Count(image, kFill), inside) << "nothing else is filled";
  // The last column of the left piece, 100 + 20 - 1, right beside r2's green edge at 120.
  EXPECT_EQ(At(image, 119, 100), kPieceLine);
  EXPECT_EQ(At(image, 140, 100), kWhite) << "inside r2";
  EXPECT_EQ(At(image, 100, 50), kBlue);
  // The last pixel of r1 is 100 + 100 - 1 = 199 across and 50 + 100 - 1 = 149 down. r2's ends at
  // 169 and 129 in the same way.
  EXPECT_EQ(At(image, 199, 149), kBlue);
  EXPECT_EQ(At(image, 120, 80), kGreen);
  EXPECT_EQ(At(image, 169, 129), kGreen);
  EXPECT_EQ(At(image, 300, 300), kWhite);
}

TEST_F(RectWindowTest, APressOnARectangleOrItsEdgesDragsIt) {
  // x 200 is one past r1's last pixel but still counts as its edge: a press is taken up to and
  // including x + width.
  Drag({200, 100}, 10, 0);  // r1's right edge
  EXPECT_EQ(window->r1, (Coordinates::sRect{110, 50, 100, 100}));
  EXPECT_EQ(window->DragTargetRect, WinDebugSandBox_Rect::DragTarget::R1);

  // The edge now lies at 110 + 100 = 210, so 211 misses it.
  Drag({211, 100}, 10, 5);  // one pixel beyond the edge: no drag
  EXPECT_EQ(window->r1, (Coordinates::sRect{110, 50, 100, 100}));
  EXPECT_EQ(window->r2, (Coordinates::sRect{120, 80, 50, 50}));
  EXPECT_EQ(window->DragTargetRect, WinDebugSandBox_Rect::DragTarget::None);

  Drag({140, 100}, -7, 3);  // inside both: r2 is taken
  EXPECT_EQ(window->r2, (Coordinates::sRect{113, 83, 50, 50}));
  EXPECT_EQ(window->r1, (Coordinates::sRect{110, 50, 100, 100}));
  EXPECT_EQ(At(Grab(), 113, 83), kGreen) << "the canvas follows";
}

TEST_F(RectWindowTest, SlidersSizeTheRectanglesFromTheirCorners) {
  // The corner stays where it is and only the width changes.
  window->Control<QSlider>("SlR1W")->setValue(1);
  EXPECT_EQ(window->r1, (Coordinates::sRect{100, 50, 1, 100}));
  QImage image = Grab();
  EXPECT_EQ(Count(image, kBlue, QRect(100, 50, 1, 100)), 100);
  // Between r1's single column at 100 and r2's edge at 120 the canvas is bare.
  EXPECT_EQ(At(image, 101, 100), kWhite);
  EXPECT_EQ(Count(image, kFill), 0) << "one-pixel pieces are all outline";

  window->Control<QSlider>("SlR2W")->setValue(200);
  window->Control<QSlider>("SlR2H")->setValue(200);
  window->Control<QSlider>("SlR1W")->setValue(100);
  // The sizes were changed first, so r2 reaches from 90 to 289 across and from 40 to 239 down,
  // beyond r1 on every side, and no piece is left.
  Drag({140, 100}, -30, -40);  // r2 now covers r1
  EXPECT_EQ(window->r2, (Coordinates::sRect{90, 40, 200, 200}));
  image = Grab();
  EXPECT_EQ(Count(image, kFill), 0);
  EXPECT_EQ(Count(image, kPieceLine), 0);
  // r1's own outline is drawn even when nothing of it remains.
  EXPECT_EQ(At(image, 100, 50), kBlue);
}

TEST_F(RectWindowTest, R2BesideR1SplitsItInTwoAlongR2sTopEdge) {
  Drag({140, 100}, 130, 0);
  // r2 now starts well to the right of r1's end at 199, so the two do not meet.
  ASSERT_EQ(window->r2.x, 250);
  const QImage image = Grab();
  // r1 within its blue outline is all pieces: (100, 80, 100, 70) below y 80, (100, 50, 100, 30) above.
  const QRect body(101, 51, 98, 98);
  // Each of the 98 x 98 pixels is either fill or piece outline, so r1 is covered completely
  // although it is split.
  EXPECT_EQ(Count(image, kFill, body) + Count(image, kPieceLine, body), body.width() * body.height());
  // Row 79 is the bottom edge of the upper piece and row 80 the top edge of the lower one.
  EXPECT_EQ(Count(image, kPieceLine, QRect(101, 79, 98, 2)), 2 * 98) << "the two pieces' shared edges";
  EXPECT_EQ(At(image, 150, 65), kFill);
  EXPECT_EQ(At(image, 150, 110), kFill);
}

TEST_F(RectWindowTest, ARectangleDraggedOffTheCanvasIsCutAndComesBack) {
  // The press is at y 60, above r2, so r1 is taken. The move ends at x -40, outside the canvas,
  // and is still followed.
  Drag({110, 60}, -150, 0);
  EXPECT_EQ(window->r1, (Coordinates::sRect{-50, 50, 100, 100}));
  QImage image = Grab();
  // r1 covers x -50 to 49, so 50 of its 100 columns are visible. The counted strip runs to x 59 to
  // show that the edge stops there.
  EXPECT_EQ(Count(image, kBlue, QRect(0, 50, 60, 1)), 50) << "the top edge up to x 49";
  EXPECT_EQ(At(image, 49, 100), kBlue);
  EXPECT_EQ(At(image, 50, 100), kWhite);

  // The press lands on the part still visible, which is enough to bring the whole rectangle back.
  Drag({20, 60}, 150, 0);
  EXPECT_EQ(window->r1, (Coordinates::sRect{100, 50, 100, 100}));
}

TEST(SandboxInteractionWindowsTest, TheLauncherTableOpensTheFourWindows) {
  SandboxRegistration::Register();
  // All four names must be in the table, but only the rectangle window is opened here.
  for (const char* name : {"WinDebugSandBox_Rect", "WinDebugSandBox_VerCheck", "WinDebugSandBox_HisSearch",
                           "WinDebugSandBox_BallonWindow"})
    EXPECT_TRUE(SandboxRegistration::HasWindow(QString::fromLatin1(name))) << name;
  ASSERT_TRUE(SandboxRegistration::ShowWindow(QStringLiteral("WinDebugSandBox_Rect")));
  QPointer<WinDebugSandBox_Rect> shown = WinDebugSandBox_Rect::Instance();
  // Closes the launcher's window even when a later check leaves the test early.
  TestSupport::OnExit close([shown] { delete shown.data(); });
  EXPECT_TRUE(shown->isVisible());
  SandboxRegistration::ShowWindow(QStringLiteral("WinDebugSandBox_Rect"));
  EXPECT_EQ(WinDebugSandBox_Rect::Instance(), shown.data()) << "one window per class";
}

}  // namespace rect_window_test
