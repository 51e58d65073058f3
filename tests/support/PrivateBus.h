#pragma once
// A private D-Bus session bus (dbus-daemon) for the object's lifetime, for tests that talk to
// services on a bus without touching the user's. Header only: QProcess is all it needs.
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace TestSupport {

class PrivateBus {
 public:
  PrivateBus() = default;
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  // False when dbus-daemon is missing or did not start (the test then skips).
  bool Start() {
    const QString program = QStandardPaths::findExecutable("dbus-daemon");
    if (program.isEmpty()) return false;
    daemon_.start(program, {"--session", "--nofork", "--print-address=1"});
    if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000)) return false;
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    return !address_.isEmpty();
  }
  ~PrivateBus() {
    daemon_.kill();
    daemon_.waitForFinished(5000);
  }
  QString Address() const { return address_; }

 private:
  QProcess daemon_;
  QString address_;
};

}  // namespace TestSupport
