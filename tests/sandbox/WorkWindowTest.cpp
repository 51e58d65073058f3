// The worker thread dialog window: the question and the answer handed from Thread1 to the main
// thread, one run at a time, and a window closed while the thread runs.
#include "sandbox/WinDebugSandBox_Work.h"

#include "core/ErrMng.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "support/SyslogCapture.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

// Runs the window's worker thread against scripted dialogs, which record each alert and supply its
// answer without a user. A press starts Thread1, which has the main thread show the question and
// then a second alert with the answer. Tests follow a run through the shared state from
// Thread1State, which stays valid after the window is gone. The main thread must keep pumping
// events until running turns false, because Thread1 depends on it for both alerts.
const QString kQuestion = "Select what you favorite the most :";

class WorkWindowTest : public ::testing::Test {
 protected:
  WorkWindowTest() {
    // An empty hook, so that a quit requested by the error handling does not end the test process.
    ErrMng::SetQuitHook([](int) {});
    // Created in the body, when the scripted dialogs and the syslog capture already exist.
    window_ = WinDebugSandBox_Work::Instance();
    window_->show();
  }
  ~WorkWindowTest() override {
    delete window_.data();
    ErrMng::SetQuitHook(nullptr);
  }

  // Presses the button and waits until the run it started has ended.
  bool RunOnce() {
    window_->Control<QPushButton>("PushButton1")->click();
    // Holding the state here lets the wait go on even if the window is deleted during the run. It
    // is null if the press started nothing, and RunOnce then returns false.
    const auto run = window_->Thread1State();
    return run && TestSupport::PumpUntil([&] { return !run->running; });
  }

  TestSupport::ScopedDialogs dialogs_;
  QPointer<WinDebugSandBox_Work> window_;
  TestSupport::SyslogCapture syslog_;
};

TEST_F(WorkWindowTest, TheQuestionComesToTheMainThreadWhileThread1Waits) {
  const std::thread::id mainThread = std::this_thread::get_id();
  bool onMainThread = false;
  bool threadRunning = false;
  // Stays -1 if the question never comes, so the later comparison with 1 fails instead of passing
  // by chance.
  int alertsWhileAsking = -1;
  dialogs_->onAlert = [&](const AlertRequest& request) {
    // The hook also runs for the answer alert, which must not overwrite what was noted during the
    // question.
    if (request.message != kQuestion) return;
    onMainThread = std::this_thread::get_id() == mainThread;
    threadRunning = window_->Thread1State()->running;
    // Thread1 waits for the answer: nothing more arrives while the question is open.
    TestSupport::PumpFor(100);
    alertsWhileAsking = int(dialogs_->alerts.size());
  };
  // Used in order: Alternate answers the question with "Banana", Action closes the alert that
  // reports it.
  dialogs_->alertAnswers = {AlertButton::Alternate, AlertButton::Action};
  ASSERT_TRUE(RunOnce());

  ASSERT_EQ(dialogs_->alerts.size(), 2u);
  const AlertRequest& question = dialogs_->alerts[0];
  EXPECT_EQ(question.message, kQuestion);
  EXPECT_EQ(question.explanation, QString());
  EXPECT_EQ(question.actionCaption, "Apple");
  EXPECT_EQ(question.cancelCaption, "Orange");
  EXPECT_EQ(question.alternateCaption, "Banana");
  EXPECT_EQ(question.iconIndex, 1);
  EXPECT_TRUE(onMainThread);
  EXPECT_TRUE(threadRunning);
  EXPECT_EQ(alertsWhileAsking, 1);
  EXPECT_EQ(dialogs_->alerts[1].message, "Your answer is Banana");
  EXPECT_EQ(dialogs_->alerts[1].cancelCaption, QString());
  EXPECT_EQ(dialogs_->alerts[1].alternateCaption, QString());
}

TEST_F(WorkWindowTest, EachButtonGivesItsCaptionAsTheAnswer) {
  const struct {
    AlertButton pressed;
    const char* answer;
  } cases[] = {
      {AlertButton::Action, "Your answer is Apple"},
      {AlertButton::Cancel, "Your answer is Orange"},
      {AlertButton::Alternate, "Your answer is Banana"},
  };
  for (const auto& c : cases) {
    // The window and the dialogs serve all three rows, so the alerts of the previous run are
    // dropped first.
    dialogs_->alerts.clear();
    dialogs_->alertAnswers = {c.pressed, AlertButton::Action};
    ASSERT_TRUE(RunOnce()) << c.answer;
    EXPECT_EQ(dialogs_->AlertMessages(), (QStringList{kQuestion, c.answer}));
  }
}

TEST_F(WorkWindowTest, AQuestionThatCannotBeShownGivesAnEmptyAnswer) {
  dialogs_->answerAlert = [](const AlertRequest& request) -> AlertButton {
    // Makes showing the question itself fail. The error is reported and continued, and Thread1
    // still gets an answer, an empty one, instead of waiting for ever.
    if (request.message == kQuestion) throw std::runtime_error("no screen");
    return AlertButton::Cancel;  // "Continue" after the error; the one button of the answer box
  };
  ASSERT_TRUE(RunOnce());
  const QStringList messages = dialogs_->AlertMessages();
  ASSERT_FALSE(messages.isEmpty());
  // Only the last message is compared, since the error's own alert may stand before it.
  EXPECT_EQ(messages.last(), "Your answer is ");
  const QStringList syslog = syslog_.Lines();
  EXPECT_TRUE(syslog.filter("ShowMsg_3:").size() == 1) << syslog.join('\n').toStdString();
}

TEST_F(WorkWindowTest, APressDuringARunStartsNoSecondThread) {
  std::shared_ptr<const WinDebugSandBox_Work::Thread1Run> during;
  dialogs_->onAlert = [&](const AlertRequest& request) {
    if (request.message != kQuestion) return;
    // A press from inside the open question, while Thread1 is certain to be waiting.
    window_->Control<QPushButton>("PushButton1")->click();
    during = window_->Thread1State();
  };
  ASSERT_TRUE(RunOnce());
  // Keeping this pointer also keeps the first run's state alive, so the second run cannot get the
  // same address and the later inequality means something.
  const auto first = window_->Thread1State();
  EXPECT_EQ(during, first);
  EXPECT_EQ(dialogs_->AlertMessages(), (QStringList{kQuestion, "Your answer is Apple"}));
  // Once the run has ended, the next press starts a new one.
  ASSERT_TRUE(RunOnce());
  EXPECT_NE(window_->Thread1State(), first);
  // Two runs with a question and an answer each.
  EXPECT_EQ(dialogs_->alerts.size(), 4u);
}

TEST_F(WorkWindowTest, ClosingBeforeTheFirstHandOverShowsNothingAndTheThreadEnds) {
  window_->Control<QPushButton>("PushButton1")->click();
  const auto run = window_->Thread1State();
  ASSERT_NE(run, nullptr);
  window_->close();
  // Delivers deferred deletions and no other queued events, so the window goes before the main
  // thread has had a chance to show the question.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(window_.isNull());
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return !run->running; }));
  // A little longer, so that an alert arriving late would still be caught.
  TestSupport::PumpFor(50);
  EXPECT_TRUE(dialogs_->alerts.empty());
}

TEST_F(WorkWindowTest, ClosingWhileTheQuestionIsOpenShowsNoAnswerAndTheThreadEnds) {
  // The window vanishes while its own alert is being answered, so the code that resumes afterwards
  // has no window to return to.
  dialogs_->onAlert = [&](const AlertRequest&) { delete window_.data(); };
  window_->Control<QPushButton>("PushButton1")->click();
  // Fetched before any events are pumped, because window_ is null once the question has been
  // shown.
  const auto run = window_->Thread1State();
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return !run->running; }));
  EXPECT_TRUE(window_.isNull());
  EXPECT_EQ(dialogs_->AlertMessages(), QStringList{kQuestion});
}

}  // namespace
