/*
 * Runs a version check from request to outcome. Start creates the checker and calls Send, whose
 * socket later hands the answer to SetResponse; that parses the page, records the result and calls
 * Complete. The UI variant overrides Complete to open the update window or a message box. The
 * version, address and message stay empty unless a valid reply was accepted, so they mean
 * something only once GetStatus gives kAnswered.
 */
#include "reports/AppVerChecker.h"

#include "core/ModMessage.h"
#include "core/Numbers.h"
#include "core/OrvelVersion.h"
#include "messages/MC.h"
#include "reports/AppVerCheckerSockert.h"
#include "reports/ServiceEndpoints.h"
#include "reports/VerCheckMng.h"
#include "reports/WinVerCheckResp.h"

#include <QStringList>

namespace {

const QChar kCR(13);
// The failure box shows at most this much of a page.
constexpr qsizetype kMaxShownContent = 500;

QString TrimEnd(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text[end - 1].isSpace()) --end;
  return text.left(end);
}

QString TrimStart(const QString& text) {
  qsizetype start = 0;
  while (start < text.size() && text[start].isSpace()) ++start;
  return text.mid(start);
}

// The leading decimal number of a version text; 0 when it has none.
double Number(const QString& text) { return Numbers::Val(text); }

}  // namespace

// Reads the reply line by line in two states, outside and inside the message. Unknown lines
// outside it are skipped, and a repeated key overwrites the earlier value.
VerCheckReply ParseVerCheckReply(const QString& text) {
  QString ver;
  QString url;
  QStringList message;
  bool inMessage = false;
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    // Splitting at LF leaves the CR of a CRLF ending on the line; trimming removes it, so "!end"
    // still matches.
    const QString line = TrimEnd(raw);
    if (inMessage) {
      // Inside the message only "!end" has a meaning; a line such as "!ver=0520" is kept as text.
      if (line.compare(QLatin1String("!end"), Qt::CaseInsensitive) == 0)
        inMessage = false;
      else
        message << line;
      continue;
    }
    const QStringList pieces = line.split(QLatin1Char('='));
    const QString key = TrimEnd(pieces.first());
    const bool isVer = key.compare(QLatin1String("!ver"), Qt::CaseInsensitive) == 0;
    const bool isUrl = key.compare(QLatin1String("!url"), Qt::CaseInsensitive) == 0;
    if (isVer || isUrl) {
      // A key without a value spoils the whole reply.
      if (pieces.size() < 2) return {};
      (isVer ? ver : url) = TrimStart(pieces[1]);
    } else if (key.compare(QLatin1String("!msg:"), Qt::CaseInsensitive) == 0) {
      inMessage = true;
    }
  }
  // The message may be missing, but one that was opened must be closed: a page cut off before
  // "!end" is rejected whole.
  if (ver.isEmpty() || url.isEmpty() || inMessage) return {};
  return {true, ver, url, message.join(kCR)};
}

AppVerChecker::AppVerChecker(bool showCheckingUI) : showCheckingUI_(showCheckingUI) {}

AppVerChecker::~AppVerChecker() = default;

std::shared_ptr<AppVerChecker> AppVerChecker::Start(bool showCheckingUI) {
  std::shared_ptr<AppVerChecker> checker(new AppVerChecker(showCheckingUI));
  // Send calls shared_from_this, which needs a shared_ptr to own the object already, so it cannot
  // move into the constructor.
  checker->Send();
  return checker;
}

void AppVerChecker::Send() {
  checkSocket_ = std::make_unique<AppVerCheckerSockert>(
      shared_from_this(), ServiceEndpoints::Url(QStringLiteral("/cgi/ver_orvel/vercheck.cgi")), RequestDigits(),
      showCheckingUI_);
}

int AppVerChecker::GetStatus() const {
  if (!isComplete_) return kWaiting;
  return respIsErr_ ? kFailed : kAnswered;
}

// Versions compare as whole numbers, so a leading zero does not matter: "0520" is 520 and beats a
// running "0512", but with ignoreVer "0520" the answer is false, as 520 is not above 520. Without
// an accepted reply the version is empty, counts as 0 and is no update.
bool AppVerChecker::HasUpdate(const QString& ignoreVer) const {
  const double latest = Number(respVer_);
  if (latest <= Number(GetAppVer())) return false;
  return ignoreVer.isEmpty() || latest > Number(ignoreVer);
}

QString AppVerChecker::FormatVersion(const QString& digits) {
  const QChar dot(QLatin1Char('.'));
  if (digits.size() == 4) {
    // Four digits hold a two-digit major: "1203" gives "12.0.3", while a leading zero is dropped.
    const QString major = digits[0] == QLatin1Char('0') ? QString(digits[1]) : digits.left(2);
    return major + dot + digits[2] + dot + digits[3];
  }
  if (digits.size() == 3) return QString(digits[0]) + dot + digits[1] + dot + digits[2];
  return digits;
}

QString AppVerChecker::GetLastVer(bool formatted) const { return formatted ? FormatVersion(respVer_) : respVer_; }

QString AppVerChecker::RequestDigits() {
  return QString::number(OrvelVersion::Major) + QString::number(OrvelVersion::Minor) +
         QString::number(OrvelVersion::Patch);
}

QString AppVerChecker::GetAppVer() {
  return (OrvelVersion::Major < 10 ? QStringLiteral("0") : QString()) + RequestDigits();
}

void AppVerChecker::SetResponse(bool isError, const QString& text, int httpStatus) {
  // Only the first answer counts; a later one changes nothing and does not call Complete again.
  if (isComplete_) return;
  respIsErr_ = isError;
  respContent_ = text;
  if (!isError) {
    const VerCheckReply reply = ParseVerCheckReply(text);
    // An error page is no answer from the version service, whatever it says.
    if (reply.valid && httpStatus < 400) {
      respVer_ = reply.ver;
      respUrl_ = reply.url;
      respMsg_ = reply.msg;
    } else {
      // respContent_ keeps the rejected page, which the failure box then shows in place of an
      // error number.
      respIsErr_ = true;
    }
  }
  // Must be set before Complete, which asks GetStatus and would otherwise get kWaiting.
  isComplete_ = true;
  Complete();
  // Tests the parameter, not respIsErr_, so a page rejected above still counts as a check made.
  if (!isError) VerCheckMng::SetCheckedDate();
}

std::shared_ptr<AppVerChecker> AppVerCheckerUI::Start(bool showCheckingUI) {
  std::shared_ptr<AppVerCheckerUI> checker(new AppVerCheckerUI(showCheckingUI));
  checker->Send();
  return checker;
}

QString AppVerCheckerUI::NoUpdateText() { return QStringLiteral("利用可能なアップデートはありません。"); }

QString AppVerCheckerUI::FailureText(const QString& content) {
  const QString shown = content.size() > kMaxShownContent ? content.left(kMaxShownContent) + QChar(0x2026) : content;
  return QStringLiteral("最新バージョンの情報を取得できませんでした。") + kCR + kCR +
         QStringLiteral("通信中にエラーが発生しました。インターネットに接続していないか、セキュリティソフト等によってhttp"
                        "通信がブロックされている可能性があります。(エラーコード=") +
         shown + QStringLiteral(")");
}

// A newer version opens its window even for a check without the checking UI; the other outcomes
// stay silent there.
void AppVerCheckerUI::Complete() {
  if (GetStatus() == kAnswered && HasUpdate(VerCheckMng::IgnoreVer())) {
    WinVerCheckResp::Open(shared_from_this(), ShowCheckingUI());
    return;
  }
  if (!ShowCheckingUI()) return;
  // An answered check also gets here when its version is newer than the running one but not above
  // the ignored one.
  const QString text = RespIsErr() ? FailureText(RespContent()) : NoUpdateText();
  ModMessage::Msg_ShowMessage(text, QString(), MC::OK(), QString(), ModMessage::kInformationIcon);
}
