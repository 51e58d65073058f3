#pragma once
// The diagnostic log: rows of (time, sender, message, error flag) that exist only to be read in
// the log window while logging is on. There is no log file; with logging off a row is dropped
// at once.
//
// Any thread may log. A row is only queued here; the main thread moves queued rows into the
// log window in batches (one queued drain call per burst of rows).
#include <QString>
#include <atomic>
#include <deque>

namespace LogMng {

// The logging switch: off at every launch; rows are kept only while it is on. Read without a
// lock, so a row logged just as it changes may be kept or dropped.
extern std::atomic<bool> LogMng_ShouldShowLog;

// One log row. TimeMS holds the monotonic clock in microseconds, despite its name.
class LogEntry {
 public:
  // Message first, sender second.
  LogEntry(const QString& msg, const QString& sender, bool isError);

  double TimeMS = 0;
  QString Msg;
  QString Sender;
  bool IsError = false;
};

// Every logged message passes here, kept or dropped. It does nothing: it exists so that a
// developer can set a conditional breakpoint comparing message with BreakMsg().
void CheckBreak(const QString& message);

// Queues a row for the log window (logging on). Use AddToLog / AddToLogAsErr.
void QueueRow(const QString& sender, const QString& message, bool isError);

// An ordinary row. Inline: with logging off, a row costs the switch's load and the break hook.
inline void AddToLog(const QString& sender, const QString& message) {
  if (LogMng_ShouldShowLog.load(std::memory_order_relaxed)) QueueRow(sender, message, false);
  CheckBreak(message);
}
// An error row, shown in bold. Only ErrMng::LogError calls it.
inline void AddToLogAsErr(const QString& sender, const QString& message) {
  if (LogMng_ShouldShowLog.load(std::memory_order_relaxed)) QueueRow(sender, message, true);
  CheckBreak(message);
}

// The break message, kept in the application preferences under "LogMng:BreakMsg"; read and
// written through the preference store at every use.
QString BreakMsg();
void SetBreakMsg(const QString& text);

// The pending queue between producers and the log window. Each call holds the queue's lock for
// its own insertion or removal only.
using Batch = std::deque<LogEntry>;
// Takes every queued row, oldest first, and clears the pending-drain mark, so that the next
// row queues a new drain call.
Batch TakePending();
// Puts rows back at the oldest end of the queue, in the order given (a drain that stopped
// early); queues no drain.
void ReturnPending(Batch rows);
// Drops every queued row (the log window closed).
void DiscardPending();
// Number of queued rows.
size_t PendingCount();

}  // namespace LogMng
