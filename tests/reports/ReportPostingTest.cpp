// Posting a report to the service, the endpoint setting, and the texts of the system report.
#include "reports/AppReportSocket.h"
#include "reports/OrvelSystemReport.h"
#include "reports/ServiceEndpoints.h"

#include "app/WinAboutOrvel.h"
#include "core/AppPref.h"
#include "core/DictionaryServices.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "support/LoopbackServer.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "support/SyslogCapture.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <functional>
#include <optional>

namespace {

using TestSupport::LoopbackServer;

const QChar CR(13);

// The form fields of a posted body, decoded ("+" is a blank).
QHash<QString, QString> Fields(const QByteArray& body) {
  QHash<QString, QString> fields;
  // Split while still encoded: an "&" or "=" inside a value travels as "%26" or "%3D" and so
  // cannot be taken for a separator.
  for (const QByteArray& pair : body.split('&')) {
    const qsizetype eq = pair.indexOf('=');
    QByteArray value = pair.mid(eq + 1);
    // Has to come before the percent decoding, which brings back the real plus signs: "a%2Bb" must
    // stay "a+b".
    value.replace('+', ' ');
    fields.insert(QString::fromUtf8(pair.left(eq)), QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
  }
  return fields;
}

class ReportPostingTest : public testing::Test {
 protected:
  void SetUp() override {
    AppPref::InitAppPref();
    // The address stored next comes from this server, so without a listening port the test stops
    // here and doesn't wait for its time-outs.
    ASSERT_TRUE(server.IsListening());
    AppPref::AppPref_SetPref(ServiceEndpoints::BaseUrlKey(), server.BaseUrl());
  }
  void TearDown() override { AppPref::DiscardAppPref(); }

  // Posts an error report and runs the events until its box was shown.
  void SendAndWait(const QString& msg) {
    // Only starts the post; the answer box appears once events run. A failed ASSERT below leaves
    // just this helper and not the calling test, so the tests check the list sizes themselves
    // before they index.
    OrvelSystemReport::SendErrReport(msg);
    EXPECT_FALSE(OrvelSystemReport::Socket()->IsSent()) << "nothing is delivered before the event loop runs";
    ASSERT_TRUE(TestSupport::PumpUntil([this] { return !dialogs->alerts.empty(); }, 10000));
  }

  TestSupport::ScopedTempDir config{"XDG_CONFIG_HOME"};
  LoopbackServer server;
  TestSupport::ScopedDialogs dialogs;
};

TEST_F(ReportPostingTest, AnErrorReportArrivesAsAFormWhoseMessageIsUnchanged) {
  // Holds the characters with a meaning of their own in a form body (blank, "+", "&", "=", "%")
  // along with CR and text outside ASCII.
  const QString msg = QStringLiteral("line 1\r a+b & c=d\r日本語の説明 ~-._%");
  SendAndWait(msg);
  ASSERT_EQ(server.Requests().size(), 1u);
  const LoopbackServer::Request& request = server.Requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/cgi/report.cgi");
  EXPECT_EQ(request.headers.value("content-type"), "application/x-www-form-urlencoded");
  EXPECT_TRUE(request.body.startsWith("app=orvel&type=report&title=ExceptionReport+from+Orvel&msg="))
      << request.body.toStdString();
  EXPECT_EQ(Fields(request.body).value(QStringLiteral("msg")), msg);
  // Checked on the raw body, because Fields would give the same message for a CR sent unescaped.
  EXPECT_TRUE(request.body.contains("%0D")) << "CR travels escaped";
}

TEST_F(ReportPostingTest, ACommentGoesWithItsOwnTypeAndTitle) {
  OrvelSystemReport::SendCommentReport(QStringLiteral("hello"));
  ASSERT_TRUE(TestSupport::PumpUntil([this] { return !dialogs->alerts.empty(); }, 10000));
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_TRUE(server.Requests()[0].body.startsWith("app=orvel&type=comment&title=Message+from+Orvel&msg=hello"));
  EXPECT_EQ(dialogs->AlertMessages(), QStringList({OrvelSystemReport::CommentSentText()}));
  EXPECT_TRUE(OrvelSystemReport::Socket()->IsSent());
}

TEST_F(ReportPostingTest, Status200ShowsTheThanksAndCountsAsSent) {
  SendAndWait(QStringLiteral("x"));
  // The two blanks at the end of the text belong to it and are compared too.
  EXPECT_EQ(dialogs->AlertMessages(),
            QStringList({QStringLiteral("エラー情報を作者宛に送信しました。\r\rご協力ありがとうございます。\r送信された情報は入力頂"
                                        "いたコメントと「エラー詳細」の内容のみです。それ以外の情報を収集することはありません。  ")}));
  EXPECT_TRUE(OrvelSystemReport::Socket()->IsSent());
}

// An error page is no delivery: the user must not be told the report arrived.
TEST_F(ReportPostingTest, AnErrorStatusOrAClosedPortShowsTheFailureText) {
  const QString ending = QStringLiteral("恐れ入りますが直接、") + WinAboutOrvel::HomePageAddress() + QStringLiteral(" よりご連絡下さい。");
  // The 0 stands for a closed port and has to come last, since it replaces the address and later
  // entries would no longer reach the server.
  for (int status : {404, 500, 0}) {
    SCOPED_TRACE(status);
    dialogs->alerts.clear();
    if (status == 0) {
      // A port that was open a moment ago and is closed now.
      quint16 port = 0;
      {
        // The port number is taken while this server lives; the end of the block closes it, so
        // that connecting to the port is refused.
        LoopbackServer closed;
        port = closed.Port();
      }
      AppPref::AppPref_SetPref(ServiceEndpoints::BaseUrlKey(), QStringLiteral("http://127.0.0.1:%1").arg(port));
    } else {
      server.status = status;
    }
    SendAndWait(QStringLiteral("x"));
    // One box for each failed post, and the check also guards the indexing below.
    ASSERT_EQ(dialogs->alerts.size(), 1u);
    EXPECT_EQ(dialogs->alerts[0].message, OrvelSystemReport::ErrReportFailedText());
    EXPECT_TRUE(dialogs->alerts[0].message.endsWith(ending));
    EXPECT_FALSE(OrvelSystemReport::Socket()->IsSent());
  }
}

TEST_F(ReportPostingTest, EmptyTextsPostSilentlyAndAReplacedSocketStillFinishes) {
  // Built directly and not through OrvelSystemReport, so it has no texts for an answer box, and
  // its end shows only in the weak pointer.
  auto first = std::make_shared<AppReportSocket>(ServiceEndpoints::Url(QStringLiteral("/cgi/report.cgi")),
                                                 QStringLiteral("orvel"), QStringLiteral("report"), QStringLiteral("t"),
                                                 QStringLiteral("m"));
  std::weak_ptr<AppReportSocket> watch = first;
  first->SendReport();
  first.reset();  // only the running post holds it now
  ASSERT_FALSE(watch.expired());
  // The post gives up its hold on the socket when it finishes. If it kept a reference to itself,
  // this would run into the time-out.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return watch.expired(); }, 10000));
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_TRUE(dialogs->alerts.empty());
}

TEST_F(ReportPostingTest, APostNeverAnsweredGoesWithItsReply) {
  // At -1 the server takes the request but never answers, so the post stays in flight.
  server.delayMs = -1;
  auto post = std::make_shared<AppReportSocket>(ServiceEndpoints::Url(QStringLiteral("/cgi/report.cgi")),
                                                QStringLiteral("orvel"), QStringLiteral("report"), QStringLiteral("t"),
                                                QStringLiteral("m"));
  const std::weak_ptr<AppReportSocket> watch = post;
  post->SendReport();
  post.reset();
  // The request has to arrive first, or the checks below would look at a post that had not really
  // begun.
  ASSERT_TRUE(TestSupport::PumpUntil([this] { return server.Requests().size() == 1; }, 10000));
  ASSERT_FALSE(watch.expired()) << "the post in flight holds its socket";
  // What the network manager does with its replies when it goes.
  qDeleteAll(ServiceEndpoints::Network()->findChildren<QNetworkReply*>());
  // The hold on the socket goes with the reply object itself, not only with an answer, so a reply
  // deleted unfinished frees it too.
  EXPECT_TRUE(watch.expired());
}

TEST_F(ReportPostingTest, WaitingForAPostEndsWithItsAnswerOrItsTimeOut) {
  server.delayMs = 100;
  OrvelSystemReport::SendCommentReport(QStringLiteral("a"));
  int exitCode = -1;
  // The answer comes after about 100 ms, far below the limit of 10000, so the wait ends with the
  // post. The exit receives the code unchanged.
  OrvelSystemReport::QuitAfterPost(3, 10000, [&](int code) { exitCode = code; });
  EXPECT_EQ(exitCode, 3);
  EXPECT_EQ(server.Requests().size(), 1u) << "the server had the report before the exit";
  EXPECT_TRUE(OrvelSystemReport::Socket()->IsSent());

  {
    LoopbackServer silent;
    silent.delayMs = -1;  // never answers
    AppPref::AppPref_SetPref(ServiceEndpoints::BaseUrlKey(), silent.BaseUrl());
    dialogs->alerts.clear();
    OrvelSystemReport::SendCommentReport(QStringLiteral("b"));
    exitCode = -1;
    // No answer can come, so the wait ends after 300 ms and the exit goes ahead all the same. The
    // server has the request, but without an answer the post doesn't count as sent.
    OrvelSystemReport::QuitAfterPost(4, 300, [&](int code) { exitCode = code; });
    EXPECT_EQ(exitCode, 4);
    EXPECT_EQ(silent.Requests().size(), 1u);
    EXPECT_FALSE(OrvelSystemReport::Socket()->IsSent());
  }
  // The server gone, the post ends here with its failure box, not in a later test.
  EXPECT_TRUE(TestSupport::PumpUntil([] { return !OrvelSystemReport::Socket()->IsRunning(); }, 10000));
}

TEST(ServiceEndpointsTest, OnlyHttpsOrLoopbackAddressesAreUsedAndThereIsNoDefault) {
  TestSupport::ScopedTempDir config{"XDG_CONFIG_HOME"};
  AppPref::InitAppPref();
  // Runs on every way out, a failed ASSERT included, and before the temporary folder goes, as it
  // is declared after it.
  TestSupport::OnExit discard([] { AppPref::DiscardAppPref(); });
  TestSupport::SyslogCapture syslog;
  struct Case {
    QString setting;
    QString expected;  // empty: no address, nothing is sent
    // A refused address is logged as an error; one that is missing or blank is a normal setting
    // and stays silent.
    bool logs;
  };
  for (const Case& c : std::vector<Case>{
           {QStringLiteral("http://127.0.0.1:8123"), QStringLiteral("http://127.0.0.1:8123/cgi/report.cgi"), false},
           {QStringLiteral("http://[::1]:8123/"), QStringLiteral("http://[::1]:8123/cgi/report.cgi"), false},
           {QStringLiteral("https://reports.example.net/base/"),
            QStringLiteral("https://reports.example.net/base/cgi/report.cgi"), false},
           {QStringLiteral("http://example.com"), QString(), true},
           {QStringLiteral("ftp://127.0.0.1"), QString(), true},
           {QStringLiteral("https://"), QString(), true},
           {QStringLiteral("  "), QString(), false},
           {QString(), QString(), false},
       }) {
    SCOPED_TRACE(c.setting.toStdString());
    syslog.Clear();
    AppPref::AppPref_SetPref(ServiceEndpoints::BaseUrlKey(), c.setting);
    EXPECT_EQ(ServiceEndpoints::Url(QStringLiteral("/cgi/report.cgi")).toString(), c.expected);
    EXPECT_EQ(ServiceEndpoints::HasBase(), !c.expected.isEmpty());
    const QStringList logged = syslog.Lines();
    // Url and HasBase each look at the setting and each log the refusal, hence two lines. Both
    // calls therefore have to come before the log is read.
    ASSERT_EQ(logged.size(), c.logs ? 2 : 0);
    if (c.logs) {
      EXPECT_TRUE(logged[0].startsWith(QStringLiteral("[err] sender=OrvelService,"))) << logged[0].toStdString();
    }
  }
  // A fresh store holds no address.
  AppPref::DiscardAppPref();
  AppPref::InitAppPref();
  EXPECT_FALSE(ServiceEndpoints::HasBase());
}

TEST(SystemReportTextTest, TheApplicationInformationHasThreeAlignedLines) {
  // Each label is padded to 13 characters before its colon: 7 + 6 for Version, 11 + 2 for
  // LongVersion, 9 + 4 for OSVersion.
  EXPECT_EQ(OrvelSystemReport::AppInfoText(QStringLiteral("5.1.2"), QStringLiteral("5.1.2 linux_x64,build:abc,date:24.01.30"),
                                           QStringLiteral("6.1.0")),
            QStringLiteral("Version      : 5.1.2\rLongVersion  : 5.1.2 linux_x64,build:abc,date:24.01.30\rOSVersion    : 6.1.0"));
}

// An exception of ours with a fixed stack, thrown once so that it lives in an exception_ptr.
std::exception_ptr Own(const QString& message, const QStringList& stack, std::exception_ptr cause = nullptr) {
  ErrMng::OrvelException e(message, 7, cause);
  // Has to be done before make_exception_ptr, which stores a copy of e.
  e.SetStackTrace(stack);
  return std::make_exception_ptr(e);
}

// Gives access to the exception held by the pointer, so that a test can change its cause
// afterwards. This relies on rethrow_exception raising the held object itself and not a copy, as
// it does on this platform. The reference is good only while p or another owner keeps the
// exception alive, and p has to hold an OrvelException: any other type passes the catch and leaves
// the function.
ErrMng::OrvelException& Thrown(const std::exception_ptr& p) {
  ErrMng::OrvelException* object = nullptr;
  try {
    std::rethrow_exception(p);
  } catch (ErrMng::OrvelException& e) {
    object = &e;
  }
  return *object;
}

TEST(SystemReportTextTest, AnExceptionReportFollowsItsChainOfCauses) {
  const QString type = QStringLiteral("ErrMng.OrvelException");
  // With an empty stack the text still ends with "StackTrace:" and a CR.
  const auto lines = [&](const QString& message, const QString& stack) {
    return type + CR + message + CR + QStringLiteral("StackTrace:") + CR + stack;
  };
  const QString caused = CR + QStringLiteral("is caused ...") + CR;

  EXPECT_EQ(OrvelSystemReport::GetExceptionReport(Own(QStringLiteral("empty"), {})), lines(QStringLiteral("empty"), {}));

  // The chain is built from its innermost cause outwards, since each exception takes its cause
  // when it is made.
  IOException plain(QStringLiteral("C"));
  plain.SetStackTrace({QStringLiteral("c1")});
  const std::exception_ptr c = std::make_exception_ptr(plain);
  const std::exception_ptr b = Own(QStringLiteral("B"), {QStringLiteral("b1"), QStringLiteral("b2")}, c);
  const std::exception_ptr a = Own(QStringLiteral("A"), {QStringLiteral("a1")}, b);
  EXPECT_EQ(OrvelSystemReport::GetExceptionReport(a),
            lines(QStringLiteral("A"), QStringLiteral("a1")) + caused + lines(QStringLiteral("B"), QStringLiteral("b1\rb2")) +
                caused + QStringLiteral("IOException\rC\rStackTrace:\rc1"));

  // A cause that is no exception of ours ends the chain, whatever it wraps.
  IOException b2(QStringLiteral("B2"));
  b2.SetStackTrace({});
  const std::exception_ptr cOfB = std::make_exception_ptr(b2);
  const std::exception_ptr a2 = Own(QStringLiteral("A"), {}, cOfB);
  EXPECT_EQ(OrvelSystemReport::GetExceptionReport(a2),
            lines(QStringLiteral("A"), {}) + caused + QStringLiteral("IOException\rB2\rStackTrace:\r"));
}

TEST(SystemReportTextTest, ACauseLoopIsReportedOnce) {
  const std::exception_ptr self = Own(QStringLiteral("S"), {});
  // The exception now holds a pointer to itself, which would keep it alive for good; the cause is
  // cleared after the check.
  Thrown(self).SetCause(self);
  EXPECT_EQ(OrvelSystemReport::GetExceptionReport(self), QStringLiteral("ErrMng.OrvelException\rS\rStackTrace:\r"));
  Thrown(self).SetCause(nullptr);  // lets the exception go

  const std::exception_ptr x = Own(QStringLiteral("X"), {});
  const std::exception_ptr y = Own(QStringLiteral("Y"), {}, x);
  Thrown(x).SetCause(y);
  // X names Y as its cause and Y names X again. X has already been reported, so the text ends
  // after two entries.
  EXPECT_EQ(OrvelSystemReport::GetExceptionReport(x),
            QStringLiteral("ErrMng.OrvelException\rX\rStackTrace:\r\ris caused ...\rErrMng.OrvelException\rY\rStackTrace:\r"));
  // Cutting one link is enough to open the loop, and both exceptions can go.
  Thrown(x).SetCause(nullptr);
}

class SystemReportSettingTest : public testing::Test {
 protected:
  void SetUp() override { AppPref::InitAppPref(); }
  void TearDown() override { AppPref::DiscardAppPref(); }
  TestSupport::ScopedTempDir config{"XDG_CONFIG_HOME"};
};

TEST_F(SystemReportSettingTest, TheStoredSettingIsReadAsTheReportsOwn) {
  const QString key = QStringLiteral("OrvelSystemReport");
  struct Case {
    const char* name;
    std::function<void()> store;
    bool expected;
  };
  // Without a value the dictionary is signed but lacks the key, which is the last case below.
  const auto tagged = [&](std::optional<bool> value) {
    auto d = DictionaryServices::CreateSignedDict(key);
    if (value) d->SetValue(QStringLiteral("ShouldSendErrAsDefault"), *value);
    AppPref::AppPref_SetDict(key, d);
  };
  // No dictionary and an unsigned one both give true, the default. A signed dictionary is taken at
  // its word, so one without the key reads as false.
  for (const Case& c : std::vector<Case>{
           {"none", [] {}, true},
           {"untagged", [&] {
              auto d = Dictionary::Create();
              d->SetValue(QStringLiteral("ShouldSendErrAsDefault"), false);
              AppPref::AppPref_SetDict(key, d);
            }, true},
           {"tagged False", [&] { tagged(false); }, false},
           {"tagged True", [&] { tagged(true); }, true},
           {"tagged without the key", [&] { tagged(std::nullopt); }, false},
       }) {
    SCOPED_TRACE(c.name);
    // Discarding without a save drops the dictionary of the case before, so each one starts with
    // an empty store.
    AppPref::DiscardAppPref();
    AppPref::InitAppPref();
    OrvelSystemReport::SetShouldSendErrAsDefault(false);  // its value when the program loads
    c.store();
    OrvelSystemReport::InitSystemReport();
    EXPECT_EQ(OrvelSystemReport::ShouldSendErrAsDefault(), c.expected);
  }
}

TEST_F(SystemReportSettingTest, SavingWithSaveWritesTheSignedDictionaryToTheFile) {
  OrvelSystemReport::SetShouldSendErrAsDefault(false);
  // The argument asks for the file to be written as well. With the dictionary only in memory, the
  // discard below would lose it and the lookup would find nothing.
  OrvelSystemReport::SaveSystemRepoert(true);
  AppPref::DiscardAppPref();
  AppPref::InitAppPref();
  const auto stored = AppPref::AppPref_GetDict(QStringLiteral("OrvelSystemReport"));
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(DictionaryServices::CheckSignedDict(stored, QStringLiteral("OrvelSystemReport")));
  EXPECT_FALSE(stored->Value(QStringLiteral("ShouldSendErrAsDefault")).ToBoolean());
}

}  // namespace
