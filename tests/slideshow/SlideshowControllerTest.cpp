// The slideshow's controller bar: where it rests, how it slides with the pointer, its buttons'
// states and actions, its keys and its drag.
#include "SlideshowTestSupport.h"

#include "slideshow/WinMivoSlideShow.h"
#include "slideshow/WinMivoSlideshowController.h"
#include "widgets/DragableCanvas.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QToolButton>

namespace SlideshowTest {
namespace {

// The fake clock counts microseconds; the tests below give their times in milliseconds.
constexpr int64_t kMs = 1000;

// Starts shows with a controller bar and works it by hand: the pointer is placed, the clock moved,
// and the bar's check and tween are called directly. A slide therefore moves only when a test
// ticks it.
class ControllerTest : public SlideshowFixture {
 protected:
  ControllerTest() {
    // The bar reads the available area from the screen service: make it agree with the screen.
    screens_->screens = {QGuiApplication::primaryScreen()->geometry().adjusted(0, 25, 0, -50)};
  }
  // The caller has to keep the returned pointer for as long as it uses the bar, which it gets from
  // the show.
  std::shared_ptr<MivoSlideshow> Start(const std::shared_ptr<MivoSlideshowSettings>& settings) {
    auto show = MivoSlideshow::Create(settings);
    show->Show();
    return show;
  }
  static int Top(WinMivoSlideshowController* bar) { return bar->geometry().top(); }
  // The bar's tween at the present time.
  static void Tick(WinMivoSlideshowController* bar) { bar->TwCont()->Action(); }
  // Moves the clock alone; a Tick must follow before the bar takes its new place.
  void Wait(int64_t ms) { clock_->Advance(ms * kMs); }
};

TEST(ControllerPositions, CentredOnTheMainScreenShownOnTheAvailableBottomHiddenBelow) {
  const QSize bar(500, 64);
  // (1441 - 500) / 2 is 470.5, and the odd half pixel is dropped.
  EXPECT_EQ(WinMivoSlideshowController::PosOnVsible(QRect(0, 0, 1441, 900), QRect(0, 0, 1441, 900), bar).x(), 470);
  EXPECT_EQ(WinMivoSlideshowController::PosOnInvisible(QRect(0, 0, 1441, 900), bar).x(), 470);
  // The bar rests on the available area's bottom: 25 + 800 - 64 = 761. Sideways it is centred on
  // the whole screen.
  EXPECT_EQ(WinMivoSlideshowController::PosOnVsible(QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 800), bar),
            QPoint(470, 761));
  // The hidden place is 20 pixels below the whole screen's bottom, not the available area's.
  EXPECT_EQ(WinMivoSlideshowController::PosOnInvisible(QRect(0, 0, 1440, 900), bar), QPoint(470, 920));
}

TEST_F(ControllerTest, InAWindowTheBarBelongsToTheWindowCentredOnItsBottomEdge) {
  auto show = Start(Settings(List(Pictures(2))));
  WinMivoSlideShow* view = show->View();
  ASSERT_TRUE(view && view->isVisible() && !view->isFullScreen());
  view->setGeometry(100, 150, 600, 400);
  WinMivoSlideshowController* bar = show->Controller();
  // Centred on the window, 100 + (600 - 500) / 2 = 150, and standing on its bottom edge, 150 + 400
  // - 64 = 486.
  EXPECT_EQ(bar->PosOnVsible(), QPoint(150, 486));
  EXPECT_EQ(bar->PosOnInvisible().x(), 150);
  input_->MoveTo(10, 10);
  bar->CheckVisibility();
  // 500 ms is the full length of a slide, so the tick puts the bar at its resting place.
  Wait(500);
  Tick(bar);
  EXPECT_TRUE(view->geometry().contains(bar->geometry())) << bar->geometry().x() << "," << bar->geometry().y();
}

TEST_F(ControllerTest, InitParksTheBarHiddenAndAMovingPointerSlidesItInDecelerating) {
  auto show = Start(Settings(List(Pictures(2))));
  WinMivoSlideshowController* bar = show->Controller();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->geometry().size(), QSize(500, 64));
  const int hidden = bar->PosOnInvisible().y();
  const int shown = bar->PosOnVsible().y();
  // If both places were the same, the slide checks below would pass without any movement.
  ASSERT_NE(hidden, shown);
  EXPECT_EQ(bar->geometry().topLeft(), bar->PosOnInvisible());
  EXPECT_FALSE(bar->IsAppeared());
  // Hidden is not drawn at all: below the screen's edge, a window manager keeps an edge in sight.
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(bar->TimerVisibleChecker()->isActive());
  EXPECT_EQ(bar->TimerVisibleChecker()->interval(), 250);

  input_->MoveTo(10, 10);
  // The timer's check is called directly, so the test does not wait for the 250 ms interval.
  bar->CheckVisibility();
  EXPECT_TRUE(bar->IsAppeared());
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->TwCont()->Period(), 50);
  Wait(250);
  Tick(bar);
  // Half of the 500 ms has passed, and the decelerating curve has covered 1 - 0.5² = 0.75 of the
  // way.
  EXPECT_EQ(Top(bar), static_cast<int>(hidden + (shown - hidden) * 0.75));  // cut toward zero
  Wait(250);
  Tick(bar);
  EXPECT_EQ(Top(bar), shown);
  EXPECT_EQ(bar->geometry().left(), bar->PosOnVsible().x());  // the slide moves the top only
}

TEST_F(ControllerTest, AStillPointerSlidesTheBarOutAcceleratingAtTheFirstCheckAfterThreeSeconds) {
  auto show = Start(Settings(List(Pictures(2))));
  WinMivoSlideshowController* bar = show->Controller();
  const int hidden = bar->PosOnInvisible().y();
  const int shown = bar->PosOnVsible().y();
  input_->MoveTo(10, 10);
  bar->CheckVisibility();
  // Longer than the 500 ms slide, so the bar is at rest; these 600 ms already count towards the
  // pointer's stillness.
  Wait(600);
  Tick(bar);
  ASSERT_EQ(Top(bar), shown);

  // 2.9 s still: stays; a 1-pixel move restarts the three seconds.
  Wait(2300);
  bar->CheckVisibility();
  EXPECT_TRUE(bar->IsAppeared());
  input_->MoveTo(11, 10);
  bar->CheckVisibility();
  // Together with the 1 ms below this makes exactly three seconds since the last move, and that is
  // enough to hide the bar.
  Wait(2999);
  bar->CheckVisibility();
  EXPECT_TRUE(bar->IsAppeared());
  Wait(1);
  bar->CheckVisibility();
  EXPECT_FALSE(bar->IsAppeared());
  Wait(250);
  Tick(bar);
  // Halfway in time an accelerating slide has covered 0.5² = a quarter of the way.
  EXPECT_EQ(Top(bar), shown + (hidden - shown) / 4);
  EXPECT_TRUE(bar->isVisible());  // still sliding
  Wait(250);
  Tick(bar);
  EXPECT_EQ(Top(bar), hidden);
  // The window is hidden only once the slide out has reached its end.
  EXPECT_FALSE(bar->isVisible());

  // Hidden and still: another check changes nothing; a 1-pixel move brings it in again.
  bar->CheckVisibility();
  EXPECT_FALSE(bar->IsAppeared());
  input_->MoveTo(11, 11);
  bar->CheckVisibility();
  EXPECT_TRUE(bar->IsAppeared());
  EXPECT_TRUE(bar->isVisible());
}

TEST_F(ControllerTest, APointerOverTheBarEdgesIncludedMovesNothing) {
  auto show = Start(Settings(List(Pictures(2))));
  WinMivoSlideshowController* bar = show->Controller();
  input_->MoveTo(10, 10);
  bar->CheckVisibility();
  Wait(600);
  Tick(bar);
  const QRect area = bar->geometry();
  // QRect's last pixel lies at left + width - 1, so the second point is one pixel past it both
  // ways and must still count as over the bar.
  for (const QPoint corner : {area.topLeft(), QPoint(area.left() + area.width(), area.top() + area.height())}) {
    input_->MoveTo(corner.x(), corner.y());
    // Twenty checks 250 ms apart make five seconds, well past the three after which a still
    // pointer would hide the bar.
    for (int i = 0; i < 20; ++i) {
      Wait(250);
      bar->CheckVisibility();
    }
    EXPECT_TRUE(bar->IsAppeared());
    EXPECT_EQ(bar->geometry(), area);
  }
  // Leaving it and resting: the first check outside compares with the place last seen outside.
  input_->MoveTo(area.left() - 1, area.top());
  // One pixel to the left is outside, so this check sees a new place and starts the three seconds.
  bar->CheckVisibility();
  Wait(3000);
  bar->CheckVisibility();
  EXPECT_FALSE(bar->IsAppeared());
}

TEST_F(ControllerTest, ASlideOutDuringASlideInTurnsBackFromWhereTheBarIs) {
  auto show = Start(Settings(List(Pictures(2))));
  WinMivoSlideshowController* bar = show->Controller();
  const int hidden = bar->PosOnInvisible().y();
  bar->AppearWindow();
  bar->AppearWindow();  // in already: no restart
  Wait(250);
  Tick(bar);
  const int midway = Top(bar);
  ASSERT_NE(midway, hidden);
  // The slide out begins at the bar's present place with a time of its own. The repeated call must
  // not start it again.
  bar->DisppearWindow();
  bar->DisppearWindow();
  EXPECT_EQ(Top(bar), midway);
  Wait(250);
  Tick(bar);
  // After half the time a quarter of the way from midway to hidden is done; measured from the
  // shown place, the bar would have jumped.
  EXPECT_EQ(Top(bar), midway + (hidden - midway) / 4);
  Wait(250);
  Tick(bar);
  EXPECT_EQ(Top(bar), hidden);
}

TEST_F(ControllerTest, StatusChangedMirrorsTheShowAndChangesNothing) {
  auto settings = Settings(List(Pictures(3)));
  auto show = Start(settings);
  WinMivoSlideshowController* bar = show->Controller();
  EXPECT_FALSE(bar->BGoPrev()->isEnabled());
  EXPECT_TRUE(bar->BGoNext()->isEnabled());
  EXPECT_FALSE(bar->BStop()->isChecked());
  EXPECT_TRUE(bar->BPickup()->isEnabled());
  EXPECT_FALSE(bar->BPickup()->isChecked());

  // These settings are changed behind the bar's back; moving to index 2 below is what makes it
  // read them.
  settings->ItemStatus(settings->Files()->GetFileAtIndex(2))->IsDeleted = true;
  settings->IsAutoPlay = false;
  ASSERT_TRUE(show->GoAtIndex(2));
  EXPECT_TRUE(bar->BGoPrev()->isEnabled());
  // The last of three pictures has no next one while the show does not repeat.
  EXPECT_FALSE(bar->BGoNext()->isEnabled());
  EXPECT_TRUE(bar->BStop()->isChecked());
  EXPECT_TRUE(bar->BDelete()->isChecked());
  EXPECT_FALSE(bar->BPickup()->isChecked());
  EXPECT_FALSE(settings->IsAutoPlay);
  // Showing the states must not act like clicks: nothing is picked up, and the one deletion mark
  // is the one set above.
  EXPECT_EQ(settings->FilesHasMark(QStringLiteral("MarkPickup"))->Count(), 0);
  EXPECT_EQ(settings->FilesHasMark(QStringLiteral("MarkDelete"))->Count(), 1);

  // Repeating: both ways open.
  settings->IsRepeat = true;
  ASSERT_TRUE(show->GoAtIndex(0));
  EXPECT_TRUE(bar->BGoPrev()->isEnabled());
  EXPECT_FALSE(bar->BDelete()->isChecked());

  // No picture: the marks are off, their pressed states kept.
  auto empty = Start(Settings(List({})));
  WinMivoSlideshowController* emptyBar = empty->Controller();
  // An empty show still has a bar, but there is no picture for a mark to belong to.
  EXPECT_FALSE(emptyBar->BPickup()->isEnabled());
  EXPECT_FALSE(emptyBar->BDelete()->isEnabled());
  EXPECT_FALSE(emptyBar->BGoNext()->isEnabled());
  emptyBar->BPickup()->click();  // a disabled button is not clicked; nothing to mark anyway
  EXPECT_EQ(empty->Settings()->FilesHasMark(QStringLiteral("MarkPickup"))->Count(), 0);
}

TEST_F(ControllerTest, ButtonsMarkStopMoveAndEnd) {
  auto settings = Settings(List(Pictures(3)));
  auto show = Start(settings);
  WinMivoSlideshowController* bar = show->Controller();
  // The two marks are independent: a picture can have both, and taking one off leaves the other.
  bar->BPickup()->click();
  bar->BDelete()->click();
  const auto first = settings->Files()->GetFileAtIndex(0);
  EXPECT_TRUE(settings->ItemStatus(first)->IsPickedup);
  EXPECT_TRUE(settings->ItemStatus(first)->IsDeleted);
  bar->BPickup()->click();
  EXPECT_FALSE(settings->ItemStatus(first)->IsPickedup);
  EXPECT_TRUE(settings->ItemStatus(first)->IsDeleted);

  // The button switches automatic play off and on again without moving to another picture.
  bar->BStop()->click();
  EXPECT_FALSE(settings->IsAutoPlay);
  EXPECT_EQ(settings->ImageIndex, 0);
  bar->BStop()->click();
  EXPECT_TRUE(settings->IsAutoPlay);
  EXPECT_EQ(settings->ImageIndex, 0);

  bar->BGoNext()->click();
  EXPECT_EQ(settings->ImageIndex, 1);
  EXPECT_FALSE(bar->BPickup()->isChecked());  // the new picture's marks
  bar->BGoPrev()->click();
  EXPECT_EQ(settings->ImageIndex, 0);
  EXPECT_TRUE(bar->BDelete()->isChecked());

  // The bar may be deleted while closing, so it is watched through a QPointer and used below only
  // if it is still there.
  QPointer<WinMivoSlideshowController> closing = bar;
  bar->BClose()->click();
  EXPECT_EQ(show->CurrentState(), MivoSlideshow::State::Ending);
  EXPECT_FALSE(show->Controller());
  EXPECT_FALSE(show->IsClosed());  // the show window fades
  // The bar, fading or gone, acts no more.
  if (closing) {
    closing->BGoNext()->click();
    QTest::keyClick(closing.data(), Qt::Key_Right);
  }
  EXPECT_EQ(settings->ImageIndex, 0);
  // Queued before the fade is finished, because the question about the Trash is asked during that
  // step.
  dialogs_->alertAnswers = {AlertButton::Cancel};
  FinishFade(show->View());
  EXPECT_EQ(show->CurrentState(), MivoSlideshow::State::Finished);
  // The picture marked on the bar reached the end of the show: one question about the Trash.
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_TRUE(dialogs_->alerts[0].message.contains(QLatin1Char('1')));
}

TEST_F(ControllerTest, KeysActAsInTheShowWindow) {
  auto settings = Settings(List(Pictures(3)));
  auto show = Start(settings);
  WinMivoSlideshowController* bar = show->Controller();
  QTest::keyClick(bar, Qt::Key_Right);
  EXPECT_EQ(settings->ImageIndex, 1);
  QTest::keyClick(bar, Qt::Key_Left);
  EXPECT_EQ(settings->ImageIndex, 0);
  // The first Return stops automatic play and stays on the picture.
  QTest::keyClick(bar, Qt::Key_Return);
  EXPECT_FALSE(settings->IsAutoPlay);
  EXPECT_EQ(settings->ImageIndex, 0);
  // The second starts it again and moves on to the next picture at once, unlike the stop button.
  QTest::keyClick(bar, Qt::Key_Return);
  EXPECT_TRUE(settings->IsAutoPlay);
  EXPECT_EQ(settings->ImageIndex, 1);
  QTest::keyClick(bar, Qt::Key_Escape);
  EXPECT_EQ(show->CurrentState(), MivoSlideshow::State::Ending);
}

TEST_F(ControllerTest, ADragOnTheBackgroundMovesTheBar) {
  auto show = Start(Settings(List(Pictures(2))));
  WinMivoSlideshowController* bar = show->Controller();
  // Moves the bar away from its hidden place, so the distance is measured from a known point.
  bar->move(100, 100);
  const QPoint start = bar->geometry().topLeft();
  DragableCanvas* canvas = bar->CBack();
  const QPointF press(5, 5);
  QMouseEvent down(QEvent::MouseButtonPress, press, canvas->mapToGlobal(press), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(canvas, &down);
  // 40 to the right of the press and 20 below it. The global place is worked out before the bar
  // moves, because canvas coordinates move along with the bar.
  const QPointF to(45, 25);
  // A move event names no button of its own; the held left button is in the list of buttons, which
  // is what makes it a drag.
  QMouseEvent drag(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(canvas, &drag);
  QMouseEvent up(QEvent::MouseButtonRelease, to, canvas->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                 Qt::NoModifier);
  QApplication::sendEvent(canvas, &up);
  EXPECT_EQ(bar->geometry().topLeft(), start + QPoint(40, 20));
  // Dragging changes the place and not the sliding state, so the bar does not count as having
  // appeared.
  EXPECT_FALSE(bar->IsAppeared());
}

}  // namespace
}  // namespace SlideshowTest
