/*
 * Checks two kinds of floating window. One paints nothing and must grab as fully transparent
 * pixels; the other must be placed inside the usable screen area and must appear without
 * activating. Placement is checked on rectangles alone, while the focus test shows real windows
 * and has to let events run before it judges.
 */
#include "support/TestSupport.h"
#include "widgets/BorderlessFloatWindow.h"
#include "widgets/TransparentWindow.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

TEST(FloatingWindows, AClearWindowPaintingNothingIsFullyTransparent) {
  TransparentWindow window;
  window.resize(40, 30);
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
  const QImage shot = window.grab().toImage();
  ASSERT_EQ(shot.size(), QSize(40, 30));
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) ASSERT_EQ(qAlpha(shot.pixel(x, y)), 0) << x << "," << y;
}

TEST(FloatingWindows, AListUnderItsFieldStaysWhollyOnTheScreen) {
  const QRect area(0, 24, 1600, 976);  // a 1600 x 1000 screen with a panel on top
  const QSize list(285, 360);
  struct Case {
    const char* what;
    QRect anchor;
    QRect expected;
  };
  // The usable area ends at x 1600 and y 1000. From x 1440 a 285 wide list would reach 1725, so it
  // shifts left to 1315. Below the field ending at y 872 only 128 remain for a height of 360, so
  // the list goes above, at 490.
  const Case cases[] = {
      {"room below", QRect(100, 100, 150, 22), QRect(QPoint(100, 122), list)},
      {"a field at the right edge", QRect(1440, 100, 150, 22), QRect(QPoint(1600 - 285, 122), list)},
      {"no room below, more above", QRect(40, 850, 150, 22), QRect(QPoint(40, 850 - 360), list)},
      {"a corner of no height", QRect(QPoint(300, 400), QPoint(300, 399)), QRect(QPoint(300, 400), list)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BorderlessFloatWindow::PlaceUnder(c.anchor, list, area), c.expected) << c.what;
}

TEST(FloatingWindowsX11, AFloatWindowShowsWithoutTakingTheFocus) {
  QWidget main;
  auto* edit = new QLineEdit(&main);
  main.show();
  main.activateWindow();
  edit->setFocus();
  ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == &main && edit->hasFocus(); }));

  BorderlessFloatWindow list;
  list.resize(100, 80);
  list.Show();
  // Activation changes arrive as events, so a stolen focus could go unnoticed if it were checked
  // right after Show.
  PumpFor(50);
  EXPECT_TRUE(list.isVisible());
  EXPECT_EQ(QApplication::activeWindow(), &main);
  EXPECT_TRUE(edit->hasFocus());
}

}  // namespace
