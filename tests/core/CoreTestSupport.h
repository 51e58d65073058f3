#pragma once
// Fixtures shared by the core tests: a system-log capture, a scripted dialog service, and a
// way to let the main thread's queued calls run.
#include "core/ErrMng.h"

#include <QCoreApplication>
#include <QString>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace CoreTest {

// Collects system-log entries while alive; records them also into a shared event trail when
// given one, so tests can check what happened before what.
class SyslogCapture {
 public:
  explicit SyslogCapture(std::vector<QString>* trail = nullptr) {
    ErrMng::SetSyslogSink([this, trail](int level, const QString& text) {
      std::lock_guard lock(mutex_);
      entries_.emplace_back(level, text);
      if (trail) trail->push_back(QStringLiteral("syslog %1 %2").arg(level).arg(text));
    });
  }
  ~SyslogCapture() { ErrMng::SetSyslogSink(nullptr); }
  SyslogCapture(const SyslogCapture&) = delete;
  SyslogCapture& operator=(const SyslogCapture&) = delete;

  std::vector<std::pair<int, QString>> Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<int, QString>> entries_;
};

// Runs the main thread's queued calls (log drains, handed-over dialogs).
inline void RunQueuedCalls() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

}  // namespace CoreTest
