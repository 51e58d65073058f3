/*
 * Asks for one line of text in a modal dialog and blocks the caller until the dialog is hidden.
 * SetFocus fills the labels and the field, then runs a nested event loop; once it returns, Text
 * gives the answer. The result of exec is not passed on, so a cancelled request reads the same as
 * an empty text confirmed with OK.
 */
#include "core/WinAsk.h"

#include "messages/MC.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

WinAsk::WinAsk(QWidget* parentWindow)
    : QDialog(parentWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(QStringLiteral("値の入力"));
  setFixedSize(308, 123);
  QFont font = QApplication::font();
  font.setPixelSize(12);
  setFont(font);

  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("Field"));
  field_->setGeometry(104, 30, 158, 22);

  STMsg2 = new QLabel(QStringLiteral("%"), this);
  STMsg2->setObjectName(QStringLiteral("STMsg2"));
  STMsg2->setGeometry(267, 31, 29, 20);
  STMsg2->setTextFormat(Qt::PlainText);

  STMsg1 = new QLabel(QStringLiteral("Prompt:"), this);
  STMsg1->setObjectName(QStringLiteral("STMsg1"));
  STMsg1->setGeometry(20, 31, 89, 20);
  STMsg1->setTextFormat(Qt::PlainText);

  PushButton1 = new QPushButton(MC::OK(), this);
  PushButton1->setObjectName(QStringLiteral("PushButton1"));
  PushButton1->setGeometry(219, 79, 69, 20);
  PushButton1->setDefault(true);

  PushButton2 = new QPushButton(MC::Cancel(), this);
  PushButton2->setObjectName(QStringLiteral("PushButton2"));
  PushButton2->setGeometry(127, 79, 80, 20);
  // Otherwise this button would become the default while it has the focus, and Return would cancel
  // instead of confirming.
  PushButton2->setAutoDefault(false);

  setTabOrder(field_, PushButton1);
  setTabOrder(PushButton1, PushButton2);

  connect(PushButton1, &QPushButton::clicked, this, &QDialog::accept);
  connect(PushButton2, &QPushButton::clicked, this, &WinAsk::reject);
}

void WinAsk::SetFocus(const QString& defaultText, const QString& prompt, const QString& unitLabel,
                      QWidget* parentWindow) {
  STMsg1->setText(prompt);
  STMsg2->setText(unitLabel);
  field_->setText(defaultText);
  field_->selectAll();
  field_->setFocus();
  // The flags are passed along because setParent without them would turn the dialog into a child
  // widget embedded in the parent.
  if (parentWindow && parentWidget() != parentWindow) setParent(parentWindow, windowFlags());
  setWindowModality(parentWindow ? Qt::WindowModal : Qt::ApplicationModal);
  exec();
}

QString WinAsk::Text() const { return field_->text(); }

void WinAsk::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  activateWindow();
  field_->setFocus(Qt::ActiveWindowFocusReason);
}

void WinAsk::reject() {
  // Cleared before the base call ends the event loop and lets the caller go on to read Text.
  // Escape arrives here too.
  field_->clear();
  QDialog::reject();
}
