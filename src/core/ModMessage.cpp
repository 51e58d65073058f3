#include "core/ModMessage.h"

#include "core/DialogService.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/MainThread.h"
#include "messages/MC.h"

#include <QWidget>

#include <optional>

namespace ModMessage {
namespace {

// ErrMng::Error shows its question through these alerts, and these alerts report their own
// failures through ErrMng::Error. When an alert fails while an earlier alert failure is being
// reported, only the system log hears of it, so that a desktop that cannot show alerts gets at
// most two attempts per error instead of an endless loop. Main thread only.
bool g_reportingAlertFailure = false;

// The message of a caught exception.
QString FailureText(const std::exception_ptr& caught) {
  try {
    std::rethrow_exception(caught);
  } catch (const std::exception& e) {
    return Exceptions::Message(e);
  } catch (...) {
    // Not a std::exception: it carries no text to report.
    return {};
  }
}

void ReportAlertFailure(const QString& text) {
  if (g_reportingAlertFailure) {
    ErrMng::Syslog(1003, QStringLiteral("[err] msg=") + text);
    return;
  }
  g_reportingAlertFailure = true;
  struct Reset {
    ~Reset() { g_reportingAlertFailure = false; }
  } reset;
  ErrMng::Error(text);
}

// Shows the alert; on failure reports it as failurePrefix + its message and returns nullopt.
std::optional<AlertButton> Show(const QString& message, const QString& explanation, const QString& actionCaption,
                                const QString& cancelCaption, const QString& alternateCaption, int64_t iconIndex,
                                const QString& failurePrefix, const QStringList& items = {},
                                bool destructive = false, bool deliberate = false, QWidget* about = nullptr) {
  std::optional<AlertButton> pressed;
  MainThread::RunAndWait([&] {
    QString failure;
    try {
      AlertRequest request;
      request.title = MC::Orvel();
      request.message = message;
      request.explanation = explanation;
      request.actionCaption = actionCaption;
      request.cancelCaption = cancelCaption;
      request.alternateCaption = alternateCaption;
      request.iconIndex = iconIndex;
      request.items = items;
      request.destructive = destructive;
      request.deliberate = deliberate;
      request.about = about;
      pressed = DialogService::Current()->ShowAlert(request);
      return;
    } catch (...) {
      failure = FailureText(std::current_exception());
    }
    ReportAlertFailure(failurePrefix + failure);
  });
  return pressed;
}

}  // namespace

bool Msg_ShowMessage(const QString& message, const QString& explanation, const QString& actionCaption,
                     const QString& cancelCaption, int64_t iconIndex, bool deliberate, QWidget* about) {
  return Show(message, explanation, actionCaption, cancelCaption, {}, iconIndex, QStringLiteral("ShowMsg:"), {}, false,
              deliberate, about) == AlertButton::Action;
}

void Msg_ShowList(const QString& message, const QString& explanation, const QStringList& items, int64_t iconIndex,
                  bool deliberate, QWidget* about) {
  Show(message, explanation, MC::OK(), {}, {}, iconIndex, QStringLiteral("ShowMsg:"), items, false, deliberate, about);
}

bool Msg_AskWithList(const QString& message, const QString& explanation, const QStringList& items,
                     const QString& actionCaption, const QString& cancelCaption, int64_t iconIndex) {
  return Show(message, explanation, actionCaption, cancelCaption, {}, iconIndex, QStringLiteral("ShowMsg:"), items) ==
         AlertButton::Action;
}

bool Msg_ConfirmDestructive(const QString& message, const QString& explanation, const QString& actionCaption,
                            const QString& cancelCaption, int64_t iconIndex, QWidget* about) {
  return Show(message, explanation, actionCaption, cancelCaption, {}, iconIndex, QStringLiteral("ShowMsg:"), {}, true,
              false, about) == AlertButton::Action;
}

QString Msg_ShowMessage_3(const QString& message, const QString& explanation, const QString& actionCaption,
                          const QString& cancelCaption, const QString& alternateCaption, int64_t iconIndex) {
  const std::optional<AlertButton> pressed = Show(message, explanation, actionCaption, cancelCaption,
                                                  alternateCaption, iconIndex, QStringLiteral("ShowMsg_3:"));
  if (!pressed) return {};
  switch (*pressed) {
    case AlertButton::Action: return actionCaption;
    case AlertButton::Cancel: return cancelCaption;
    case AlertButton::Alternate: return alternateCaption;
  }
  return {};
}

QString Msg_GetUserInputValue(const QString& defaultText, const QString& prompt, const QString& unitLabel,
                              QWidget* parentWindow) {
  QString text;
  MainThread::RunAndWait(
      [&] { text = DialogService::Current()->AskText(defaultText, prompt, unitLabel, parentWindow); });
  return text;
}

}  // namespace ModMessage
