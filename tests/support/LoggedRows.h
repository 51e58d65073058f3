#pragma once
// Turns logging on for the scope and hands out the rows logged so far as "sender|message",
// error rows marked "!". Header only: the test binaries that use it link the core library.
#include "core/LogMng.h"

#include <QLatin1Char>
#include <QString>
#include <QStringList>

namespace TestSupport {

class LoggedRows {
 public:
  LoggedRows() {
    LogMng::DiscardPending();
    LogMng::LogMng_ShouldShowLog = true;
  }
  ~LoggedRows() {
    LogMng::LogMng_ShouldShowLog = false;
    LogMng::DiscardPending();
  }
  LoggedRows(const LoggedRows&) = delete;
  LoggedRows& operator=(const LoggedRows&) = delete;

  QStringList Take() {
    QStringList rows;
    for (const LogMng::LogEntry& row : LogMng::TakePending())
      rows << (row.IsError ? QStringLiteral("!") : QString()) + row.Sender + QLatin1Char('|') + row.Msg;
    return rows;
  }
};

}  // namespace TestSupport
