// The update check: its settings, the reply it accepts, the request against a loopback server,
// the windows and boxes of the outcome, and when the automatic check runs.
#include "reports/AppVerChecker.h"
#include "reports/AppVerCheckerSockert.h"
#include "reports/OrvelSystemReport.h"
#include "reports/ServiceEndpoints.h"
#include "reports/VerCheckMng.h"
#include "reports/WinVerCheckChecking.h"
#include "reports/WinVerCheckResp.h"

#include "app/AppMenuHandlers.h"
#include "app/AppServices.h"
#include "app/AppStepSlots.h"
#include "app/WinAboutOrvel.h"
#include "core/AppPref.h"
#include "core/Clock.h"
#include "core/Dictionary.h"
#include "core/Exceptions.h"
#include "prefs/PrefsHooks.h"
#include "support/LoopbackServer.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>

#include <limits>
#include <optional>

// Named, so that its helpers keep to themselves in the unity build.
namespace vercheck_test {

using TestSupport::LoopbackServer;

// Lines of a message are joined with a carriage return when the reply is read, so expected message
// and box texts are built with this rather than with a newline.
const QChar CR(13);
// The blank line inside the message must survive parsing. Version 0520 lies above the running
// 0512, so this reply counts as an update as long as 0520 is not the ignored version.
const QByteArray kUpdateReply = "!ver=0520\n!url=https://x/\n!msg:\nline one\n\nline two\n!end\n";

// A check that never goes on the network: the test hands it its answer.
class OfflineChecker : public AppVerChecker {
 public:
  OfflineChecker() : AppVerChecker(false) {}
};

// Unlike the plain checker, this one also acts on its answer: SetResponse with a newer version
// opens the update window before it returns.
class OfflineCheckerUI : public AppVerCheckerUI {
 public:
  explicit OfflineCheckerUI(bool userStarted) : AppVerCheckerUI(userStarted) {}
};

// The address line is needed even where a test looks only at the version, because a reply without
// one is invalid and the checker would never reach kAnswered.
std::shared_ptr<AppVerChecker> Answered(const QString& ver) {
  auto checker = std::make_shared<OfflineChecker>();
  checker->SetResponse(false, QStringLiteral("!ver=") + ver + QStringLiteral("\n!url=https://x/\n"));
  return checker;
}

// Hidden windows are left out, since a closed one can stay among the top-level widgets until its
// deletion is carried out. The pointers are borrowed and dangle once that deletion runs.
std::vector<WinVerCheckResp*> UpdateWindows() {
  std::vector<WinVerCheckResp*> windows;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = dynamic_cast<WinVerCheckResp*>(widget); window && window->isVisible()) windows.push_back(window);
  return windows;
}

bool ProgressShown() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (dynamic_cast<WinVerCheckChecking*>(widget) && widget->isVisible()) return true;
  return false;
}

// The windows are gathered into their own list first, so closing them does not disturb the walk
// over Qt's widgets. Sending the posted DeferredDelete events destroys them now instead of leaving
// them to a later event loop.
void CloseUpdateWindows() {
  for (WinVerCheckResp* window : UpdateWindows()) window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A loopback address where nothing listens.
QString ClosedPortBase() {
  // Port 0 lets the system pick a free port. The text is built while the probe still listens, as
  // serverPort() gives 0 otherwise; the probe's destructor then closes the port, so a connection
  // to it is refused.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
}

// Builds a settings dictionary as it would lie in the preferences. The interval is in days and the
// date in seconds; passing nullopt leaves the date key out altogether, which is not the same as a
// date of 0.0.
std::shared_ptr<Dictionary> Stored(const QString& ignoreVer, int64_t interval, std::optional<double> lastCheck) {
  auto d = Dictionary::Create();
  // 100 is the highest format that is read: SettingsLoadAndSave raises it to 101 and expects the
  // dictionary to be passed over.
  d->SetValue(QStringLiteral("CompVer"), int64_t{100});
  d->SetValue(QStringLiteral("IgnoreVer"), ignoreVer);
  d->SetValue(QStringLiteral("CheckIntervalDay"), interval);
  if (lastCheck) d->SetValue(QStringLiteral("LastCheckDate"), *lastCheck);
  return d;
}

// ----- The reply and the version texts -----

TEST(VerCheckReplyTest, TheReplyGrammar) {
  // For an invalid reply the three texts must be empty too, even where a version and an address
  // were read before the fault, as in the message that never ends.
  struct Case {
    const char* name;
    QString text;
    bool valid;
    QString ver, url, msg;
  };
  // In the row where blocks add up, ver 0510 is replaced by 0520, the text after "!msg:" is
  // dropped, and the blocks "a" and "b" join with one carriage return. An empty line counts as a
  // line, so a, blank, b gives two returns in a row. Blanks at the end of a message line go, as "a
  // " shows.
  const Case cases[] = {
      {"full reply", QStringLiteral("!ver=0520\n!url=https://x/\n!msg:\na\n\nb\n!end"), true, "0520", "https://x/",
       QStringLiteral("a") + CR + CR + QStringLiteral("b")},
      {"capitals and blanks", QStringLiteral("!VER = 0520\n!Url =  https://x/"), true, "0520", "https://x/", ""},
      {"CR LF lines", QStringLiteral("!ver=0520\r\n!url=https://x/\r\n!msg:\r\na \r\nb\r\n!END\r\n"), true, "0520",
       "https://x/", QStringLiteral("a") + CR + QStringLiteral("b")},
      {"leading blank ignores the line", QStringLiteral(" !ver=0600\n!ver=0520\n!url=https://x/"), true, "0520",
       "https://x/", ""},
      {"a later ver wins, blocks add up", QStringLiteral("!ver=0510\n!msg:\na\n!end\n!url=https://x/\n!ver=0520\n!msg:=z\nb\n!end"),
       true, "0520", "https://x/", QStringLiteral("a") + CR + QStringLiteral("b")},
      {"an address is cut at its own =", QStringLiteral("!ver=0520\n!url=https://x/?a=b"), true, "0520",
       "https://x/?a", ""},
      {"message never ends", QStringLiteral("!ver=0520\n!url=https://x/\n!msg:\na"), false, "", "", ""},
      {"ver without =", QStringLiteral("!ver=0520\n!url=https://x/\n!ver"), false, "", "", ""},
      {"no address", QStringLiteral("!ver=0520\n"), false, "", "", ""},
      {"an html page", QStringLiteral("<html><body>Not Found</body></html>"), false, "", "", ""},
      {"empty", QString(), false, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VerCheckReply reply = ParseVerCheckReply(c.text);
    EXPECT_EQ(reply.valid, c.valid);
    EXPECT_EQ(reply.ver, c.ver);
    EXPECT_EQ(reply.url, c.url);
    EXPECT_EQ(reply.msg, c.msg);
  }
}

TEST(VerCheckReplyTest, NewerMeansAboveTheRunningAndTheIgnoredVersion) {
  // The rows below sit just around 0512, so with another running version they would fail for no
  // real reason; the test stops here instead.
  ASSERT_EQ(AppVerChecker::GetAppVer(), QStringLiteral("0512")) << "the table is written for 5.1.2";
  // The request carries the version without its leading zero, so 0512 is sent as 512.
  EXPECT_EQ(AppVerChecker::RequestDigits(), QStringLiteral("512"));
  struct Case {
    const char* reply;
    const char* ignored;
    bool update;
  };
  // Both limits are strict. With 0520 ignored, 0521 is an update, while 0519 is not, although it
  // is above the running 0512.
  const Case cases[] = {{"0520", "", true}, {"0512", "", false}, {"0511", "", false},
                        {"0520", "0520", false}, {"0521", "0520", true}, {"0519", "0520", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reply) + " ignoring " + c.ignored);
    const auto checker = Answered(QString::fromLatin1(c.reply));
    ASSERT_EQ(checker->GetStatus(), AppVerChecker::kAnswered);
    EXPECT_EQ(checker->HasUpdate(QString::fromLatin1(c.ignored)), c.update);
  }
}

TEST(VerCheckReplyTest, VersionTextsForTheWindow) {
  // The last two digits become the second and third parts and what stands before them the first,
  // without its leading zero: 1023 gives 10.2.3 and 0520 gives 5.2.0. Only texts of three or four
  // digits are split here; those of two or five come back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"0520", "5.2.0"}, {"1023", "10.2.3"}, {"520", "5.2.0"}, {"05", "05"}, {"05200", "05200"}};
  for (const auto& [digits, shown] : cases) {
    EXPECT_EQ(Answered(QString::fromLatin1(digits))->GetLastVer(true), QString::fromLatin1(shown)) << digits;
    EXPECT_EQ(Answered(QString::fromLatin1(digits))->GetLastVer(false), QString::fromLatin1(digits));
  }
}

TEST(VerCheckReplyTest, OnlyWellFormedWebAddressesOpen) {
  EXPECT_TRUE(WinVerCheckResp::IsOpenableAddress(QStringLiteral("https://x/")));
  EXPECT_TRUE(WinVerCheckResp::IsOpenableAddress(QStringLiteral("HTTP://example.org/dl?a")));
  // Each entry fails in its own way: a scheme other than http or https, no text at all, no host,
  // or blanks inside the address.
  for (const char* bad : {"javascript:alert(1)", "file:///etc/passwd", "", "https://", "https://x/ a b", "ftp://x/"})
    EXPECT_FALSE(WinVerCheckResp::IsOpenableAddress(QString::fromLatin1(bad))) << bad;
}

// ----- Settings, the request and the outcome -----

class VerCheckTest : public testing::Test {
 protected:
  // The preferences must be loaded before the server's address is put into them. The ignored
  // version is static and outlives a test, so it is cleared here as well as in TearDown.
  void SetUp() override {
    AppPref::InitAppPref();
    ASSERT_TRUE(server.IsListening());
    AppPref::AppPref_SetPref(ServiceEndpoints::BaseUrlKey(), server.BaseUrl());
    VerCheckMng::SetIgnoreVer(QString());
    // Addresses are recorded instead of being passed to a browser. The lambda holds this fixture's
    // pointer, so TearDown has to remove it before the fixture is destroyed.
    WinAboutOrvel::SetUrlOpener([this](const QUrl& url) {
      opened << url.toString();
      return true;
    });
  }
  // The opener, the armed check, the ignored version and the preferences are all shared beyond the
  // fixture, so whatever is left here would leak into the next test. The preferences go last.
  void TearDown() override {
    CloseUpdateWindows();
    WinAboutOrvel::SetUrlOpener(nullptr);
    VerCheckMng::DisarmBackgroundCheck();
    VerCheckMng::SetIgnoreVer(QString());
    AppPref::DiscardAppPref();
  }

  // Loads the settings from the preferences, as the start-up does, without the automatic check.
  void Load(const std::shared_ptr<Dictionary>& stored) {
    // A null argument leaves the preferences as they are: a fresh directory then gives the
    // defaults, while a test that has read the file again gets what was saved there.
    if (stored) AppPref::AppPref_SetDict(QStringLiteral("VerCheckMng"), stored);
    VerCheckMng::InitVerCheckMng();
    // An armed automatic check could send a request of its own and upset the tests that count
    // requests and boxes.
    VerCheckMng::DisarmBackgroundCheck();
  }

  // Starts a check and runs the events until it has its answer.
  std::shared_ptr<AppVerChecker> CheckAndWait(bool showResult, bool withUI) {
    // The answer can arrive only while events run, so the checker is certain to be waiting still
    // when CheckNow returns. On a timeout the failure is recorded and the unfinished checker is
    // handed back, so the caller's own expectations fail as well.
    auto checker = VerCheckMng::CheckNow(showResult, withUI);
    EXPECT_EQ(checker->GetStatus(), AppVerChecker::kWaiting);
    EXPECT_TRUE(TestSupport::PumpUntil([&] { return checker->IsComplete(); }, 10000));
    return checker;
  }

  // As a member it is in place before SetUp loads the preferences, so they are read from and
  // written to the temporary directory, not the user's own. Declared first, it is also destroyed
  // last.
  TestSupport::ScopedTempDir config{"XDG_CONFIG_HOME"};
  LoopbackServer server;
  TestSupport::ScopedDialogs dialogs;
  QStringList opened;
};

TEST_F(VerCheckTest, SettingsLoadAndSave) {
  // With nothing stored the defaults apply: every 7 days, a date of 0.0 for no check yet, and no
  // ignored version.
  Load(nullptr);
  EXPECT_EQ(VerCheckMng::CheckIntervalDay(), 7);
  EXPECT_EQ(VerCheckMng::LastCheckDate(), 0.0);
  EXPECT_EQ(VerCheckMng::IgnoreVer(), QString());

  auto tooNew = Stored(QStringLiteral("0520"), 3, 1000.0);
  tooNew->SetValue(QStringLiteral("CompVer"), int64_t{101});
  Load(tooNew);
  EXPECT_EQ(VerCheckMng::CheckIntervalDay(), 7) << "a newer dictionary is not read";
  EXPECT_EQ(VerCheckMng::IgnoreVer(), QString());

  Load(Stored(QStringLiteral("0530"), 3, 1234.5));
  EXPECT_EQ(VerCheckMng::IgnoreVer(), QStringLiteral("0530"));
  EXPECT_EQ(VerCheckMng::CheckIntervalDay(), 3);
  EXPECT_EQ(VerCheckMng::LastCheckDate(), 1234.5);

  VerCheckMng::SaveVerCheckMng();
  const std::shared_ptr<Dictionary> saved = AppPref::AppPref_GetDict(QStringLiteral("VerCheckMng"));
  ASSERT_TRUE(saved);
  const QStringList keys = {"ClassName", "Version", "CompVer", "IgnoreVer", "CheckIntervalDay", "LastCheckDate"};
  ASSERT_EQ(saved->Count(), keys.size());
  // Keys are compared by position, so their order in the saved dictionary is fixed as well as
  // their names. The count above rules out extra ones.
  for (int i = 0; i < keys.size(); ++i) EXPECT_EQ(saved->Key(i).ToString(), keys[i]);
  EXPECT_EQ(saved->Value(QStringLiteral("ClassName")).ToString(), QStringLiteral("VerCheckMng"));
  EXPECT_EQ(saved->Value(QStringLiteral("Version")).ToInt64(), 100);
  EXPECT_EQ(saved->Value(QStringLiteral("CompVer")).ToInt64(), 100);
  EXPECT_EQ(saved->Value(QStringLiteral("IgnoreVer")).ToString(), QStringLiteral("0530"));
  EXPECT_EQ(saved->Value(QStringLiteral("CheckIntervalDay")).ToInt64(), 3);
  // The kind is tested apart from the value, because a converting read alone could hide a change
  // in how the date is stored.
  EXPECT_EQ(saved->Value(QStringLiteral("LastCheckDate")).Kind(), VarKind::Double);
  EXPECT_EQ(saved->Value(QStringLiteral("LastCheckDate")).ToDouble(), 1234.5);
}

TEST_F(VerCheckTest, AStoredDictionaryWithoutItsDateFailsTheStepAndArmsNoCheck) {
  const ServiceScope reports = OrvelSystemReport::Install();
  // The ignored version and the interval are read before the date, so they keep their stored
  // values although the step then throws. The throw comes before the arming, which is why no check
  // is armed.
  AppPref::AppPref_SetDict(QStringLiteral("VerCheckMng"), Stored(QStringLiteral("0530"), 3, std::nullopt));
  // The step is looked up by name and is there only once Install has filled the slot, so the scope
  // above has to come first.
  const AppStepSlots::Step step = AppStepSlots::InitStep(QStringLiteral("InitVerCheckMng"));
  ASSERT_TRUE(step) << "the reports library fills the start-up step";
  EXPECT_THROW(step(), std::exception);
  EXPECT_EQ(VerCheckMng::IgnoreVer(), QStringLiteral("0530"));
  EXPECT_EQ(VerCheckMng::CheckIntervalDay(), 3);
  EXPECT_FALSE(VerCheckMng::IsBackgroundCheckArmed());

  AppPref::AppPref_SetDict(QStringLiteral("VerCheckMng"), Stored(QString(), 7, 0.0));
  step();
  EXPECT_TRUE(VerCheckMng::IsBackgroundCheckArmed()) << "a good start-up arms the automatic check";
}

TEST_F(VerCheckTest, TheRequestAndHowEachAnswerEnds) {
  Load(nullptr);
  server.body = kUpdateReply;
  auto checker = CheckAndWait(false, false);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].method, "GET");
  // The path is appended to the base address from the preferences, and the query carries the
  // digits of RequestDigits.
  EXPECT_EQ(server.Requests()[0].path, "/cgi/ver_orvel/vercheck.cgi?ver=512");
  EXPECT_EQ(checker->GetStatus(), AppVerChecker::kAnswered);
  EXPECT_EQ(checker->GetUpdateUrl(), QStringLiteral("https://x/"));
  EXPECT_EQ(checker->GetUpdateMessage(), QStringLiteral("line one") + CR + CR + QStringLiteral("line two"));
  const double firstDate = VerCheckMng::LastCheckDate();
  EXPECT_GT(firstDate, 0.0) << "a page moves the check date";

  // From here the time stands still until the test moves it, so the saved date can be compared for
  // equality with the time read beforehand.
  const auto fake = std::make_shared<Clock::FakeClock>();
  Clock::ScopedClock clock(fake);
  const double now = VerCheckMng::NowSeconds();
  server.status = 500;
  checker = CheckAndWait(false, false);
  EXPECT_EQ(checker->GetStatus(), AppVerChecker::kFailed) << "an error page fails whatever it carries";
  // The body of an error page is kept as the content, although this one would parse as a full
  // update reply; the status alone makes the check fail.
  EXPECT_EQ(checker->RespContent(), QString::fromUtf8(kUpdateReply));
  EXPECT_EQ(VerCheckMng::LastCheckDate(), now) << "any page moves the date";

  server.status = 200;
  // 70 KiB is more than the checker takes. It cancels the transfer, so the outcome is Qt's cancel
  // error and not a page.
  server.body = QByteArray(70 * 1024, 'x');
  const double before = VerCheckMng::LastCheckDate();
  // Without this step the current time would equal the saved date, and a date wrongly moved by the
  // cut-off reply would go unnoticed.
  fake->Advance(int64_t{60} * 1000 * 1000);
  checker = CheckAndWait(false, false);
  EXPECT_EQ(checker->GetStatus(), AppVerChecker::kFailed);
  EXPECT_TRUE(checker->RespIsErr());
  EXPECT_EQ(checker->RespContent(), QString::number(QNetworkReply::OperationCanceledError))
      << "a cut-off reply ends as an error number";
  EXPECT_EQ(VerCheckMng::LastCheckDate(), before);

  AppPref::AppPref_SetPref(ServiceEndpoints::BaseUrlKey(), ClosedPortBase());
  checker = CheckAndWait(false, false);
  EXPECT_EQ(checker->GetStatus(), AppVerChecker::kFailed);
  EXPECT_EQ(checker->RespContent(), QStringLiteral("1")) << "connection refused";
  EXPECT_EQ(VerCheckMng::LastCheckDate(), before) << "a socket error keeps the date";
}

TEST_F(VerCheckTest, AUserCheckTellsNoUpdateAndFailureWhileItsProgressWindowIsOpen) {
  Load(nullptr);
  std::vector<bool> progressDuringBox;
  // The hook runs while the box is being shown, so it catches whether the progress window is still
  // open at that moment. Looking after the check would be too late, since the window has closed by
  // then.
  dialogs->onAlert = [&](const AlertRequest&) { progressDuringBox.push_back(ProgressShown()); };
  server.body = "!ver=0512\n!url=https://x/\n";
  // CheckAndWait would return only after the answer, and the progress window has to be seen while
  // the check is still waiting.
  auto checker = VerCheckMng::CheckNow(true, true);
  EXPECT_TRUE(ProgressShown());
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return checker->IsComplete(); }, 10000));
  EXPECT_FALSE(ProgressShown()) << "the progress window closes after the box";

  server.status = 404;
  // 600 characters are more than the box quotes: the expected text has the first 500 followed by
  // an ellipsis. For an error page its body takes the place of the error number.
  server.body = QByteArray(600, 'p');
  checker = CheckAndWait(true, true);
  EXPECT_FALSE(ProgressShown());

  ASSERT_EQ(dialogs->alerts.size(), 2u);
  EXPECT_EQ(dialogs->alerts[0].message, QStringLiteral("利用可能なアップデートはありません。"));
  EXPECT_EQ(dialogs->alerts[1].message,
            QStringLiteral("最新バージョンの情報を取得できませんでした。") + CR + CR +
                QStringLiteral("通信中にエラーが発生しました。インターネットに接続していないか、セキュリティソフト等によってhttp通信がブロックされている可能性があります。(エラーコード=") +
                QString(500, QLatin1Char('p')) + QChar(0x2026) + QStringLiteral(")"));
  EXPECT_EQ(progressDuringBox, std::vector<bool>({true, true}));
  EXPECT_TRUE(UpdateWindows().empty());
}

TEST_F(VerCheckTest, ASocketErrorIsToldWithItsNumber) {
  Load(nullptr);
  AppPref::AppPref_SetPref(ServiceEndpoints::BaseUrlKey(), ClosedPortBase());
  CheckAndWait(true, true);
  ASSERT_EQ(dialogs->alerts.size(), 1u);
  // The 1 is Qt's number for a refused connection. Only the end is compared, as the full wording
  // is covered by the test before this one.
  EXPECT_TRUE(dialogs->alerts[0].message.endsWith(QStringLiteral("(エラーコード=1)"))) << dialogs->alerts[0].message.toStdString();
}

TEST_F(VerCheckTest, AnUpdateFoundByTheUserCanBeIgnored) {
  Load(nullptr);
  server.body = kUpdateReply;
  CheckAndWait(true, true);
  EXPECT_TRUE(dialogs->alerts.empty());
  ASSERT_EQ(UpdateWindows().size(), 1u);
  WinVerCheckResp* window = UpdateWindows()[0];
  EXPECT_EQ(window->STCrVer()->text(), QStringLiteral("5.1.2"));
  EXPECT_EQ(window->STNewVer()->text(), QStringLiteral("5.2.0"));
  // The message is held with carriage returns, but the text widget treats them as line breaks and
  // gives them back as newlines.
  EXPECT_EQ(window->Msg()->toPlainText(), QStringLiteral("line one\n\nline two"));
  EXPECT_EQ(window->STUrl()->text(), QStringLiteral("https://x/"));
  EXPECT_EQ(window->windowOpacity(), 1.0) << "a user-started window shows at once";

  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(VerCheckMng::IgnoreVer(), QString()) << "closing unticked ignores nothing";

  CheckAndWait(true, true);
  ASSERT_EQ(UpdateWindows().size(), 1u);
  // The tick and the close go together: after them the version offered, 0520, is the ignored one,
  // whereas the window closed unticked above left it empty.
  UpdateWindows()[0]->CBIgnore()->setChecked(true);
  UpdateWindows()[0]->PBClose()->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(UpdateWindows().empty());
  EXPECT_EQ(VerCheckMng::IgnoreVer(), QStringLiteral("0520"));

  // The server still offers 0520, which is no longer above the ignored version. A user-started
  // check honours that too and reports that there is no update.
  CheckAndWait(true, true);
  EXPECT_TRUE(UpdateWindows().empty());
  EXPECT_EQ(dialogs->AlertMessages(), QStringList({QStringLiteral("利用可能なアップデートはありません。")}));
}

TEST_F(VerCheckTest, TheAutomaticCheckShowsOnlyAnUpdateAtTheBottomRight) {
  Load(nullptr);
  server.body = kUpdateReply;
  CheckAndWait(false, true);
  EXPECT_FALSE(ProgressShown());
  ASSERT_EQ(UpdateWindows().size(), 1u);
  const WinVerCheckResp* window = UpdateWindows()[0];
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The window measures 481 by 404 and keeps 20 pixels from the right and bottom edges; on a 1920
  // by 1080 screen its corner is at (1419, 656).
  EXPECT_EQ(window->pos(), QPoint(screen.width() - 481 - 20, screen.height() - 404 - 20));
  // This has to be read soon after the window opens, before events have run long enough for the
  // fade to finish.
  EXPECT_LT(window->windowOpacity(), 1.0) << "it fades in";
  CloseUpdateWindows();

  server.body = "!ver=0512\n!url=https://x/\n";
  CheckAndWait(false, true);
  // The body stays as it was, so this round is a failed check, after one that found no update.
  // Both would bring up a box if the user had started them.
  server.status = 500;
  CheckAndWait(false, true);
  EXPECT_TRUE(UpdateWindows().empty());
  EXPECT_TRUE(dialogs->alerts.empty()) << "an automatic check tells nothing else";
}

TEST_F(VerCheckTest, TheWindowShowsReplyTextPlainAndOpensOnlyWebAddresses) {
  // Expects no other update window to be open, so callers close theirs before calling again. The
  // local checker handle is dropped on return, and the window has to stay usable without it.
  const auto show = [](const QString& url, const QString& msg) {
    auto checker = std::make_shared<OfflineCheckerUI>(true);
    checker->SetResponse(false, QStringLiteral("!ver=0520\n!url=") + url + QStringLiteral("\n!msg:\n") + msg +
                                    QStringLiteral("\n!end"));
    EXPECT_EQ(UpdateWindows().size(), 1u);
    return UpdateWindows().empty() ? nullptr : UpdateWindows()[0];
  };
  // A press alone is enough to open the address; no release is sent. The event goes straight to
  // the label, so a disabled label is put to the test as well.
  const auto clickLabel = [](QLabel* label) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(label, &press);
  };

  for (const char* bad : {"javascript:alert(1)", "file:///etc/passwd"}) {
    WinVerCheckResp* window = show(QString::fromLatin1(bad), QStringLiteral("<b>x</b><img src=file:///x>"));
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->PBOpenUrl()->isEnabled()) << bad;
    EXPECT_FALSE(window->STUrl()->isEnabled()) << bad;
    window->PBOpenUrl()->click();
    clickLabel(window->STUrl());
    EXPECT_EQ(window->STUrl()->text(), QString::fromLatin1(bad));
    // Left to detect the format itself, a QLabel could render markup from the reply as rich text.
    EXPECT_EQ(window->STUrl()->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->Msg()->toPlainText(), QStringLiteral("<b>x</b><img src=file:///x>"));
    CloseUpdateWindows();
  }
  EXPECT_TRUE(opened.isEmpty());

  WinVerCheckResp* window = show(QStringLiteral("https://x/"), QStringLiteral("m"));
  ASSERT_TRUE(window);
  window->PBOpenUrl()->click();
  EXPECT_EQ(opened, QStringList({QStringLiteral("https://x/")}));
  clickLabel(window->STUrl());
  // The list keeps growing, so the second entry comes from the label and the first from the
  // button.
  EXPECT_EQ(opened, QStringList({QStringLiteral("https://x/"), QStringLiteral("https://x/")}));
  EXPECT_TRUE(window->isVisible()) << "opening keeps the window";
}

// ----- When the automatic check runs -----

TEST_F(VerCheckTest, TheDueRule) {
  Load(Stored(QString(), 7, 1000.0));
  // Seven days are 7 * 86400 = 604800 seconds, and the check is due only when more than that has
  // passed.
  EXPECT_FALSE(VerCheckMng::IsDue(1000.0 + 604800)) << "exactly one interval ago";
  EXPECT_TRUE(VerCheckMng::IsDue(1000.0 + 604801));
  // Zero or a negative interval turns the automatic check off, however long ago the last one was.
  for (int64_t off : {int64_t{0}, int64_t{-3}}) {
    Load(Stored(QString(), off, 0.0));
    EXPECT_FALSE(VerCheckMng::IsDue(1e12)) << off;
  }
  Load(Stored(QString(), 1, 0.0));
  EXPECT_TRUE(VerCheckMng::IsDue(VerCheckMng::NowSeconds())) << "no check yet";
  Load(Stored(QString(), std::numeric_limits<int64_t>::max(), 0.0));
  // In 64 bits the largest interval times 86400 would wrap to -86400 and make the check due at
  // once. Held at the top of the range, about 9.2e18, it stays above the 1e18 seconds asked about.
  EXPECT_FALSE(VerCheckMng::IsDue(1e18)) << "a huge interval saturates rather than wrapping";
}

TEST_F(VerCheckTest, AutomaticChecksAskFirstAndANoIsKept) {
  server.body = "!ver=0512\n!url=https://x/\n";
  Load(nullptr);
  dialogs->alertAnswers = {AlertButton::Cancel};
  VerCheckMng::CheckIfNeed();
  ASSERT_EQ(dialogs->alerts.size(), 1u);
  EXPECT_EQ(dialogs->alerts[0].message, QStringLiteral("新しいバージョンを定期的に確認しますか？"));
  EXPECT_EQ(dialogs->alerts[0].actionCaption, QStringLiteral("確認する"));
  EXPECT_EQ(dialogs->alerts[0].cancelCaption, QStringLiteral("確認しない"));
  // That something does not happen can only be shown by letting events run for a while; without
  // this a request would have had no chance to go out.
  TestSupport::PumpFor(100);
  EXPECT_TRUE(server.Requests().empty());

  // The next launch reads the answer from the file.
  AppPref::InitAppPref();
  // The address is set again after the preferences are read afresh, so that a request sent by
  // mistake would reach this server and be counted.
  AppPref::AppPref_SetPref(ServiceEndpoints::BaseUrlKey(), server.BaseUrl());
  EXPECT_EQ(VerCheckMng::AutoCheckConsent(), QStringLiteral("False"));
  Load(nullptr);
  // The refusal is kept twice: as the consent text "False" and as an interval of 0, which is never
  // due.
  EXPECT_EQ(VerCheckMng::CheckIntervalDay(), 0);
  VerCheckMng::CheckIfNeed();
  TestSupport::PumpFor(100);
  EXPECT_EQ(dialogs->alerts.size(), 1u);
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(VerCheckTest, AutomaticChecksAskFirstAndAYesChecksFromThenOn) {
  server.body = "!ver=0512\n!url=https://x/\n";
  Load(nullptr);
  dialogs->alertAnswers = {AlertButton::Action};
  VerCheckMng::CheckIfNeed();
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return server.Requests().size() == 1; }, 10000));
  // The request reaches the server before its reply has been handled. Waiting for the date makes
  // sure that the first check is over before the next launch is played through.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return VerCheckMng::LastCheckDate() > 0; }, 10000));

  AppPref::InitAppPref();
  AppPref::AppPref_SetPref(ServiceEndpoints::BaseUrlKey(), server.BaseUrl());
  EXPECT_EQ(VerCheckMng::AutoCheckConsent(), QStringLiteral("True"));
  // A date of 0.0 makes the check due again, as the first one has just moved it. The consent is
  // not part of this dictionary, so replacing it brings no second question.
  Load(Stored(QString(), 7, 0.0));
  VerCheckMng::CheckIfNeed();
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return server.Requests().size() == 2; }, 10000));
  EXPECT_EQ(dialogs->alerts.size(), 1u) << "asked once only";
}

// Nothing but its request holds a check; a reply that never ends (the manager deletes it at the
// latest) takes the check with it.
TEST_F(VerCheckTest, ACheckWhoseReplyNeverEndsGoesWithItsReply) {
  Load(nullptr);
  // A negative delay makes the server take the request and never answer it.
  server.delayMs = -1;
  // The returned shared pointer is a temporary that is gone at the end of this statement, leaving
  // the request as the check's only holder.
  const std::weak_ptr<AppVerChecker> watch = VerCheckMng::CheckNow(false, true);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return server.Requests().size() == 1; }, 10000));
  ASSERT_FALSE(watch.expired()) << "the request in flight holds its check";
  // Deletes the replies at once, as the manager would do to its children when it is destroyed. No
  // events need to run before the weak pointer is looked at.
  qDeleteAll(ServiceEndpoints::Network()->findChildren<QNetworkReply*>());
  EXPECT_TRUE(watch.expired());
}

// At the quit the checks still waiting are cancelled: each request goes (its connection to the
// service closes), and its check with it unless someone else holds it; nothing is told.
TEST_F(VerCheckTest, ChecksStillWaitingAtTheQuitAreCancelledAndFreed) {
  Load(nullptr);
  server.delayMs = -1;
  const std::weak_ptr<AppVerChecker> automatic = VerCheckMng::CheckNow(false, true);
  const std::weak_ptr<AppVerChecker> user = VerCheckMng::CheckNow(true, true);
  // The one check with an outside holder: it outlives the cancelling and can be asked whether it
  // got an answer.
  const std::shared_ptr<AppVerChecker> held = VerCheckMng::CheckNow(false, false);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return server.Requests().size() == 3; }, 10000));
  ASSERT_TRUE(ProgressShown());
  ASSERT_FALSE(automatic.expired());
  ASSERT_FALSE(user.expired());

  // The first two checks must be freed by the time this returns, so they are tested without
  // running events. The server learns of the closed connections only through the event loop, hence
  // the wait further down.
  AppVerCheckerSockert::CancelAll();
  EXPECT_TRUE(automatic.expired());
  EXPECT_TRUE(user.expired());
  EXPECT_FALSE(held->IsComplete()) << "a cancelled check has no answer";
  EXPECT_TRUE(ServiceEndpoints::Network()->findChildren<QNetworkReply*>().isEmpty());
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return server.ClosedByClient() == 3; }, 10000))
      << "connections closed: " << server.ClosedByClient();
  EXPECT_FALSE(ProgressShown());
  EXPECT_TRUE(dialogs->alerts.empty());
  EXPECT_TRUE(UpdateWindows().empty());
}

TEST_F(VerCheckTest, TheMenuAndThePreferencesReachTheCheck) {
  const ServiceScope reports = OrvelSystemReport::Install();
  EXPECT_TRUE(ReportsService::Get()->VersionCheckAvailable());
  ASSERT_TRUE(PrefsHooks::HasVersionCheck());
  EXPECT_TRUE(PrefsHooks::GetVersionCheck().CanSend()) << "an address is set";
  Load(nullptr);
  // The preferences write straight through to the check's settings, with no save in between.
  PrefsHooks::GetVersionCheck().SetCheckIntervalDay(12);
  EXPECT_EQ(VerCheckMng::CheckIntervalDay(), 12);
  PrefsHooks::GetVersionCheck().SetAutoCheckConsent(QStringLiteral("True"));
  EXPECT_EQ(VerCheckMng::AutoCheckConsent(), QStringLiteral("True"));

  server.body = "!ver=0512\n!url=https://x/\n";
  EXPECT_TRUE(AppMenuHandlers::Run(QStringLiteral("AppleVerCheck")));
  // The menu starts a check with its result shown, and the running version 0512 as the reply leads
  // to the box for no update, which marks the end.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !dialogs->alerts.empty(); }, 10000));
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_GT(PrefsHooks::GetVersionCheck().LastCheckDate(), 0.0);

  const AppStepSlots::Step save = AppStepSlots::SaveStep(QStringLiteral("SaveVerCheckMng"));
  ASSERT_TRUE(save);
  save();
  const std::shared_ptr<Dictionary> saved = AppPref::AppPref_GetDict(QStringLiteral("VerCheckMng"));
  ASSERT_TRUE(saved);
  // The save step writes the current settings, so the interval of 12 set through the preferences
  // has to come back from the stored dictionary.
  EXPECT_EQ(saved->Value(QStringLiteral("CheckIntervalDay")).ToInt64(), 12);
}

// Writes the update window's picture into $ORVEL_SCREENSHOT_DIR. Run by hand under Xvfb with
// QT_QPA_PLATFORM=xcb and ORVEL_SCREENSHOT_DIR=docs/screens:
//   build/tests/reports/orvel_tests_reports --gtest_also_run_disabled_tests --gtest_filter=*X11*
TEST_F(VerCheckTest, DISABLED_X11_UpdateWindowScreenshot) {
  const QString folder = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "ORVEL_SCREENSHOT_DIR is not set";
  auto checker = std::make_shared<OfflineCheckerUI>(true);
  checker->SetResponse(false, QString::fromUtf8(kUpdateReply));
  ASSERT_EQ(UpdateWindows().size(), 1u);
  // Gives the window time to lay itself out and paint before its picture is taken.
  TestSupport::PumpFor(300);
  ASSERT_TRUE(UpdateWindows()[0]->grab().save(folder + QStringLiteral("/update-window.png")));
}

}  // namespace vercheck_test
