#pragma once
// The application object: an exception that escapes an event handler is reported as an
// unhandled exception (ErrMng::Error) instead of crossing Qt's event loop.
#include <QApplication>

class GuardedApplication : public QApplication {
  Q_OBJECT

 public:
  GuardedApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};
