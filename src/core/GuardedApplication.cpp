/*
 * Runs Qt's event delivery inside ErrMng::Guarded.
 */
#include "core/GuardedApplication.h"

#include "core/ErrMng.h"

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  // Stays false if a handler throws before notify returns.
  bool handled = false;
  ErrMng::Guarded([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}
