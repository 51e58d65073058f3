/*
 * Checks window fades in fake time, so the opacity at a given moment is exact and a test need not
 * wait. A test starts a fade, moves the clock, then steps the animator that RbExWinMng has
 * registered for the window; a step reads the clock, sets the opacity and, once past the end,
 * unregisters the animator. The order matters: moving the clock changes nothing until a step
 * follows. The modal sheet case differs, since there the nested event loop drives the fade. The
 * registry and the quitting flag are static and outlive a test.
 */
#include "core/Clock.h"
#include "core/FadingWindow.h"
#include "core/RbExWinMng.h"
#include "core/WindowTransparentAnimater.h"
#include "support/SyslogCapture.h"

#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Qt keeps a window's opacity in steps of 1/255.
constexpr double kOpacityStep = 1.0 / 255;

// A fading window whose subclass answers the close requests from a script.
class ScriptedWindow : public FadingWindow {
 public:
  std::vector<bool> answers;  // consumed front first; false once empty
  int opens = 0;
  int closes = 0;

 protected:
  // Returning true refuses the close. The question is put once when the close is requested and
  // again when the fade-out ends, so {false, true} lets the fade start and then refuses at its
  // end.
  bool CancelClose() override {
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  void OnOpen() override { ++opens; }
  void OnClose() override { ++closes; }
};

class Fading : public ::testing::Test {
 protected:
  std::shared_ptr<Clock::FakeClock> clock = std::make_shared<Clock::FakeClock>(10'000'000);
  // Must stay below clock: members are initialised in declaration order, and this one reads clock.
  Clock::ScopedClock scoped{clock};

  // One step of the window's running animator, as its timer would do.
  static void Step(QWidget* window) {
    // The local pointer shares ownership, so the animator outlives a step in which the registry
    // lets go of it. Without a registered animator the step does nothing.
    if (auto animator = RbExWinMng::AnimatorFor(window)) animator->OnAction();
  }
  // The flag is static, so leaving it set would make closes in later tests skip their fade-out.
  void TearDown() override { RbExWinMng::SetAppQuitting(false); }
};

TEST_F(Fading, AppearGoesLinearlyFromZeroToOneOverASecond) {
  QWidget window;
  window.show();
  // Starting from full opacity shows that the 0.0 below was set by AppearWindow.
  window.setWindowOpacity(1.0);
  RbExWinMng::AppearWindow(&window);
  EXPECT_DOUBLE_EQ(window.windowOpacity(), 0.0);
  auto animator = RbExWinMng::AnimatorFor(&window);
  ASSERT_TRUE(animator);
  EXPECT_DOUBLE_EQ(animator->FinishMS() - animator->StartMS(), 1'000'000.0);
  // 250'000 of 1'000'000 is a quarter of the way. An opacity of 0.25 would be 63.75 of Qt's 255
  // steps, so the comparison allows one step of difference.
  for (const auto& [micros, opacity] : std::vector<std::pair<int, double>>{{250'000, 0.25}, {500'000, 0.5},
                                                                           {1'000'000, 1.0}}) {
    clock->Set(10'000'000 + micros);
    Step(&window);
    EXPECT_NEAR(window.windowOpacity(), opacity, kOpacityStep) << micros;
  }
  EXPECT_TRUE(RbExWinMng::AnimatorFor(&window));  // the end itself is not past the end
  // The clock now reads 11'000'001, one past the finish, which is what makes the next step end the
  // fade.
  clock->Advance(1);
  Step(&window);
  EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
  EXPECT_FALSE(RbExWinMng::AnimatorFor(&window));
  EXPECT_FALSE(animator->TargetWindow());
  EXPECT_TRUE(window.isVisible());
}

TEST_F(Fading, DisappearReplacesAFadeInAndClosesAtItsEnd) {
  QWidget window;
  RbExWinMng::AppearWindow(&window);
  // A weak pointer keeps the test from owning the fade-in, so its expiry proves that the registry
  // dropped the last reference.
  std::weak_ptr<WindowTransparentAnimater> fadeIn = RbExWinMng::AnimatorFor(&window);
  clock->Advance(500'000);
  Step(&window);
  RbExWinMng::DisappearWindow(&window);
  EXPECT_TRUE(fadeIn.expired());  // replaced and gone, without finishing
  // The fade-out starts from full opacity, not from the 0.5 the fade-in had reached.
  EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
  clock->Advance(400'000);
  Step(&window);
  EXPECT_NEAR(window.windowOpacity(), 0.6, kOpacityStep);
  // 400'000 + 600'001 is one past the full second, so this step both finishes the fade and closes
  // the window.
  clock->Advance(600'001);
  Step(&window);
  EXPECT_DOUBLE_EQ(window.windowOpacity(), 0.0);
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(RbExWinMng::AnimatorFor(&window));
}

TEST_F(Fading, AZeroDurationFinishesAndUnregistersInsideStart) {
  QWidget window;
  // The arguments after the window are the start opacity, the end opacity and the duration. With
  // no duration the end value is applied before Start returns, so the caller receives an animator
  // that has already stopped.
  auto animator = WindowTransparentAnimater::Start(&window, 1.0f, 0.25f, 0.0f);
  EXPECT_NEAR(window.windowOpacity(), 0.25, kOpacityStep);
  EXPECT_FALSE(RbExWinMng::AnimatorFor(&window));
  EXPECT_FALSE(animator->IsRunning());
  EXPECT_FALSE(animator->TargetWindow());

  // Without a window there is nothing to fade: an animator is still returned, but it does not run.
  auto idle = WindowTransparentAnimater::Start(nullptr, 0.0f, 1.0f, 1.0f);
  EXPECT_FALSE(idle->IsRunning());
}

TEST_F(Fading, AUserCloseFadesOutThenCloses) {
  ScriptedWindow window;
  window.Show();
  EXPECT_EQ(window.opens, 1);
  // The phase becomes Shown after the fade-in has ended, so the fade has to be completed first.
  clock->Advance(1'000'001);
  Step(&window);
  EXPECT_EQ(window.CurrentPhase(), FadingWindow::Phase::Shown);
  window.close();
  // During the fade-out the window counts as neither shown nor closed, although it is still
  // visible on screen.
  EXPECT_FALSE(window.IsShown());
  EXPECT_FALSE(window.IsClosed());
  EXPECT_EQ(window.CurrentPhase(), FadingWindow::Phase::FadingOut);
  EXPECT_TRUE(window.isVisible());
  clock->Advance(1'000'001);
  Step(&window);
  EXPECT_TRUE(window.IsClosed());
  EXPECT_EQ(window.CurrentPhase(), FadingWindow::Phase::Closed);
  EXPECT_EQ(window.closes, 1);
  EXPECT_EQ(window.opens, 1);
}

TEST_F(Fading, QuittingClosesAtOnce) {
  ScriptedWindow window;
  window.Show();
  // Set while the fade-in is still running, so the close has to end that fade as well as skip the
  // fade-out.
  RbExWinMng::SetAppQuitting(true);
  window.close();
  EXPECT_TRUE(window.IsClosed());
  EXPECT_FALSE(RbExWinMng::AnimatorFor(&window));  // the fade-in ended with the window
}

TEST_F(Fading, RefusedClosesKeepTheWindowVisible) {
  ScriptedWindow always;
  always.Show();
  always.answers = {true};
  always.close();
  EXPECT_TRUE(always.IsShown());
  EXPECT_FALSE(always.IsClosed());

  // Refused only when the fade-out has ended: the window comes back rather than stay invisible.
  ScriptedWindow late;
  late.Show();
  clock->Advance(1'000'001);
  Step(&late);
  // The first answer lets close() begin the fade-out; the second refuses when the fade is over.
  late.answers = {false, true};
  late.close();
  EXPECT_FALSE(late.IsShown());
  clock->Advance(1'000'001);
  Step(&late);
  EXPECT_FALSE(late.IsClosed());
  EXPECT_TRUE(late.IsShown());
  EXPECT_TRUE(late.isVisible());
  EXPECT_DOUBLE_EQ(late.windowOpacity(), 1.0);
  // Both scripted answers are used up, so CancelClose now returns false.
  late.close();  // asked again, and not refused: fades out once more
  EXPECT_FALSE(late.IsShown());
  EXPECT_TRUE(RbExWinMng::AnimatorFor(&late));
}

TEST_F(Fading, HideThenShowFadesInAgainAndModalShowsDoNot) {
  ScriptedWindow window;
  window.Show();
  clock->Advance(1'000'001);
  Step(&window);
  window.Show();  // shown already: the opacity stays
  EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
  EXPECT_FALSE(RbExWinMng::AnimatorFor(&window));
  window.Hide();
  EXPECT_FALSE(window.IsShown());
  window.Show();
  EXPECT_DOUBLE_EQ(window.windowOpacity(), 0.0);
  EXPECT_TRUE(RbExWinMng::AnimatorFor(&window));

  ScriptedWindow modal;
  // Queued beforehand because ShowModal blocks: the lambda runs inside its event loop, and the
  // Hide there is what lets ShowModal return.
  QTimer::singleShot(0, &modal, [&] {
    EXPECT_TRUE(modal.IsShown());
    EXPECT_TRUE(modal.isModal());
    EXPECT_FALSE(RbExWinMng::AnimatorFor(&modal));
    modal.Hide();
  });
  modal.ShowModal();
  EXPECT_EQ(modal.opens, 1);
  EXPECT_DOUBLE_EQ(modal.windowOpacity(), 1.0);
  modal.Show();
  modal.close();  // a later close still fades out
  EXPECT_TRUE(RbExWinMng::AnimatorFor(&modal));

  QWidget parent;
  parent.show();
  // Declared after parent so that it is destroyed first; the parent would otherwise delete a child
  // that lives on the stack.
  ScriptedWindow sheet;
  QTimer::singleShot(0, &sheet, [&] {
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet.parentWidget(), &parent);
    sheet.close();  // fades out; the modal show returns once the fade has closed it
    EXPECT_FALSE(sheet.IsShown());
    // The fade began at the earlier clock reading, so the animator's own timer finds it over and
    // closes the sheet. Without this the fake time would stand still and ShowModalWinIn would not
    // return.
    clock->Advance(1'000'001);
  });
  sheet.ShowModalWinIn(&parent);
  EXPECT_TRUE(sheet.IsClosed());
}

TEST_F(Fading, AWindowGoneMidFadeIsNotTouchedAgain) {
  // Any window: the animator notices on its next step.
  auto window = std::make_unique<QWidget>();
  RbExWinMng::AppearWindow(window.get());
  std::shared_ptr<WindowTransparentAnimater> animator = RbExWinMng::AnimatorFor(window.get());
  ASSERT_TRUE(animator);
  window.reset();
  clock->Advance(300'000);
  animator->OnAction();
  EXPECT_FALSE(animator->IsRunning());
  EXPECT_FALSE(animator->TargetWindow());
  // The count of one is the test's own pointer.
  EXPECT_EQ(animator.use_count(), 1);  // the registry let go of it
  animator->Finish();  // nothing left to finish or close

  // A fading window ends its fade as it goes.
  auto fading = std::make_unique<ScriptedWindow>();
  fading->Show();
  fading->close();  // fading out, to close at the end
  std::shared_ptr<WindowTransparentAnimater> fadeOut = RbExWinMng::AnimatorFor(fading.get());
  ASSERT_TRUE(fadeOut && fadeOut->ShouldCloseWindow());
  // Destroying the window ends the fade without a step, unlike the plain widget above.
  fading.reset();
  EXPECT_EQ(fadeOut.use_count(), 1);
  EXPECT_FALSE(fadeOut->IsRunning());
  // Well past the fade's end, where a step of a live fade would close its window.
  clock->Advance(2'000'000);
  fadeOut->OnAction();
}

TEST_F(Fading, RegistryMisuseIsLogged) {
  TestSupport::SyslogCapture log;
  // Earlier tests may have created the registry, and the first message needs it to be absent.
  RbExWinMng::ResetRegistryForTests();
  QWidget window;
  WindowTransparentAnimater* none = nullptr;
  RbExWinMng::On_WindowTransparentAnimator_Close(none, &window);
  auto idle = WindowTransparentAnimater::Start(nullptr, 0, 1, 1);
  auto fade = WindowTransparentAnimater::Start(&window, 0, 1, 1);  // creates the registry
  QWidget other;
  // The registry exists now but holds no entry for this window, which gives the second message,
  // with the window's ID filled in.
  RbExWinMng::On_WindowTransparentAnimator_Close(fade.get(), &other);
  EXPECT_EQ(RbExWinMng::AnimatorFor(&window), fade);  // unchanged
  const QStringList lines = log.Lines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], QStringLiteral("[err] sender=RbExWindow,msg=@On_WindowTransAnimator_Close -- "
                                     "_Open呼び出しがない状態で_Closeが呼び出されました。不正な処理です"));
  EXPECT_EQ(lines[1], QStringLiteral("[err] sender=RbExWindow,msg=@On_WindowTransAnimator_Close -- "
                                     "未登録のウインドウ(ID=%1)の_Closeが要求されました。")
                          .arg(quint64(other.winId())));
  fade->Close();
}

}  // namespace
