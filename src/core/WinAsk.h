#pragma once
// The small window that asks for one line of text: a prompt, the field and a unit label, with
// OK (Return) and Cancel (Escape). Cancel empties the field before the window hides. Made anew
// for each request; main thread only.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class WinAsk : public QDialog {
  Q_OBJECT

 public:
  // With a parent window the dialog is attached to it and modal to it only.
  explicit WinAsk(QWidget* parentWindow = nullptr);

  // Fills the window (the default text selected as a whole, so typing replaces it) and shows
  // it modally: to parentWindow when given, else to the whole application. Returns when the
  // window has been hidden.
  void SetFocus(const QString& defaultText, const QString& prompt, const QString& unitLabel,
                QWidget* parentWindow);

  // The field's text; "" after Cancel.
  QString Text() const;

  void reject() override;

 protected:
  // Takes the keyboard: a plain window manager leaves a new window without it.
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* field_ = nullptr;
  QLabel* STMsg1 = nullptr;
  QLabel* STMsg2 = nullptr;
  QPushButton* PushButton1 = nullptr;
  QPushButton* PushButton2 = nullptr;
};
