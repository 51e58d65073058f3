// The version check window against a loopback server: the settings it shows once, what
// "SetToPref" stores, and the checks its two buttons start.
#include "sandbox/WinDebugSandBox_VerCheck.h"

#include "core/AppPref.h"
#include "core/Clock.h"
#include "reports/ServiceEndpoints.h"
#include "reports/VerCheckMng.h"
#include "support/LoopbackServer.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

// Named, so that its helpers keep to themselves in the unity build.
namespace vercheck_window_test {

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

// Drives the window through its named controls and compares the result with what VerCheckMng
// holds, what the loopback server received and which alerts came up. The fixture starts every test
// from first-launch settings in a temporary configuration folder, with the service address
// pointing at the server. Days pass only on the fake clock, while requests and alerts arrive
// through the real event loop, so tests pump it before they look. A test must call Open before it
// uses Text, Press or SetToPref, since these reach into the window.
const QString kNoUpdate = QStringLiteral("利用可能なアップデートはありません。");
// One second in the microseconds that the fake clock counts.
constexpr int64_t kSecond = 1000 * 1000;

// A local date and time as the system's short forms show them.
QString ShortText(const QDateTime& when) {
  // Built from the system's own locale, so the expected text fits whatever date format the machine
  // uses.
  const QLocale locale = QLocale::system();
  return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(when.time(), QLocale::ShortFormat);
}

class VerCheckWindowTest : public testing::Test {
 protected:
  VerCheckWindowTest() {
    AppPref::InitAppPref();
    // The preferences must be open before the address can be stored in them, and the address must
    // be in place before a check is made.
    AppPref::AppPref_SetPref(ServiceEndpoints::BaseUrlKey(), server.BaseUrl());
    server.body = "!ver=0512\n!url=https://x/\n";
    VerCheckMng::SetIgnoreVer(QString());
    // No stored settings: the first launch's values.
    VerCheckMng::InitVerCheckMng();
    // With the background check disarmed, the requests the server counts come from the buttons a
    // test presses.
    VerCheckMng::DisarmBackgroundCheck();
  }
  ~VerCheckWindowTest() override {
    delete window.data();
    // The progress windows of finished checks go with their checks.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VerCheckMng::DisarmBackgroundCheck();
    // Clears the ignored version, so that a value such as " 0530 " does not reach the next test.
    VerCheckMng::SetIgnoreVer(QString());
    AppPref::DiscardAppPref();
  }

  WinDebugSandBox_VerCheck* Open() {
    window = WinDebugSandBox_VerCheck::Instance();
    window->show();
    return window;
  }
  QString Text(const char* name) const {
    // Control gives null when the name belongs to another kind of widget, so a label falls through
    // to the next line. The name must be one of the two kinds.
    if (auto* field = window->Control<QLineEdit>(QString::fromLatin1(name))) return field->text();
    return window->Control<QLabel>(QString::fromLatin1(name))->text();
  }
  void Press(const char* name) { window->Control<QPushButton>(QString::fromLatin1(name))->click(); }
  void SetToPref(const QString& interval, const QString& ignored) {
    window->Control<QLineEdit>("EFInterval")->setText(interval);
    window->Control<QLineEdit>("EFIgnore")->setText(ignored);
    Press("PushButton3");
  }

  // Declared first, so the temporary folder is in place before the constructor body opens the
  // preferences and goes only after the other members.
  TestSupport::ScopedTempDir config{"XDG_CONFIG_HOME"};
  std::shared_ptr<Clock::FakeClock> fake = std::make_shared<Clock::FakeClock>();
  Clock::ScopedClock clock{fake};
  TestSupport::LoopbackServer server;
  TestSupport::ScopedDialogs dialogs;
  QPointer<WinDebugSandBox_VerCheck> window;
};

TEST_F(VerCheckWindowTest, TheFieldsShowTheFirstLaunchSettings) {
  Open();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("名称未設定"));
  EXPECT_EQ(Text("EFInterval"), "7");
  EXPECT_EQ(Text("EFIgnore"), "");
  // The date the settings start from, not "(none)".
  EXPECT_EQ(Text("STLast"), ShortText(QDateTime(QDate(1904, 1, 1), QTime(0, 0))));
  EXPECT_EQ(WinDebugSandBox_VerCheck::LastCheckText(std::nan("")), "(none)");
}

TEST_F(VerCheckWindowTest, SetToPrefStoresTheTypedTextsAndALowIntervalTurnsTheDueTestOff) {
  Open();
  VerCheckMng::SetAutoCheckConsent(QStringLiteral("True"));
  // The leading number counts and its fraction is cut toward zero, so -1.5 gives -1 and not -2.
  // Text without a number gives 0, and a value beyond 64 bits stops at the largest one.
  const std::pair<const char*, int64_t> cases[] = {
      {"2.9", 2}, {"-1.5", -1}, {" 12days", 12}, {"x", 0}, {"1e30", INT64_MAX}};
  for (const auto& [typed, days] : cases) {
    SetToPref(QString::fromLatin1(typed), QStringLiteral(" 0530 "));
    EXPECT_EQ(VerCheckMng::CheckIntervalDay(), days) << typed;
  }
  EXPECT_EQ(VerCheckMng::IgnoreVer(), QStringLiteral(" 0530 ")) << "as typed";
  EXPECT_EQ(Text("EFInterval"), "1e30") << "nothing is refreshed";

  SetToPref(QStringLiteral("-1.5"), QString());
  EXPECT_EQ(VerCheckMng::IgnoreVer(), QString());
  Press("PushButton2");  // CheckIfNeed, with no check ever made
  // Gives a request time to arrive, as an empty list right after the click would prove nothing.
  PumpFor(100);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(dialogs->alerts.empty());
}

TEST_F(VerCheckWindowTest, CheckIfNeedChecksOnlyWhenTheIntervalHasPassed) {
  Open();
  VerCheckMng::SetAutoCheckConsent(QStringLiteral("True"));
  SetToPref(QStringLiteral("1"), QString());
  VerCheckMng::SetCheckedDate();
  // One day is 86,400 s, so this stops one second short of it; the next step goes one second past.
  fake->Advance(86399 * kSecond);
  Press("PushButton2");
  PumpFor(100);
  EXPECT_TRUE(server.Requests().empty());

  fake->Advance(2 * kSecond);  // 86,401 s
  Press("PushButton2");
  ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 1; }, 10000));
  EXPECT_EQ(server.Requests()[0].method, "GET");
  PumpFor(100);
  EXPECT_TRUE(dialogs->alerts.empty()) << "a quiet check tells no 'no update'";
}

TEST_F(VerCheckWindowTest, EachCheckNowSendsItsRequestAndTellsItsOutcome) {
  Open();
  Press("PushButton1");
  // Pressed again before the first check could finish: the two are neither merged nor refused, and
  // each brings its own request and alert.
  Press("PushButton1");
  ASSERT_TRUE(PumpUntil([&] { return dialogs->alerts.size() == 2; }, 10000));
  ASSERT_EQ(server.Requests().size(), 2u);
  // The server offers "0512" and the program reports 512. The leading zero makes no difference, so
  // the outcome is "no update".
  for (const auto& request : server.Requests()) EXPECT_TRUE(request.path.endsWith("?ver=512")) << request.path.data();
  EXPECT_EQ(dialogs->AlertMessages(), QStringList({kNoUpdate, kNoUpdate}));
}

TEST_F(VerCheckWindowTest, TheOpenWindowKeepsItsFieldsAndANewOneShowsTheNewDate) {
  Open();
  const QString before = Text("STLast");
  // Taken before the check; the fake clock stands still, so the date the check stores is this one.
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(Clock::WallMicroseconds() / 1000);
  Press("PushButton1");
  ASSERT_TRUE(PumpUntil([&] { return !dialogs->alerts.empty(); }, 10000));
  VerCheckMng::SetCheckIntervalDay(3);
  EXPECT_EQ(Text("STLast"), before);
  EXPECT_EQ(Text("EFInterval"), "7");

  window->close();
  // Closing only schedules the deletion. It has to be delivered here, or Open would get the old
  // window with its old fields.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(window.isNull());
  Open();
  EXPECT_EQ(Text("STLast"), ShortText(now));
  EXPECT_NE(Text("STLast"), before);
  EXPECT_EQ(Text("EFInterval"), "3");
}

}  // namespace vercheck_window_test
