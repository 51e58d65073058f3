#include "reports/OrvelSystemReport.h"

#include "app/App.h"
#include "app/OrvelApp.h"
#include "app/WinAboutOrvel.h"
#include "core/AppPref.h"
#include "core/Dictionary.h"
#include "core/DictionaryServices.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/MainThread.h"
#include "osbridge/MacSysInfoMng.h"
#include "reports/AppReportSocket.h"
#include "reports/ServiceEndpoints.h"
#include "reports/VerCheckMng.h"
#include "reports/WinAppErrReport.h"
#include "reports/WinCommentReport.h"
#include "reports/WinMemChecker.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QPlainTextEdit>

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

namespace OrvelSystemReport {
namespace {

const QString kDictKey = QStringLiteral("OrvelSystemReport");
const QString kSendKey = QStringLiteral("ShouldSendErrAsDefault");
const QChar kCR(13);
// A chain of causes longer than this is cut (it may loop through several exceptions).
constexpr int kMaxCauseDepth = 32;

bool& SendDefault() {
  static bool value = false;
  return value;
}

std::shared_ptr<AppReportSocket>& Soc() {
  static std::shared_ptr<AppReportSocket> socket;
  return socket;
}

bool& ExceptionWindowOpen() {
  static bool open = false;
  return open;
}

bool Post(const QString& type, const QString& title, const QString& msg, const QString& onSuccess,
          const QString& onError) {
  const QUrl address = ServiceEndpoints::Url(QStringLiteral("/cgi/report.cgi"));
  if (address.isEmpty()) {
    ServiceEndpoints::TellNoBase();
    return false;
  }
  auto socket = std::make_shared<AppReportSocket>(address, QStringLiteral("orvel"), type, title, HomeHidden(msg));
  Soc() = socket;
  socket->SetMessages(onSuccess, onError);
  socket->SendReport();
  return socket->IsSent();
}

// Type, message and stack of one exception (no cause).
QString Lines(const std::exception* e) {
  const QString type = e ? Exceptions::FullTypeName(*e) : QStringLiteral("RuntimeException");
  const QString message = e ? Exceptions::Message(*e) : QString();
  const QStringList stack = e ? Exceptions::StackTrace(*e) : QStringList();
  return type + kCR + message + kCR + QStringLiteral("StackTrace:") + kCR + stack.join(kCR);
}

// The report of e and its causes; seen holds the exceptions already in the text.
QString Report(const std::exception* e, std::set<const void*>& seen, int depth) {
  seen.insert(e);
  QString text = Lines(e);
  const auto* own = dynamic_cast<const ErrMng::OrvelException*>(e);
  if (!own || !own->Cause() || depth >= kMaxCauseDepth) return text;
  try {
    std::rethrow_exception(own->Cause());
  } catch (const std::exception& cause) {
    if (seen.count(&cause)) return text;
    return text + kCR + QStringLiteral("is caused ...") + kCR + Report(&cause, seen, depth + 1);
  } catch (...) {
    // Not a std::exception: its generic lines are all there is to tell.
    return text + kCR + QStringLiteral("is caused ...") + kCR + Lines(nullptr);
  }
}

// The text with each escape "%XX" of two hex digits undone; a "%" not followed by two hex
// digits stays as it is ("100%", "x%%2F"), where QByteArray::fromPercentEncoding would take the
// next two characters whatever they are and garble what follows.
QString EscapesUndone(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  QByteArray out;
  out.reserve(bytes.size());
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '%' && i + 2 < bytes.size() && isxdigit(uchar(bytes[i + 1])) && isxdigit(uchar(bytes[i + 2]))) {
      out += char(QByteArray(bytes.constData() + i + 1, 2).toInt(nullptr, 16));
      i += 2;
    } else {
      out += bytes[i];
    }
  }
  return QString::fromUtf8(out);
}

}  // namespace

QString HomeHidden(const QString& text) {
  const QString home = QDir::homePath();
  QStringList homes{home, QDir(home).canonicalPath()};
  // The longer first, so that a home inside the other is not cut in two.
  std::sort(homes.begin(), homes.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  std::vector<QRegularExpression> wholes;
  for (QString folder : homes) {
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    if (folder.size() <= 1) continue;  // no home, or the root: nothing of the user's to hide
    // Wherever it starts, whatever comes before it (a word, a backslash, another folder: the
    // user's name is in it all the same), and followed by nothing that continues a folder name:
    // a letter, digit or "_" of ASCII, or dots or hyphens before one ("/home/alice." ends a
    // sentence, "/home/alice.old" is another folder). A letter of another script ends it, as
    // Japanese text runs on without a space ("/home/aliceの写真"). A slash may be escaped, once
    // or more ("\/home\/alice" in JSON, "\\\/home" in JSON inside JSON); its escapes belong to
    // it, so a home starts at its first backslash. After an address's host the host stays
    // ("file://localhost/home/alice").
    QString path = QRegularExpression::escape(folder);
    path.replace(QStringLiteral("\\/"), QStringLiteral("\\\\*\\/"));
    wholes.emplace_back(QStringLiteral("(?:(?<=:)(//[^/\\\\\\s]*))?") + path +
                        QStringLiteral("(?![A-Za-z0-9_]|[.-]+[A-Za-z0-9_])"));
  }
  const auto hide = [&wholes](QString out) {
    for (const QRegularExpression& whole : wholes) out.replace(whole, QStringLiteral("\\1~"));
    return out;
  };
  QString out = hide(text);
  // A home written with percent escapes ("file:///home/al%69ce", "%2Fhome%2Falice") is found in
  // the decoded word; a word that holds the home is sent decoded as far as it took to show the
  // last home in it, with every home hidden.
  static const QRegularExpression escaped(QStringLiteral("[^\\s]*%[0-9A-Fa-f]{2}[^\\s]*"));
  QString result;
  qsizetype done = 0;
  for (const QRegularExpressionMatch& word : escaped.globalMatch(out)) {
    QString sent = word.captured();
    QString decoded = sent;
    // Escapes may be nested ("%252F"), and one word may hold homes escaped to different depths:
    // every round is decoded until none is left (each round shortens the word), the homes each
    // one shows hidden before the next.
    for (QString next = EscapesUndone(decoded); next != decoded; next = EscapesUndone(decoded)) {
      decoded = hide(next);
      if (decoded != next) sent = decoded;
    }
    result += out.mid(done, word.capturedStart() - done) + sent;
    done = word.capturedEnd();
  }
  return result + out.mid(done);
}

bool ShouldSendErrAsDefault() { return SendDefault(); }

void SetShouldSendErrAsDefault(bool value) { SendDefault() = value; }

void InitSystemReport() {
  const std::shared_ptr<Dictionary> d = AppPref::AppPref_GetDict(kDictKey);
  if (!d || !DictionaryServices::CheckSignedDict(d, kDictKey)) {
    SendDefault() = true;
    return;
  }
  if (d->HasKey(kSendKey)) SendDefault() = d->Value(kSendKey).ToBoolean();
}

void SaveSystemRepoert(bool save) {
  const std::shared_ptr<Dictionary> d = DictionaryServices::CreateSignedDict(kDictKey);
  d->SetValue(kSendKey, SendDefault());
  AppPref::AppPref_SetDict(kDictKey, d);
  if (save) AppPref::SaveAppPref();
}

QString AppInfoText(const QString& shortVersion, const QString& longVersion, const QString& osVersion) {
  return QStringLiteral("Version      : ") + shortVersion + kCR + QStringLiteral("LongVersion  : ") + longVersion +
         kCR + QStringLiteral("OSVersion    : ") + osVersion;
}

QString GetAppInfo() {
  const OrvelApp* app = App::Instance();
  return AppInfoText(app ? app->ShortVersion() : QString(), app ? app->LongVersion() : QString(),
                     MacSysInfoMng::MacSys_GetSysVersion());
}

QString GetExceptionReport(const std::exception& e) {
  std::set<const void*> seen;
  return Report(&e, seen, 0);
}

QString GetExceptionReport(const std::exception_ptr& e) {
  if (!e) return {};
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return GetExceptionReport(ex);
  } catch (...) {
    // Not a std::exception: its generic lines are all there is to tell.
    return Lines(nullptr);
  }
}

QString CrText(const QPlainTextEdit* area) { return area->toPlainText().replace(QLatin1Char('\n'), kCR); }

QString ErrReportSentText() {
  return QStringLiteral("エラー情報を作者宛に送信しました。") + kCR + kCR + QStringLiteral("ご協力ありがとうございます。") + kCR +
         QStringLiteral("送信された情報は入力頂いたコメントと「エラー詳細」の内容のみです。それ以外の情報を収集することはありません。  ");
}

QString ErrReportFailedText() {
  return QStringLiteral("エラー情報の送信に失敗しました。") + kCR + kCR +
         QStringLiteral("接続できません。ネットワークに接続できないか、レポート送信先のシステムが正常に動作していない可能性があります。") +
         kCR + QStringLiteral("作者に連絡を取る必要がある場合、恐れ入りますが直接、") + WinAboutOrvel::HomePageAddress() +
         QStringLiteral(" よりご連絡下さい。");
}

QString CommentSentText() {
  return QStringLiteral("ご協力ありがとうございます。") + kCR + kCR + QStringLiteral("頂いたコメントを作者宛に送信しました。");
}

QString CommentFailedText() {
  return QStringLiteral("コメント情報の送信に失敗しました。") + kCR + kCR +
         QStringLiteral("送信に失敗しました。ネットワークに接続できないか、レポート送信先のシステムが正常に動作していない可能性があります。") +
         kCR + QStringLiteral("恐れ入りますが直接、") + WinAboutOrvel::HomePageAddress() + QStringLiteral(" よりご連絡下さい。");
}

bool SendErrReport(const QString& msg) {
  return Post(QStringLiteral("report"), QStringLiteral("ExceptionReport from Orvel"), msg, ErrReportSentText(),
              ErrReportFailedText());
}

bool SendCommentReport(const QString& msg) {
  return Post(QStringLiteral("comment"), QStringLiteral("Message from Orvel"), msg, CommentSentText(),
              CommentFailedText());
}

std::shared_ptr<AppReportSocket> Socket() { return Soc(); }

bool OpenExceptionWindow(const std::exception_ptr& e) {
  // The exception is in the system log already; a dialog over the dialog would only confuse.
  if (ExceptionWindowOpen()) return false;
  ExceptionWindowOpen() = true;
  struct Reset {
    ~Reset() { ExceptionWindowOpen() = false; }
  } reset;
  WinAppErrReport window;
  // The detail shows exactly the report that is sent.
  window.SetReport(HomeHidden(QStringLiteral("AppInfo:") + kCR + GetAppInfo() + kCR + kCR +
                              QStringLiteral("ExcptionReport:") + kCR + GetExceptionReport(e)));
  window.exec();
  return window.GetShouldQuit();
}

void OpenCommentWindow() {
  WinCommentReport window;
  window.exec();
}

void QuitAfterPost(int exitCode, int waitMs, const std::function<void(int)>& exitFn) {
  if (const std::shared_ptr<AppReportSocket> socket = Soc(); socket && socket->IsRunning())
    socket->WaitUntilDone(waitMs);
  exitFn(exitCode);
}

void SystemReportService::ShowMemoryWindow() {
  WinMemChecker* window = WinMemChecker::Instance();
  window->show();
  window->raise();
  window->activateWindow();
}

bool SendDefaultService::SendErrAsDefault() const { return ShouldSendErrAsDefault(); }

void SendDefaultService::SetSendErrAsDefault(bool value) {
  SetShouldSendErrAsDefault(value);
  SaveSystemRepoert(false);
}

void SystemReportService::SendComment() {
  // Nothing to write a comment for when it cannot be sent.
  if (!ServiceEndpoints::HasBase())
    ServiceEndpoints::TellNoBase();
  else
    OpenCommentWindow();
}

void SystemReportService::CheckVersion() { VerCheckMng::CheckNow(true, true); }
void SystemReportService::InitVerCheckMng() { VerCheckMng::InitVerCheckMng(); }
void SystemReportService::SaveVerCheckMng() { VerCheckMng::SaveVerCheckMng(); }

ServiceScope Install() {
  // The installs join one scope, so that KeepForRun keeps them all: scopes held inside its
  // restore step would end, and bring the unavailable defaults back, as KeepForRun drops it.
  ServiceScope scope = ReportDefaultService::Install(std::make_shared<SendDefaultService>());
  scope.Join(ReportsService::Install(std::make_shared<SystemReportService>()));
  scope.Join(VerCheckMng::InstallPrefsAccess());
  ErrMng::SetExceptionReportHook(&OpenExceptionWindow);
  // The quit skips the settings save, as after any unhandled exception, but lets the report the
  // user chose to send reach the service.
  ErrMng::SetQuitHook([](int exitCode) {
    QuitAfterPost(exitCode, 5000, [](int code) { MainThread::Post([code] { QCoreApplication::exit(code); }); });
  });
  scope.Join(ServiceScope([] {
    ErrMng::SetQuitHook(nullptr);
    ErrMng::SetExceptionReportHook(nullptr);
  }));
  return scope;
}

void Register() { Install().KeepForRun(); }

}  // namespace OrvelSystemReport
