// The error report test window: its record, the out-of-bounds store, and the whole path of the
// exception it lets out (system log, report dialog, continue or quit).
#include "sandbox/WinDebugSandBox_Report.h"

#include "core/Clock.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "reports/OrvelSystemReport.h"
#include "reports/WinAppErrReport.h"
#include "support/TestSupport.h"
#include "support/SyslogCapture.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace report_window_test {

// Presses the window's only button and follows the exception through the log entry, the report
// dialog and the user's answer. The fixture installs the real report window as the hook but
// replaces quitting with a list of codes, so the test process lives on. PressAndAnswer() makes the
// press, and a timer answers the dialog while the click is still waiting for it. A fake clock
// records the wait before quitting instead of really sleeping.
class ReportWindowTest : public testing::Test {
 protected:
  ReportWindowTest() {
    ErrMng::SetExceptionReportHook(&OrvelSystemReport::OpenExceptionWindow);
    ErrMng::SetQuitHook([this](int code) { quitCodes_.push_back(code); });
    OrvelSystemReport::SetShouldSendErrAsDefault(false);  // nothing is posted anywhere
  }
  ~ReportWindowTest() override {
    // The hook holds this fixture's address, so it must be gone before the fixture is.
    ErrMng::SetQuitHook(nullptr);
    ErrMng::SetExceptionReportHook(nullptr);
    if (window_) delete window_.data();
  }

  // Presses "Exception" and answers the report dialog with its continue (1) or quit (2) button;
  // the dialog's report text, or "" when no dialog came.
  QString PressAndAnswer(int button) {
    QString report;
    size_t syslogAtDialog = 0;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = dynamic_cast<WinAppErrReport*>(QApplication::activeModalWidget());
      // Until the dialog is up the cast gives null, and the timer simply tries again.
      if (!dialog || !dialog->isVisible()) return;
      // Stopped before the button is pressed, so a later tick cannot answer the same dialog twice.
      poll.stop();
      ++dialogs_;
      report = OrvelSystemReport::CrText(dialog->EFReport());
      // Counted while the dialog is still open, which lets the check after the click prove the
      // order of log and dialog. With no dialog it stays 0 and that check fails.
      syslogAtDialog = syslog_.Entries().size();
      (button == 1 ? dialog->PushButton1() : dialog->PushButton2())->click();
    });
    poll.start();
    // Entries from earlier presses are still in the capture, so only the difference counts.
    const size_t before = syslog_.Entries().size();
    window_->Control<QPushButton>("PushButton1")->click();
    // The entry is written before the dialog opens.
    EXPECT_EQ(syslogAtDialog, before + 1);
    return report;
  }

  QPointer<WinDebugSandBox_Report> window_ = WinDebugSandBox_Report::Instance();
  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  // Declared before scopedClock_, which is initialised from it; members are set up in the order of
  // their declaration.
  std::shared_ptr<Clock::FakeClock> clock_ = std::make_shared<Clock::FakeClock>();
  Clock::ScopedClock scopedClock_{clock_};
  TestSupport::SyslogCapture syslog_;
  std::vector<int> quitCodes_;
  int dialogs_ = 0;
};

TEST_F(ReportWindowTest, TheWindowHasItsRecordAndItsOneButton) {
  ShowSandboxWindow<WinDebugSandBox_Report>();
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("エラーレポート"));
  EXPECT_EQ(window_->Content()->size(), QSize(300, 300));
  // Equal minimum and maximum sizes mean that the window cannot be resized.
  EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
  EXPECT_FALSE(window_->windowFlags() & Qt::WindowMaximizeButtonHint);
  auto* button = window_->Control<QPushButton>("PushButton1");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->geometry(), QRect(106, 104, 89, 20));
  EXPECT_EQ(button->text(), QStringLiteral("Exception"));
  EXPECT_FALSE(button->isDefault());
  EXPECT_FALSE(button->autoDefault());
}

TEST_F(ReportWindowTest, TheStorePastTheEndThrowsOutOfBoundsNotAStandardError) {
  try {
    // Called directly, without the button and the hooks, so the exception reaches the catch
    // clauses here.
    WinDebugSandBox_Report::ExceptionTest();
    ADD_FAILURE() << "nothing thrown";
  } catch (const OutOfBoundsException& e) {
    EXPECT_TRUE(ErrMng::ExceptionText(e).startsWith(QStringLiteral("Exception:OutOfBoundsException;")))
        << ErrMng::ExceptionText(e).toStdString();
  } catch (...) {
    ADD_FAILURE() << "another exception";
  }
}

TEST_F(ReportWindowTest, EachPressLogsThenReportsAndContinueKeepsTheWindow) {
  ShowSandboxWindow<WinDebugSandBox_Report>();
  // The second press shows that continuing leaves the window and the hooks working.
  for (int press = 1; press <= 2; ++press) {
    SCOPED_TRACE(press);
    const QString report = PressAndAnswer(1);
    EXPECT_EQ(dialogs_, press);
    EXPECT_TRUE(report.startsWith(QStringLiteral("AppInfo:\r"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("\r\rExcptionReport:\rOutOfBoundsException\r"))) << report.toStdString();
    const std::vector<TestSupport::SyslogCapture::Entry> syslog = syslog_.Entries();
    // One entry for each press: a report that logged twice, or a press that logged nothing, breaks
    // the count.
    ASSERT_EQ(syslog.size(), static_cast<size_t>(press));
    EXPECT_EQ(syslog.back().first, 1003);
    EXPECT_TRUE(syslog.back().second.contains(QStringLiteral("\rstacktrace:\r"))) << syslog.back().second.toStdString();
    ASSERT_FALSE(window_.isNull());
    EXPECT_TRUE(window_->isVisible());
  }
  EXPECT_TRUE(quitCodes_.empty());
  // The wait belongs to quitting alone, so continuing must not sleep.
  EXPECT_EQ(clock_->Slept(), 0);
}

TEST_F(ReportWindowTest, QuitInTheReportWaitsASecondThenAsksToQuitWithZero) {
  PressAndAnswer(2);
  EXPECT_EQ(dialogs_, 1);
  // The quit request arrives exactly once, with code 0, although an exception led to it.
  EXPECT_EQ(quitCodes_, std::vector<int>{0});
  // The fake clock adds up the requested time, a million units for the one second, and the test
  // itself does not wait.
  EXPECT_EQ(clock_->Slept(), 1000 * 1000);
}

}  // namespace report_window_test
