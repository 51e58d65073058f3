// The tween test window: a press on the background moves Button1's centre to the pressed point
// with the chosen easing and duration; time comes from a fake clock and ticks are driven by hand.
#include "sandbox/WinDebugSandBox_Tween.h"

#include "sandbox/SandboxRegistration.h"
#include "sandbox/WinDebugSandBox_CheckUIBlocking.h"
#include "sandbox/WinDebugSandBox_Style.h"
#include "sandbox/WinDebugSandBox_Tween2.h"

#include "core/Clock.h"
#include "support/LoggedRows.h"
#include "support/TestSupport.h"
#include "widgets/MivoTweenContainer.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Checks that a press on the background creates the tween container, which runs with a 50 ms
// period and switches itself off once the duration is over. TickAfter moves the fake clock and
// then calls the container's Action, so it needs a background press first: until then TwC() is
// null. Instance hands back the window that is already open, so every test deletes its window for
// the next one to begin afresh. The last test needs no fixture and opens four sandbox windows
// through the launcher table.
class TweenWindowTest : public ::testing::Test {
 protected:
  TweenWindowTest() {
    window_->show();
    QApplication::processEvents();
  }
  // The QPointer does not own the window, so it is deleted here, in the body, while the fake clock
  // is still installed.
  ~TweenWindowTest() override { delete window_.data(); }

  QPushButton* Button1() const { return window_->Control<QPushButton>("Button1"); }
  void Press(QWidget* on, QPoint at) { QTest::mouseClick(on, Qt::LeftButton, {}, at); }
  void PressBackground(QPoint at) { Press(window_->Content(), at); }
  // Moves the clock on and lets the container tick once.
  void TickAfter(int ms) {
    // The clock counts microseconds: 500 ms becomes 500,000, widened to 64 bits before the
    // multiplication.
    clock_->Advance(int64_t{ms} * 1000);
    window_->TwC()->Action();
  }

  // The order of these three members matters: the scoped clock needs clock_, and the window must
  // be created after the fake clock is in force.
  std::shared_ptr<Clock::FakeClock> clock_ = std::make_shared<Clock::FakeClock>(1'000'000);
  Clock::ScopedClock scopedClock_{clock_};
  QPointer<WinDebugSandBox_Tween> window_ = WinDebugSandBox_Tween::Instance();
};

TEST_F(TweenWindowTest, EachEasingBringsTheButtonCentreToThePressAfterTheDuration) {
  struct Row {
    int easing;
    // The button's top left corner at half the duration. The slow start has covered a quarter of
    // the way, 238 + 182 / 4 = 283.5, cut to 283; the slow end three quarters, 374.5, cut to 374.
    QPoint halfWay;
  };
  // From (238, 189) toward (420, 289): linear, slow start, slow end; fractions cut toward zero.
  const Row rows[] = {{0, {329, 239}}, {1, {283, 214}}, {2, {374, 264}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.easing);
    // A new window puts the button back at its starting place and has no container yet, so no row
    // builds on the one before.
    delete window_.data();
    window_ = WinDebugSandBox_Tween::Instance();
    window_->show();
    window_->Control<QComboBox>("PMEase")->setCurrentIndex(row.easing);
    EXPECT_EQ(window_->TwC(), nullptr);
    TestSupport::LoggedRows log;
    PressBackground({500, 300});
    ASSERT_NE(window_->TwC(), nullptr);
    EXPECT_EQ(window_->TwC()->Mode(), TimerMode::Multiple);
    EXPECT_EQ(window_->TwC()->Period(), 50);
    TickAfter(500);
    EXPECT_EQ(Button1()->pos(), row.halfWay);
    TickAfter(500);
    EXPECT_EQ(Button1()->pos(), QPoint(420, 289));
    EXPECT_EQ(window_->TwC()->Mode(), TimerMode::Off);
    EXPECT_EQ(log.Take(), QStringList({"MivoTWC|Start", "MivoTWC|Stop"}));
  }
}

TEST_F(TweenWindowTest, AShortDurationArrivesAtTheFirstTick) {
  window_->Control<QSlider>("SlDuration")->setValue(0);
  EXPECT_EQ(window_->Control<QSlider>("SlDuration")->value(), 20);  // the slider's minimum
  PressBackground({100, 50});
  TickAfter(50);
  // The pointer marks the centre, which lies (80, 11) from the button's corner: 100 - 80 = 20 and
  // 50 - 11 = 39.
  EXPECT_EQ(Button1()->pos(), QPoint(20, 39));
  EXPECT_EQ(window_->TwC()->Mode(), TimerMode::Off);
}

TEST_F(TweenWindowTest, APressOnTheButtonStartsNothing) {
  Press(Button1(), {10, 10});
  EXPECT_EQ(window_->TwC(), nullptr);
  EXPECT_EQ(Button1()->pos(), QPoint(238, 189));
}

TEST_F(TweenWindowTest, ASecondPressRestartsBothTweensFromWhereTheButtonIs) {
  PressBackground({500, 300});
  TickAfter(500);
  ASSERT_EQ(Button1()->pos(), QPoint(329, 239));
  PressBackground({100, 100});  // toward (20, 89), the full duration again
  // Still one tween for x and one for y; the second press does not add a further pair.
  EXPECT_EQ(window_->TwC()->Count(), 2);
  TickAfter(500);
  // Half way from (329, 239) to (20, 89) is (174.5, 164). A full second has now passed since the
  // first press, yet the container still runs, because the duration counts from the second.
  EXPECT_EQ(Button1()->pos(), QPoint(174, 164));
  EXPECT_EQ(window_->TwC()->Mode(), TimerMode::Multiple);
  TickAfter(500);
  EXPECT_EQ(Button1()->pos(), QPoint(20, 89));
  EXPECT_EQ(window_->TwC()->Mode(), TimerMode::Off);
}

// A failed ASSERT leaves only this helper, so the caller still goes on to the remaining windows.
template <class W>
void ExpectOpenedByName(const char* className, const char* title, QSize content) {
  SCOPED_TRACE(className);
  ASSERT_TRUE(SandboxRegistration::ShowWindow(className));
  QPointer<W> shown = W::Instance();
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(shown->windowTitle(), title);
  EXPECT_EQ(shown->Content()->size(), content);
  EXPECT_TRUE(SandboxRegistration::ShowWindow(className));
  EXPECT_EQ(W::Instance(), shown.data());  // the open window again, not a second one
  delete shown.data();
}

TEST(SandboxAnimationStyleStallWindows, TheLauncherTableOpensEachByItsClassName) {
  SandboxRegistration::Register();
  // The two tween windows share the title "Tween"; their content heights, 360 and 464, tell them
  // apart.
  ExpectOpenedByName<WinDebugSandBox_Tween>("WinDebugSandBox_Tween", "Tween", {636, 360});
  ExpectOpenedByName<WinDebugSandBox_Tween2>("WinDebugSandBox_Tween2", "Tween", {636, 464});
  ExpectOpenedByName<WinDebugSandBox_Style>("WinDebugSandBox_Style", "Test for OrvelStyle", {377, 466});
  ExpectOpenedByName<WinDebugSandBox_CheckUIBlocking>("WinDebugSandBox_CheckUIBlocking", "UIChecker", {361, 164});
}

}  // namespace
