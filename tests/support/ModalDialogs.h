#pragma once
// Acting on a real modal dialog from inside its own event loop: a test arms an action, then
// calls the code that shows the dialog. Main thread only. Header-only: a test binary that
// includes it links Qt Widgets anyway.

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace TestSupport {

// Runs fn on the modal window as soon as one is up and shown; checked every millisecond of the
// event loop that the dialog runs, so the test waits for the dialog, not for a time.
inline void WhenModal(std::function<void(QWidget*)> fn) {
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(1);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, fn] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    fn(modal);
  });
  timer->start();
}

// A key pressed and released on target, typing text when given.
inline void PressKey(QWidget* target, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &release);
}

// The button of box with that caption; null when it has none.
inline QAbstractButton* ButtonNamed(QMessageBox* box, const QString& caption) {
  if (!box) return nullptr;
  for (QAbstractButton* button : box->buttons())
    if (button->text() == caption) return button;
  return nullptr;
}

// The ways a user leaves an alert without pressing one of its answers, or by pressing the one
// captioned cancelCaption: each arms the action on the next alert that shows.
struct AlertExit {
  const char* name;
  std::function<void(QMessageBox*)> leave;
};
inline std::vector<AlertExit> WaysOutOfAlert(const QString& cancelCaption) {
  return {
      {"Escape", [](QMessageBox* box) { PressKey(box, Qt::Key_Escape); }},
      {"the window's close", [](QMessageBox* box) { box->close(); }},
      {"the cancel button",
       [cancelCaption](QMessageBox* box) {
         QAbstractButton* button = ButtonNamed(box, cancelCaption);
         if (button) {
           button->click();
           return;
         }
         ADD_FAILURE() << "no button " << cancelCaption.toStdString();
         box->close();
       }},
  };
}

// Arms exit on the next real alert box.
inline void LeaveNextAlert(const AlertExit& exit) {
  WhenModal([leave = exit.leave](QWidget* modal) { leave(qobject_cast<QMessageBox*>(modal)); });
}

}  // namespace TestSupport
