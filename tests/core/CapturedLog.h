/*
 * Its sink captures this object's address, so the class cannot be copied and the destructor takes
 * the sink out again.
 */
#pragma once
// Collects system-log entries while alive (nothing reaches syslog).
#include "core/ErrMng.h"

#include <QStringList>

#include <mutex>

class CapturedLog {
 public:
  CapturedLog() {
    // The lock allows entries to arrive from other threads while a test reads the lines.
    ErrMng::SetSyslogSink([this](int, const QString& text) {
      std::lock_guard lock(mutex_);
      lines_.append(text);
    });
  }
  ~CapturedLog() { ErrMng::SetSyslogSink(nullptr); }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  QStringList Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  QStringList lines_;
};
