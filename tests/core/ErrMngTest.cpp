/*
 * Checks how errors travel from ErrMng to the system log, the log rows, the alert and the quit
 * request. The fixture replaces dialogs, clock and quitting with recorders that share one trail,
 * so a test can check the order of events across them. ErrMng and LogMng keep their hooks, flag
 * and pending rows outside the fixture, so each test has to leave them reset for the next.
 */
#include "CoreTestSupport.h"
#include "core/Clock.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/WinOrvelLog.h"
#include "messages/MC.h"
#include "support/ScriptedDialogs.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <thread>

namespace {

using Entries = std::vector<std::pair<int, QString>>;
using CoreTest::RunQueuedCalls;

class ErrMngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialogs_->onAlert = [this](const AlertRequest& alert) {
      trail_.push_back(QStringLiteral("alert ") + alert.explanation);
    };
    // Records the quit together with the time slept on the fake clock so far, which tells an
    // immediate quit from one after the one-second wait.
    ErrMng::SetQuitHook([this](int code) {
      quitCodes_.push_back(code);
      trail_.push_back(QStringLiteral("quit %1 after %2us").arg(code).arg(clock_->Slept()));
    });
    LogMng::LogMng_ShouldShowLog = false;
  }
  // The hooks capture the fixture or locals of the test body, so they are removed before anything
  // else runs. Queued calls are then run with logging off, and rows still pending are thrown away.
  void TearDown() override {
    ErrMng::SetQuitHook(nullptr);
    ErrMng::SetExceptionReportHook(nullptr);
    LogMng::LogMng_ShouldShowLog = false;
    RunQueuedCalls();
    LogMng::DiscardPending();
    if (WinOrvelLog* window = WinOrvelLog::Existing()) delete window;
  }

  // The order of the members matters: trail_ comes before syslog_ and dialogs_, whose callbacks
  // write to it, and is therefore destroyed after them. In the same way clock_ outlives
  // scopedClock_.
  std::vector<QString> trail_;
  TestSupport::SyslogCapture syslog_{
      [this](int level, const QString& text) { trail_.push_back(QStringLiteral("syslog %1 %2").arg(level).arg(text)); }};
  TestSupport::ScopedDialogs dialogs_;
  std::shared_ptr<Clock::FakeClock> clock_ = std::make_shared<Clock::FakeClock>();
  Clock::ScopedClock scopedClock_{clock_};
  std::vector<int> quitCodes_;
};

// Sets the stack trace by hand so that the logged frames are known; an empty list stands for an
// exception without frames.
ErrMng::OrvelException Boom(QStringList stack) {
  ErrMng::OrvelException e(QStringLiteral("boom"));
  e.SetStackTrace(stack);
  return e;
}

TEST_F(ErrMngTest, LogErrorWritesSyslogAlwaysAndRowOnlyWhileLogging) {
  ErrMng::LogError(QStringLiteral("VIF"), ErrMng::OrvelException(QStringLiteral("boom")));
  ErrMng::LogError(QString(), QStringLiteral("plain"));
  EXPECT_EQ(syslog_.Entries(), (Entries{{1006, "[err] sender=VIF,msg=Exception:ErrMng.OrvelException;boom"},
                                        {1006, "[err] sender=,msg=plain"}}));
  // Both errors reached the system log, but no row was queued because the flag is off.
  EXPECT_EQ(LogMng::PendingCount(), 0u);

  LogMng::LogMng_ShouldShowLog = true;
  ErrMng::LogError(QStringLiteral("VIF"), std::runtime_error("disk"));
  EXPECT_EQ(LogMng::PendingCount(), 1u);
  LogMng::Batch rows = LogMng::TakePending();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Sender, QStringLiteral("VIF"));
  EXPECT_EQ(rows[0].Msg, QStringLiteral("Exception:RuntimeException;disk"));
  EXPECT_TRUE(rows[0].IsError);
  EXPECT_EQ(syslog_.Entries().back(), (std::pair<int, QString>{1006, "[err] sender=VIF,msg=Exception:RuntimeException;disk"}));
}

TEST_F(ErrMngTest, ExceptionTextNamesTheFullType) {
  EXPECT_EQ(ErrMng::ExceptionText(NilObjectException(QStringLiteral("x"))), QStringLiteral("Exception:NilObjectException;x"));
  EXPECT_EQ(ErrMng::ExceptionText(std::bad_alloc()), QStringLiteral("Exception:OutOfMemoryException;std::bad_alloc"));
  // A thrown value that is no exception object, such as an int, is named RuntimeException and has
  // an empty text.
  EXPECT_EQ(ErrMng::ExceptionText(std::make_exception_ptr(42)), QStringLiteral("Exception:RuntimeException;"));
}

TEST_F(ErrMngTest, SyslogOfExceptionIndentsEachFrame) {
  ErrMng::Syslog(1003, std::make_exception_ptr(Boom({"A", "B"})));
  ErrMng::Syslog(1003, std::make_exception_ptr(Boom({})));
  // A null pointer writes nothing, hence two entries for three calls. The empty trace before it
  // still leaves the indent of a first frame.
  ErrMng::Syslog(1003, std::exception_ptr());
  EXPECT_EQ(syslog_.Entries(), (Entries{{1003, "boom\rstacktrace:\r  A\r  B"}, {1003, "boom\rstacktrace:\r  "}}));
}

TEST_F(ErrMngTest, ErrorLogsThenAsksQuitOrContinue) {
  dialogs_->answerAlert = [](const AlertRequest&) { return AlertButton::Cancel; };  // Continue
  ErrMng::Error(QStringLiteral("x"));
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  const AlertRequest& alert = dialogs_->alerts[0];
  EXPECT_EQ(alert.title, MC::Orvel());
  EXPECT_EQ(alert.message, MC::Msg_ErrMng_ExceptionMsg());
  EXPECT_EQ(alert.explanation, MC::ErrDetail_c() + "\rx");
  EXPECT_EQ(alert.actionCaption, QStringLiteral("終了"));
  EXPECT_EQ(alert.cancelCaption, QStringLiteral("続行"));
  EXPECT_EQ(alert.iconIndex, 3);
  // The log line comes first, so the error is on record even if the alert then fails.
  EXPECT_EQ(trail_, (std::vector<QString>{"syslog 1003 [err] msg=x", "alert " + MC::ErrDetail_c() + "\rx"}));
  EXPECT_TRUE(quitCodes_.empty());

  dialogs_->answerAlert = [](const AlertRequest&) { return AlertButton::Action; };  // Quit
  ErrMng::Error(QStringLiteral("y"));
  EXPECT_EQ(quitCodes_, std::vector<int>{0});
  EXPECT_EQ(clock_->Slept(), 0) << "a serious error quits without the wait";
}

TEST_F(ErrMngTest, AlertsThatCannotBeShownEndAfterTwoAttempts) {
  // The alert is recorded before this answer throws, so the trail shows both attempts. The first
  // failure is treated as a new error, with its own log line and alert; the second is only logged,
  // which ends the chain. Nobody chose to quit, so no quit follows.
  dialogs_->answerAlert = [](const AlertRequest&) -> AlertButton { throw RuntimeException(QStringLiteral("no display")); };
  ErrMng::Error(QStringLiteral("x"));
  const QString detail = MC::ErrDetail_c();
  EXPECT_EQ(trail_, (std::vector<QString>{
                        "syslog 1003 [err] msg=x",
                        "alert " + detail + "\rx",
                        "syslog 1003 [err] msg=ShowMsg:no display",
                        "alert " + detail + "\rShowMsg:no display",
                        "syslog 1003 [err] msg=ShowMsg:no display",
                    }));
  EXPECT_TRUE(quitCodes_.empty());
}

TEST_F(ErrMngTest, UnhandledExceptionIsHandledWhateverTheReportAnswers) {
  std::vector<QString> reported;
  bool answer = false;
  // The hook's answer decides about quitting: false continues, true quits after the wait. It reads
  // answer by reference, so the test can switch it without installing the hook again. Error
  // returns true either way.
  ErrMng::SetExceptionReportHook([&](const std::exception_ptr& e) {
    reported.push_back(ErrMng::ExceptionText(e));
    return answer;
  });
  EXPECT_TRUE(ErrMng::Error(std::make_exception_ptr(Boom({"A"}))));
  EXPECT_EQ(reported, std::vector<QString>{"Exception:ErrMng.OrvelException;boom"});
  EXPECT_EQ(syslog_.Entries(), (Entries{{1003, "boom\rstacktrace:\r  A"}}));
  EXPECT_TRUE(quitCodes_.empty());
  EXPECT_EQ(clock_->Slept(), 0);

  answer = true;
  EXPECT_TRUE(ErrMng::Error(std::make_exception_ptr(Boom({}))));
  EXPECT_EQ(trail_.back(), QStringLiteral("quit 0 after 1000000us"));
  EXPECT_TRUE(dialogs_->alerts.empty()) << "an installed report replaces the alert";
}

TEST_F(ErrMngTest, DefaultReportIsTheQuitContinueAlertWithTheExceptionText) {
  // With no report hook installed the alert is used. Quitting from here waits one second, unlike
  // the quit after an error given as plain text.
  dialogs_->answerAlert = [](const AlertRequest&) { return AlertButton::Action; };
  EXPECT_TRUE(ErrMng::Error(std::make_exception_ptr(Boom({}))));
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].explanation, MC::ErrDetail_c() + "\rException:ErrMng.OrvelException;boom");
  EXPECT_EQ(quitCodes_, std::vector<int>{0});
  EXPECT_EQ(clock_->Slept(), 1'000'000);
}

TEST_F(ErrMngTest, GuardedSendsEscapingExceptionsToTheReportAndNeverThrows) {
  std::vector<QString> reported;
  ErrMng::SetExceptionReportHook([&](const std::exception_ptr& e) {
    reported.push_back(ErrMng::ExceptionText(e));
    return false;
  });
  bool ran = false;
  EXPECT_NO_THROW(ErrMng::Guarded([&] { ran = true; }));
  EXPECT_TRUE(ran);
  EXPECT_TRUE(reported.empty());
  // The exception goes to the hook and ends there, so Guarded returns normally to its caller.
  EXPECT_NO_THROW(ErrMng::Guarded([] { throw KeyNotFoundException(QStringLiteral("k")); }));
  EXPECT_EQ(reported, std::vector<QString>{"Exception:KeyNotFoundException;k"});

  // A report that fails too ends in the system log.
  ErrMng::SetExceptionReportHook([](const std::exception_ptr&) -> bool { throw IOException(QStringLiteral("gone")); });
  EXPECT_NO_THROW(ErrMng::Guarded([] { throw std::runtime_error("first"); }));
  EXPECT_EQ(syslog_.Entries().back(),
            (std::pair<int, QString>{
                1003, "[err] msg=Failed to report Exception:RuntimeException;first: Exception:IOException;gone"}));
}

TEST_F(ErrMngTest, ErrorFromAWorkerIsShownOnTheMainThreadAndWaitsForTheAnswer) {
  QThread* alertThread = nullptr;
  dialogs_->answerAlert = [&](const AlertRequest&) {
    alertThread = QThread::currentThread();
    return AlertButton::Cancel;
  };
  // Atomic because the worker sets it while the main thread polls it.
  std::atomic<bool> returned{false};
  // Error blocks the worker until the main thread has shown the alert, and that happens only while
  // the main thread runs its queued calls. Joining before the loop has seen returned would leave
  // the two threads waiting for each other.
  std::thread worker([&] {
    ErrMng::Error(QStringLiteral("from worker"));
    returned = true;
  });
  while (!returned) RunQueuedCalls();
  worker.join();
  EXPECT_EQ(alertThread, QCoreApplication::instance()->thread());
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].explanation, MC::ErrDetail_c() + "\rfrom worker");
}

}  // namespace
