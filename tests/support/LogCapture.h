#pragma once
// Captures every row logged while alive, both those still queued and those the log window
// drained while a test ran the event loop. Header only: the binaries using it link the core
// library.
#include "core/WinOrvelLog.h"
#include "support/LoggedRows.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>

namespace TestSupport {

// Every row logged while alive, as "sender|message" ("!" before error rows).
class LogCapture {
 public:
  LogCapture() {
    WinOrvelLog::SetRowProbe([this](const LogMng::LogEntry& row) {
      drained_ << (row.IsError ? QStringLiteral("!") : QString()) + row.Sender + QLatin1Char('|') + row.Msg;
    });
  }
  ~LogCapture() {
    WinOrvelLog::SetRowProbe(nullptr);
    if (WinOrvelLog* window = WinOrvelLog::Existing()) {
      window->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Rows so far, oldest first; taken rows are not given again.
  QStringList Take() {
    QStringList rows = drained_ + pending_.Take();
    drained_.clear();
    return rows;
  }
  // The rows taken that start with prefix.
  QStringList Take(const QString& prefix) { return Filter(Take(), prefix); }
  static QStringList Filter(const QStringList& rows, const QString& prefix) {
    QStringList kept;
    for (const QString& row : rows)
      if (row.startsWith(prefix)) kept << row;
    return kept;
  }

 private:
  ScopedTempDir config_{"XDG_CONFIG_HOME"};
  QStringList drained_;
  LoggedRows pending_;
};

}  // namespace TestSupport
