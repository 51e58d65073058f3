// The exception dialog, the comment dialog and how the reports library plugs into the shell.
#include "reports/AppReportSocket.h"
#include "reports/OrvelSystemReport.h"
#include "reports/ServiceEndpoints.h"
#include "reports/VerCheckMng.h"
#include "reports/WinAppErrReport.h"
#include "reports/WinCommentReport.h"

#include "app/AppMenuHandlers.h"
#include "app/AppStepSlots.h"
#include "core/AppPref.h"
#include "core/DictionaryServices.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "prefs/PrefsHooks.h"
#include "support/LoopbackServer.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "support/SyslogCapture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <filesystem>

// Named: the test sources share one unit in unity builds.
namespace report_dialogs_test {

const QChar CR(13);
using LoopbackServer = TestSupport::LoopbackServer;

// Runs action on the next modal dialog of type D once it is shown (from inside its exec).
template <class D>
void WhenModal(std::function<void(D*)> action) {
  // The caller returns from here before the dialog opens, so the timer belongs to the application
  // and not to a local scope. It keeps firing inside the dialog's exec, because the nested event
  // loop handles timers too.
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
    // With no modal widget, or one of another type, the cast gives null and the timer simply polls
    // again 10 ms later.
    if (auto* dialog = dynamic_cast<D*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
      // Stopped before the action runs, since the action may run events itself and must not be
      // entered a second time. The timer is deleted later because this code runs inside its own
      // timeout signal.
      timer->stop();
      timer->deleteLater();
      action(dialog);
    }
  });
  timer->start();
}

// Takes everything after the first "&msg=", 5 being the length of that text, so msg has to be
// present and the last field of the body. The "+" signs are turned into blanks before the percent
// escapes are decoded; the other way round a real plus would be lost: "a%2Bb+c" must give "a+b c".
QString DecodedMsg(const QByteArray& body) {
  QByteArray value = body.mid(body.indexOf("&msg=") + 5);
  value.replace('+', ' ');
  return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
}

class ReportDialogsTest : public testing::Test {
 protected:
  void SetUp() override {
    AppPref::InitAppPref();
    // Every post of these tests goes to the address in this preference, so it has to be stored
    // before a test opens a dialog or runs a command.
    AppPref::AppPref_SetPref(ServiceEndpoints::BaseUrlKey(), server.BaseUrl());
    // The default is kept outside the preferences and survives from one test to the next, so it is
    // set anew each time. True means that the error dialog opens with its send box ticked.
    OrvelSystemReport::SetShouldSendErrAsDefault(true);
  }
  void TearDown() override {
    // Lets a post still running end before the server goes.
    if (auto socket = OrvelSystemReport::Socket()) socket->WaitUntilDone(5000);
    AppPref::DiscardAppPref();
  }

  // Waits for the post's answer box; the server's one request.
  LoopbackServer::Request Posted() {
    // The answer box comes after the server has replied, so by then the number of requests is
    // settled. A helper that returns a value cannot use the ASSERT macros, which is why a time-out
    // is only recorded here.
    EXPECT_TRUE(TestSupport::PumpUntil([this] { return !dialogs->alerts.empty(); }, 10000));
    EXPECT_EQ(server.Requests().size(), 1u);
    // After a failed expectation the empty request keeps the caller from indexing an empty list.
    return server.Requests().empty() ? LoopbackServer::Request{} : server.Requests()[0];
  }

  // Members are built in this order and destroyed in reverse: the config folder is there before
  // SetUp loads the preferences and stays until TearDown has discarded them.
  TestSupport::ScopedTempDir config{"XDG_CONFIG_HOME"};
  LoopbackServer server;
  TestSupport::ScopedDialogs dialogs;
};

TEST_F(ReportDialogsTest, InstallFillsTheStepsAndTheCommentCommand) {
  const ServiceScope scope = OrvelSystemReport::Install();
  // The dictionary has to be signed, since InitSystemReport takes an unsigned one for true. SetUp
  // left the default at true, so the false after init() proves that the registered step has read
  // this dictionary.
  auto d = DictionaryServices::CreateSignedDict(QStringLiteral("OrvelSystemReport"));
  d->SetValue(QStringLiteral("ShouldSendErrAsDefault"), false);
  AppPref::AppPref_SetDict(QStringLiteral("OrvelSystemReport"), d);
  const AppStepSlots::Step init = AppStepSlots::InitStep(QStringLiteral("InitSystemReport"));
  ASSERT_TRUE(init);
  init();
  EXPECT_FALSE(OrvelSystemReport::ShouldSendErrAsDefault());
  // The step name is a lookup key, so it is spelled here exactly as Install registers it.
  ASSERT_TRUE(AppStepSlots::SaveStep(QStringLiteral("SaveSystemRepoert")));

  QString title;
  // Queued before the command runs, because Run returns only when the dialog has been closed. For
  // the same reason the action may hold title by reference.
  WhenModal<WinCommentReport>([&](WinCommentReport* dialog) {
    title = dialog->windowTitle();
    dialog->PushButton2()->click();
  });
  EXPECT_TRUE(AppMenuHandlers::Run(QStringLiteral("HelpSendComment")));
  EXPECT_EQ(title, QStringLiteral("コメント・要望を送る"));
}

TEST_F(ReportDialogsTest, TheErrorDialogOpensCollapsedAndTheDetailToggles) {
  WinAppErrReport dialog;
  dialog.SetReport(QStringLiteral("R"));
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("エラー報告"));
  EXPECT_EQ(dialog.size(), QSize(532, 362));
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(dialog.EFReport()->isVisible());

  dialog.DTDetail()->click();
  // Unfolding adds 100 pixels to the height, 362 + 100 = 462, and the button moves down with the
  // lower edge: 462 - 422 leaves 40 pixels below its top.
  EXPECT_EQ(dialog.size(), QSize(532, 462));
  EXPECT_TRUE(dialog.EFReport()->isVisible());
  EXPECT_EQ(dialog.EFReport()->height(), 91);
  EXPECT_EQ(dialog.PushButton1()->y(), 422);

  QTest::mouseClick(dialog.StaticText3(), Qt::LeftButton);
  EXPECT_EQ(dialog.size(), QSize(532, 362));
  EXPECT_FALSE(dialog.DTDetail()->isChecked()) << "the label turns the triangle too";
  // Two more clicks unfold and fold again, 362 to 462 to 362, so the size must not drift when the
  // detail is toggled repeatedly.
  QTest::mouseClick(dialog.StaticText3(), Qt::LeftButton);
  QTest::mouseClick(dialog.StaticText3(), Qt::LeftButton);
  EXPECT_EQ(dialog.size(), QSize(532, 362));
  EXPECT_FALSE(dialog.EFReport()->isVisible());
  EXPECT_FALSE(dialog.IsDetailVisible());
}

TEST_F(ReportDialogsTest, TheSendBoxFollowsTheDefaultAndEnablesTheFields) {
  // Set before the dialog is built, which takes the state of its send box from this default.
  OrvelSystemReport::SetShouldSendErrAsDefault(false);
  WinAppErrReport dialog;
  EXPECT_FALSE(dialog.CBSendReport()->isChecked());
  EXPECT_FALSE(dialog.EFComment()->isEnabled());
  EXPECT_FALSE(dialog.TFReply()->isEnabled());
  dialog.CBSendReport()->setChecked(true);
  EXPECT_TRUE(dialog.EFComment()->isEnabled());
  EXPECT_TRUE(dialog.TFReply()->isEnabled());
  EXPECT_FALSE(OrvelSystemReport::ShouldSendErrAsDefault()) << "the box changes no setting";

  // A click into the comment means the user wants to write one.
  dialog.show();
  dialog.CBSendReport()->setChecked(false);
  // The click goes to the viewport, the child of a text edit that receives its mouse events. The
  // field is disabled at this moment, and the click must still tick the box and so enable it.
  QTest::mouseClick(dialog.EFComment()->viewport(), Qt::LeftButton);
  EXPECT_TRUE(dialog.CBSendReport()->isChecked());
  EXPECT_TRUE(dialog.EFComment()->isEnabled());
  // A second click leaves the box ticked: clicking into the comment sets it and doesn't toggle it.
  QTest::mouseClick(dialog.EFComment()->viewport(), Qt::LeftButton);
  EXPECT_TRUE(dialog.CBSendReport()->isChecked());
}

TEST_F(ReportDialogsTest, KeysAndButtonsGiveTheChoice) {
  OrvelSystemReport::SetShouldSendErrAsDefault(false);  // nothing to post here
  struct Case {
    const char* name;
    std::function<void(WinAppErrReport*)> act;
    // The expected result of OpenExceptionWindow: true when PushButton2 closed the dialog, false
    // when the program is to go on.
    bool quit;
  };
  for (const Case& c : std::vector<Case>{
           {"Return", [](WinAppErrReport* d) { QTest::keyClick(d, Qt::Key_Return); }, false},
           {"Escape then Continue", [](WinAppErrReport* d) {
              QTest::keyClick(d, Qt::Key_Escape);
              EXPECT_TRUE(d->isVisible()) << "Escape does nothing";
              d->PushButton1()->click();
            }, false},
           {"Quit", [](WinAppErrReport* d) { d->PushButton2()->click(); }, true},
       }) {
    SCOPED_TRACE(c.name);
    WhenModal<WinAppErrReport>(c.act);
    // The call blocks until the dialog closes, so each action has to end by closing it. That is
    // why the Escape case, where the key leaves the dialog open, goes on to click PushButton1.
    EXPECT_EQ(OrvelSystemReport::OpenExceptionWindow(std::make_exception_ptr(IOException(QStringLiteral("x")))), c.quit);
  }
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(dialogs->alerts.empty());
}

TEST_F(ReportDialogsTest, ContinueWithTheBoxTickedPostsCommentReplyAndReport) {
  QString report;
  WhenModal<WinAppErrReport>([&](WinAppErrReport* dialog) {
    // Read while the dialog is still open. CrText gives the text with CR line ends, the form in
    // which it is posted, so the two can be compared directly.
    report = OrvelSystemReport::CrText(dialog->EFReport());
    dialog->EFComment()->setPlainText(QStringLiteral("abc"));
    dialog->PushButton1()->click();
  });
  IOException e(QStringLiteral("broken"));
  // A fixed stack makes the report text predictable. It has to be set before make_exception_ptr,
  // which copies the exception; a later change to e would not reach the dialog.
  e.SetStackTrace({QStringLiteral("f1")});
  EXPECT_FALSE(OrvelSystemReport::OpenExceptionWindow(std::make_exception_ptr(e)));

  // The report has two blocks, the application information and the exception, with an empty line
  // between them made by the two CRs. The headings are compared letter by letter, their spelling
  // included.
  EXPECT_EQ(report, QStringLiteral("AppInfo:") + CR + OrvelSystemReport::GetAppInfo() + CR + CR +
                        QStringLiteral("ExcptionReport:\rIOException\rbroken\rStackTrace:\rf1"));
  const LoopbackServer::Request request = Posted();
  EXPECT_TRUE(request.body.startsWith("app=orvel&type=report&"));
  // The reply was left empty, so a CR follows its label at once. The report starts right after
  // "*Report:" without a CR, unlike the comment, which starts on a line of its own.
  EXPECT_EQ(DecodedMsg(request.body), QStringLiteral("*Comment:\rabc\r*Reply:\r*Report:") + report);
}

TEST_F(ReportDialogsTest, TheCommentDialogPostsTheCommentWithTheApplicationInformation) {
  // An empty comment is posted as well; its message then ends with "*Comment:" and two CRs.
  for (const QString& comment : {QStringLiteral("abc"), QString()}) {
    SCOPED_TRACE(comment.toStdString());
    dialogs->alerts.clear();
    // The server keeps the requests of the earlier pass, so the count is taken relative to this
    // one: the second pass starts at 1 and must end at 2.
    const size_t before = server.Requests().size();
    WhenModal<WinCommentReport>([&](WinCommentReport* dialog) {
      EXPECT_EQ(dialog->size(), QSize(532, 335));
      dialog->EFComment()->setPlainText(comment);
      // Focus leaves the comment field before Return is sent to the dialog, where the key has to
      // act as the send button.
      dialog->PushButton1()->setFocus();
      QTest::keyClick(dialog, Qt::Key_Return);
    });
    OrvelSystemReport::OpenCommentWindow();
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !dialogs->alerts.empty(); }, 10000));
    ASSERT_EQ(server.Requests().size(), before + 1);
    EXPECT_EQ(DecodedMsg(server.Requests().back().body),
              QStringLiteral("*Report:") + CR + OrvelSystemReport::GetAppInfo() + QStringLiteral("*Comment:") + CR +
                  comment + CR);
  }

  dialogs->alerts.clear();
  WhenModal<WinCommentReport>([](WinCommentReport* dialog) { dialog->PushButton2()->click(); });
  OrvelSystemReport::OpenCommentWindow();
  // There is no event to wait for when nothing should happen, so events run for a while to let an
  // unwanted post or box appear. The 2 requests below are those of the two passes of the loop.
  TestSupport::PumpFor(100);
  EXPECT_EQ(server.Requests().size(), 2u) << "Cancel posts nothing";
  EXPECT_TRUE(dialogs->alerts.empty());
}

// The report shows, folded, exactly what is sent, and neither carries the home folder.
TEST_F(ReportDialogsTest, TheDetailIsTheSentReportAndTheHomeFolderIsWrittenAsATilde) {
  // Only HOME changes; the preferences stay in the folder set through XDG_CONFIG_HOME. The home
  // has to be replaced before the exception and comment texts are built from it.
  TestSupport::ScopedTempDir home("HOME");
  const QString h = QString::fromStdString(home.Path().string());
  QString detail;
  WhenModal<WinAppErrReport>([&](WinAppErrReport* dialog) {
    detail = OrvelSystemReport::CrText(dialog->EFReport());
    // The home folder is hidden in what the user types too, not just in the report: the comment
    // arrives as "in ~/x".
    dialog->EFComment()->setPlainText(QStringLiteral("in ") + h + QStringLiteral("/x"));
    dialog->PushButton1()->click();
  });
  IOException e(QStringLiteral("cannot open ") + h + QStringLiteral("/Pictures/a.jpg"));
  e.SetStackTrace({h + QStringLiteral("/src/orvel/main.cpp:12")});
  EXPECT_FALSE(OrvelSystemReport::OpenExceptionWindow(std::make_exception_ptr(e)));

  EXPECT_TRUE(detail.endsWith(QStringLiteral("IOException\rcannot open ~/Pictures/a.jpg\rStackTrace:\r~/src/orvel/main.cpp:12")))
      << detail.toStdString();
  const LoopbackServer::Request request = Posted();
  const QString sent = DecodedMsg(request.body);
  EXPECT_EQ(sent, QStringLiteral("*Comment:\rin ~/x\r*Reply:\r*Report:") + detail);
  // Looks through the whole message, so a home folder in the application information would be
  // found as well.
  EXPECT_FALSE(sent.contains(h));
}

// text percent-encoded as a URL's query would carry it ("/" too).
QString Escaped(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// Every byte of text's UTF-8 as an escape, letters and "/" included.
QString EveryByteEscaped(const QString& text) {
  QString out;
  // In "%%1" the first percent sign stays and "%1" is replaced by two hex digits, so "/" (0x2f)
  // gives "%2f". The cast to uchar matters for bytes above 0x7f: widened from a signed char, 0xe3
  // would turn into ffffffe3.
  for (const char byte : text.toUtf8()) out += QStringLiteral("%%1").arg(uint(uchar(byte)), 2, 16, QLatin1Char('0'));
  return out;
}

TEST(HomeHiddenTest, OnlyTheWholeHomeFolderBecomesATilde) {
  TestSupport::ScopedTempDir home("HOME");
  const QString h = QString::fromStdString(home.Path().string());
  // What follows the home decides whether it is a whole path. With the home "/tmp/h", "/tmp/h/a"
  // gives "~/a" and "/tmp/h2/a" stays as it is. A period counts only together with what comes
  // after it: "/tmp/h. Then" becomes "~. Then", but "/tmp/h.old/a" names another folder and stays.
  const struct {
    QString text;
    QString hidden;
  } cases[] = {
      {h, QStringLiteral("~")},
      {h + QStringLiteral("/a/b.cpp:12"), QStringLiteral("~/a/b.cpp:12")},
      {QStringLiteral("\"") + h + QStringLiteral("\" and (") + h + QStringLiteral(")"), QStringLiteral("\"~\" and (~)")},
      {QStringLiteral("file://") + h + QStringLiteral("/p\r") + h + QStringLiteral(" x"), QStringLiteral("file://~/p\r~ x")},
      {h + QStringLiteral("2/a"), h + QStringLiteral("2/a")},                                  // a sibling folder
      {h + QStringLiteral("else"), h + QStringLiteral("else")},
      // Whatever comes before it: a word, a backslash, another folder.
      {QStringLiteral("/data") + h + QStringLiteral("/a"), QStringLiteral("/data~/a")},
      {QStringLiteral("name.jpg\\") + h, QStringLiteral("name.jpg~")},
      {QStringLiteral("x\\") + h + QStringLiteral("/Pictures/a.jpg"), QStringLiteral("x~/Pictures/a.jpg")},
      {QStringLiteral("x\\") + h + QStringLiteral("else"), QStringLiteral("x\\") + h + QStringLiteral("else")},
      {QStringLiteral("no path"), QStringLiteral("no path")},
      // Ended by a character that cannot continue a folder name.
      {QStringLiteral("「") + h + QStringLiteral("」に書き込めません"), QStringLiteral("「~」に書き込めません")},
      {QStringLiteral("in ") + h + QStringLiteral(". Then"), QStringLiteral("in ~. Then")},
      {QStringLiteral("in ") + h + QStringLiteral("..."), QStringLiteral("in ~...")},
      {QStringLiteral("at ") + h + QStringLiteral("!?"), QStringLiteral("at ~!?")},
      {QStringLiteral("{") + h + QStringLiteral("}|") + h + QStringLiteral("\t"), QStringLiteral("{~}|~\t")},
      {QStringLiteral("保存先") + h + QStringLiteral("/a"), QStringLiteral("保存先~/a")},
      // A character that may continue it: another folder.
      {h + QStringLiteral(".old/a"), h + QStringLiteral(".old/a")},
      {h + QStringLiteral("-2 x"), h + QStringLiteral("-2 x")},
      {h + QStringLiteral("_b"), h + QStringLiteral("_b")},
      // A letter of another script ends it: Japanese runs on without a space.
      {h + QStringLiteral("の写真"), QStringLiteral("~の写真")},
      {QStringLiteral("「") + h + QStringLiteral("写真」"), QStringLiteral("「~写真」")},
      // After an address's host.
      {QStringLiteral("file://localhost") + h + QStringLiteral("/a.jpg"), QStringLiteral("file://localhost~/a.jpg")},
      {QStringLiteral("<file://pc-1") + h + QStringLiteral(">"), QStringLiteral("<file://pc-1~>")},
      {QStringLiteral("http://localhost:80") + h + QStringLiteral("/a"), QStringLiteral("http://localhost:80~/a")},
      // Its slashes escaped, as JSON may write them.
      {QStringLiteral("{\"path\":\"") + QString(h).replace(QStringLiteral("/"), QStringLiteral("\\/")) +
           QStringLiteral("\\/a.jpg\"}"),
       QStringLiteral("{\"path\":\"~\\/a.jpg\"}")},
      {QString(h + QStringLiteral("2")).replace(QStringLiteral("/"), QStringLiteral("\\/")),
       QString(h + QStringLiteral("2")).replace(QStringLiteral("/"), QStringLiteral("\\/"))},
      // Percent escapes: the word holding the home is sent decoded.
      {QStringLiteral("file://") + EveryByteEscaped(h) + QStringLiteral("/a%20b.jpg x%20y"),
       QStringLiteral("file://~/a b.jpg x%20y")},
      {Escaped(h + QStringLiteral("/a")), QStringLiteral("~/a")},
      {Escaped(EveryByteEscaped(h)), QStringLiteral("~")},
      {QStringLiteral("100%25 ") + Escaped(h + QStringLiteral("2")), QStringLiteral("100%25 ") + Escaped(h + QStringLiteral("2"))},
      // A "%" that begins no escape, right before the escaped home.
      {QStringLiteral("x%") + Escaped(h + QStringLiteral("/a")), QStringLiteral("x%~/a")},
      {QStringLiteral("%25") + Escaped(h + QStringLiteral("/a")), QStringLiteral("%~/a")},
      {Escaped(h) + QStringLiteral("%"), QStringLiteral("~%")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(OrvelSystemReport::HomeHidden(c.text), c.hidden);
  }
  // Every character of ASCII and a few beyond it right before the home; a backslash belongs to
  // the home's first slash, as an escape.
  QStringList before;
  // Starts at 1 to leave out the null character. The range takes in "/", "%" and the backslash,
  // which also have a meaning in paths and escapes.
  for (char16_t c = 1; c < 128; ++c) before << QString(QChar(c));
  before << QStringLiteral("é") << QStringLiteral("の") << QStringLiteral("\\\\");
  for (const QString& b : before) {
    SCOPED_TRACE((b + h).toStdString());
    // Backslashes right before the home disappear into the "~", one or two of them alike: with the
    // home "/tmp/h", "\/tmp/h/a" gives "~/a".
    const QString kept = b.startsWith(QLatin1Char('\\')) ? QString() : b;
    EXPECT_EQ(OrvelSystemReport::HomeHidden(b + h + QStringLiteral("/a")), kept + QStringLiteral("~/a"));
    // With "x" after it the home is only the start of another name, so the text comes back whole,
    // the backslashes before it included.
    EXPECT_EQ(OrvelSystemReport::HomeHidden(b + h + QStringLiteral("x/a")), b + h + QStringLiteral("x/a"));
  }
  // A home outside ASCII, as a file address writes it.
  const QString japanese = h + QStringLiteral("/アリス");
  std::filesystem::create_directory(home.Path() / "アリス");
  qputenv("HOME", QFile::encodeName(japanese));
  // toEncoded writes the three Japanese letters as nine percent escapes, three UTF-8 bytes each,
  // so the home is found only once the word has been decoded. HOME is read at the time of the
  // call, which is why setting the variable is enough here.
  EXPECT_EQ(OrvelSystemReport::HomeHidden(QString::fromUtf8(QUrl::fromLocalFile(japanese + QStringLiteral("/a.jpg")).toEncoded())),
            QStringLiteral("file://~/a.jpg"));
  qputenv("HOME", QFile::encodeName(h));

  // Home reached through a link: its real path is the home too.
  const std::filesystem::path real = home.Path() / "real";
  std::filesystem::create_directory(real);
  std::filesystem::create_directory_symlink(real, home.Path() / "link");
  qputenv("HOME", QFile::encodeName(h + QStringLiteral("/link")));
  // The text names the folder once by its real path and once through the link that HOME points to;
  // both become "~".
  EXPECT_EQ(OrvelSystemReport::HomeHidden(QString::fromStdString(real.string()) + QStringLiteral("/f ") + h +
                                          QStringLiteral("/link/g")),
            QStringLiteral("~/f ~/g"));
}

// Homes written one right after another, in every form and order, all become "~": a home is a
// whole path once the one before it is hidden, and a word holding homes escaped to different
// depths is decoded as deep as its deepest one.
TEST(HomeHiddenTest, HomesWrittenTogetherAreHiddenInEveryFormAndOrder) {
  TestSupport::ScopedTempDir home("HOME");
  const QString h = QString::fromStdString(home.Path().string());
  // Works on a copy of h, because replace changes the string it is called on. "\/" is a slash as
  // JSON may write it, and "\\\/" is that text written into JSON once more.
  const auto slashes = [&h](const char* slash) { return QString(h).replace(QLatin1Char('/'), QString::fromLatin1(slash)); };
  const struct {
    const char* name;
    QString text;
  } forms[] = {
      {"plain", h},
      {"JSON", slashes("\\/")},
      {"JSON in JSON", slashes("\\\\\\/")},
      {"escaped", Escaped(h)},
      {"escaped twice", Escaped(Escaped(h))},
      {"every byte escaped", EveryByteEscaped(h)},
  };
  // Six forms before six forms, with and without a letter between them: 72 texts.
  for (const auto& first : forms)
    for (const auto& second : forms)
      for (const QString between : {QString(), QStringLiteral("の")}) {
        SCOPED_TRACE(std::string(first.name) + " + " + between.toStdString() + " + " + second.name);
        // With nothing between them, the second home must count as the end of the first:
        // "/tmp/h/tmp/h" gives "~~" and not "~/tmp/h".
        EXPECT_EQ(OrvelSystemReport::HomeHidden(first.text + between + second.text), QStringLiteral("~") + between + QStringLiteral("~"));
      }
  // A JSON home, homes followed by "の", then one escaped twice.
  EXPECT_EQ(OrvelSystemReport::HomeHidden(forms[1].text + h + QStringLiteral("の") + h + QStringLiteral("の") + forms[4].text),
            QStringLiteral("~~の~の~"));
  // The escaped homes of a word sent decoded, and what follows them as deep as the deepest.
  EXPECT_EQ(OrvelSystemReport::HomeHidden(forms[3].text + Escaped(QStringLiteral("/a b")) + QStringLiteral(" ") + forms[4].text +
                                          QStringLiteral("%2Fc")),
            QStringLiteral("~/a b ~/c"));
}

// With no report address the three commands stay, say that this build sends no reports, ask
// nothing of the user and send nothing; the automatic update check neither asks nor sends, and
// the preferences show it off.
TEST_F(ReportDialogsTest, WithoutAnAddressEachCommandSaysNothingIsSent) {
  const ServiceScope scope = OrvelSystemReport::Install();
  // Two ways to have no address: none set, and plain http to a host that is not the loopback,
  // which ServiceEndpoints refuses.
  for (const QString& none : {QString(), QStringLiteral("http://example.com")}) {
    SCOPED_TRACE(none.toStdString());
    AppPref::AppPref_SetPref(ServiceEndpoints::BaseUrlKey(), none);
    dialogs->alerts.clear();
    // An earlier post may have left a socket behind, so the test compares with the one found here
    // and doesn't expect null.
    const std::shared_ptr<AppReportSocket> lastSocket = OrvelSystemReport::Socket();
    EXPECT_TRUE(ReportsService::Get()->CommentAvailable());
    EXPECT_TRUE(ReportsService::Get()->VersionCheckAvailable());
    // No comment to write when it cannot be sent: told at once.
    bool commentShown = false;
    // A timer of its own in place of WhenModal, because no dialog is expected: that one would go
    // on polling and close a comment dialog opened later. Should a dialog open after all, clicking
    // its button lets Run return so that the test fails and doesn't hang.
    QTimer comment;
    comment.setInterval(10);
    QObject::connect(&comment, &QTimer::timeout, [&commentShown] {
      if (auto* dialog = dynamic_cast<WinCommentReport*>(QApplication::activeModalWidget())) {
        commentShown = true;
        dialog->PushButton2()->click();
      }
    });
    comment.start();
    EXPECT_TRUE(AppMenuHandlers::Run(QStringLiteral("HelpSendComment")));
    comment.stop();
    EXPECT_FALSE(commentShown);
    EXPECT_TRUE(AppMenuHandlers::Run(QStringLiteral("AppleVerCheck")));
    ASSERT_TRUE(PrefsHooks::HasVersionCheck());
    PrefsHooks::GetVersionCheck().CheckNow(true, true);
    // The error dialog still opens, with its box ticked by the default from SetUp, so PushButton1
    // tries to send and ends in the notice.
    WhenModal<WinAppErrReport>([](WinAppErrReport* dialog) { dialog->PushButton1()->click(); });
    EXPECT_FALSE(OrvelSystemReport::OpenExceptionWindow(std::make_exception_ptr(IOException(QStringLiteral("x")))));
    // One notice each from the comment command, the version command, CheckNow in the preferences
    // and the error dialog.
    ASSERT_EQ(dialogs->alerts.size(), 4u);
    for (const AlertRequest& alert : dialogs->alerts) {
      EXPECT_EQ(alert.message, QStringLiteral("このビルドのオルベルはレポートを送信しません"));
      EXPECT_EQ(alert.explanation, QStringLiteral("レポートを受け取る送信先が用意されていないため、何も送信しませんでした。"));
      EXPECT_TRUE(alert.cancelCaption.isEmpty()) << "nothing to choose";
    }
    EXPECT_FALSE(PrefsHooks::GetVersionCheck().CanSend());

    EXPECT_EQ(OrvelSystemReport::Socket(), lastSocket) << "no post was made";

    dialogs->alerts.clear();
    // Without a check being due, the silence of CheckIfNeed would prove nothing.
    ASSERT_TRUE(VerCheckMng::IsDue(VerCheckMng::NowSeconds()));
    VerCheckMng::CheckIfNeed();
    EXPECT_TRUE(dialogs->alerts.empty()) << "the automatic check asks nothing";
    EXPECT_TRUE(server.Requests().empty());
  }
}

TEST_F(ReportDialogsTest, AnExceptionDuringTheDialogIsOnlyLogged) {
  const ServiceScope scope = OrvelSystemReport::Install();
  TestSupport::SyslogCapture syslog;
  int dialogsShown = 0;
  OrvelSystemReport::SetShouldSendErrAsDefault(false);
  WhenModal<WinAppErrReport>([&](WinAppErrReport* dialog) {
    ++dialogsShown;
    // Drops what the first exception has logged, so that the levels below belong to the second one
    // alone.
    syslog.Clear();
    // Thrown while the first dialog is still open. It must come back as a single log entry,
    // without a second dialog on top.
    ErrMng::Guarded([] { throw IOException(QStringLiteral("second")); });
    QList<int> levels;
    for (const auto& [level, text] : syslog.Entries()) levels << level;
    EXPECT_EQ(levels, QList<int>({1003}));
    dialog->PushButton1()->click();
  });
  ErrMng::Guarded([] { throw IOException(QStringLiteral("first")); });
  TestSupport::PumpFor(50);
  EXPECT_EQ(dialogsShown, 1);
}

TEST_F(ReportDialogsTest, QuitAfterSendingWaitsForThePost) {
  const ServiceScope scope = OrvelSystemReport::Install();
  // No exit code used here is -1, so this value means that the exit was never reached.
  int exitCode = -1;
  size_t requestsAtExit = 0;
  // The installed quit goes through the same wait; the exit itself is recorded.
  ErrMng::SetQuitHook([&](int code) {
    // The callback runs when the post has ended or 5000 ms have passed, so the count taken inside
    // it tells whether the report had arrived by the time of the exit. The hook is set after
    // Install, so that it replaces the installed one.
    OrvelSystemReport::QuitAfterPost(code, 5000, [&](int c) {
      exitCode = c;
      requestsAtExit = server.Requests().size();
    });
  });
  // The late answer keeps the post running when the quit is asked for, so there is something to
  // wait for.
  server.delayMs = 50;
  WhenModal<WinAppErrReport>([](WinAppErrReport* dialog) { dialog->PushButton2()->click(); });
  ErrMng::Guarded([] { throw IOException(QStringLiteral("fatal")); });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(requestsAtExit, 1u);
}

// Writes pictures of the two dialogs into $ORVEL_SCREENSHOT_DIR. Run by hand, under Xvfb with
// QT_QPA_PLATFORM=xcb and ORVEL_SCREENSHOT_DIR=docs/screens:
//   orvel_tests_reports --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_Screens*'
TEST(ReportScreensX11, DISABLED_Screens) {
  const QString folder = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  ASSERT_FALSE(folder.isEmpty()) << "set ORVEL_SCREENSHOT_DIR";
  QDir().mkpath(folder);
  WinAppErrReport error;
  error.SetReport(QStringLiteral("AppInfo:\r") + OrvelSystemReport::GetAppInfo() +
                  QStringLiteral("\r\rExcptionReport:\rIOException\rbroken\rStackTrace:\r"));
  error.show();
  error.SetDetailVisible(true);
  // Gives the window system time to map and paint the window before its picture is taken.
  TestSupport::PumpFor(300);
  EXPECT_TRUE(error.grab().save(folder + QStringLiteral("/error-report.png")));
  WinCommentReport comment;
  comment.show();
  TestSupport::PumpFor(300);
  EXPECT_TRUE(comment.grab().save(folder + QStringLiteral("/comment-dialog.png")));
}

}  // namespace report_dialogs_test
