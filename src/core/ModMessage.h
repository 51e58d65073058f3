#pragma once
// Alerts and the one-line text input that the whole program uses to tell or ask the user
// something. Each call blocks until the user has answered. The dialogs belong to the main
// thread: a worker calling here is handed over to it and waits for the answer.
#include <QString>
#include <QStringList>
#include <cstdint>

class QWidget;

namespace ModMessage {

// The icon of an alert: the iconIndex below and AlertRequest::iconIndex. Any other value shows
// the application's icon.
enum AlertIcon : int64_t {
  kNoIcon = 0,
  kInformationIcon = 1,
  kWarningIcon = 2,
  kErrorIcon = 3,
  kApplicationIcon = 4,
};

// An alert titled with the product name, with an action button (the default) and a cancel
// button; an empty cancelCaption leaves the action button alone. iconIndex: an AlertIcon.
// True when the action button was pressed. A failure to show the alert is reported through
// ErrMng::Error as "ShowMsg:" + its message and gives false. deliberate: it may open while the
// user types, so no key answers it (AlertRequest::deliberate). about: the window the alert is
// about, which it is shown over (AlertRequest::about); null for the window in front.
bool Msg_ShowMessage(const QString& message, const QString& explanation, const QString& actionCaption,
                     const QString& cancelCaption, int64_t iconIndex, bool deliberate = false,
                     QWidget* about = nullptr);

// The same for a question whose action deletes, trashes or discards: the cancel button is the
// default, so Return (like Escape) keeps things as they are.
bool Msg_ConfirmDestructive(const QString& message, const QString& explanation, const QString& actionCaption,
                            const QString& cancelCaption, int64_t iconIndex, QWidget* about = nullptr);

// The same as Msg_ShowMessage with a third, alternate button (hidden when its caption is empty). Returns the
// pressed button's caption exactly as passed; "" after a failure ("ShowMsg_3:" + message).
QString Msg_ShowMessage_3(const QString& message, const QString& explanation, const QString& actionCaption,
                          const QString& cancelCaption, const QString& alternateCaption, int64_t iconIndex);

// An alert with only an OK button that lists items (one a line) in a scrolling box below the
// explanation, so that the alert stays on the screen however many there are. A failure to show
// it is reported as for Msg_ShowMessage ("ShowMsg:"); deliberate and about as there.
void Msg_ShowList(const QString& message, const QString& explanation, const QStringList& items, int64_t iconIndex,
                  bool deliberate = false, QWidget* about = nullptr);

// The same list under a question: true when the action button was pressed; the cancel button
// (Escape, the window's close) and a failure to show it give false.
bool Msg_AskWithList(const QString& message, const QString& explanation, const QStringList& items,
                     const QString& actionCaption, const QString& cancelCaption, int64_t iconIndex);

// Asks for one line of text in a new WinAsk: prompt before the field, unitLabel after it,
// defaultText selected. Modal to parentWindow when given, else application-modal. The
// field's text after OK ("" when empty); "" after Cancel. Failures reach the caller.
QString Msg_GetUserInputValue(const QString& defaultText, const QString& prompt, const QString& unitLabel,
                              QWidget* parentWindow);

}  // namespace ModMessage
