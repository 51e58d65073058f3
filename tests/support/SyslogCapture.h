#pragma once
// Takes the system-log entries while alive instead of syslog(3), for a test to read. Any thread:
// workers log errors while a test reads what came so far, so every entry is kept under a lock,
// and a worker still inside the sink as the capture goes writes into state it shares, never
// into a capture that is gone. Header only: the binaries using it link the core library.
#include "core/ErrMng.h"

#include <QLatin1Char>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace TestSupport {

class SyslogCapture {
 public:
  using Entry = std::pair<int, QString>;  // level, text
  // also, when given, sees each entry as it comes (under the capture's lock, so one at a time).
  explicit SyslogCapture(std::function<void(int level, const QString& text)> also = {}) {
    ErrMng::SetSyslogSink([shared = shared_, also = std::move(also)](int level, const QString& text) {
      std::lock_guard lock(shared->mutex);
      shared->entries.emplace_back(level, text);
      if (also) also(level, text);
    });
  }
  ~SyslogCapture() { ErrMng::SetSyslogSink(nullptr); }
  SyslogCapture(const SyslogCapture&) = delete;
  SyslogCapture& operator=(const SyslogCapture&) = delete;

  // The entries so far, oldest first.
  std::vector<Entry> Entries() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->entries;
  }
  // Their texts.
  QStringList Lines() const {
    QStringList lines;
    for (const Entry& entry : Entries()) lines << entry.second;
    return lines;
  }
  // Each as "<level> <text>".
  QStringList LevelLines() const {
    QStringList lines;
    for (const Entry& entry : Entries()) lines << QString::number(entry.first) + QLatin1Char(' ') + entry.second;
    return lines;
  }
  void Clear() {
    std::lock_guard lock(shared_->mutex);
    shared_->entries.clear();
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::vector<Entry> entries;
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace TestSupport
