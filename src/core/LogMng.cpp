#include "core/LogMng.h"

#include "core/AppPref.h"
#include "core/Clock.h"
#include "core/ErrMng.h"
#include "core/MainThread.h"
#include "core/WinOrvelLog.h"

#include <mutex>

namespace LogMng {

std::atomic<bool> LogMng_ShouldShowLog{false};

namespace {

const QString kBreakMsgKey = QStringLiteral("LogMng:BreakMsg");

std::mutex g_queueMutex;
Batch g_queue;  // oldest at the front
bool g_drainPending = false;  // a drain call is queued and has not taken the rows yet

// Main thread: moves the queued rows into the log window, opening it when rows are waiting.
void Drain() {
  {
    std::lock_guard lock(g_queueMutex);
    if (g_queue.empty()) {
      g_drainPending = false;
      return;
    }
  }
  ErrMng::Guarded([] {
    WinOrvelLog* window = nullptr;
    try {
      window = WinOrvelLog::Instance();
    } catch (...) {
      // Keep the rows, and let the next row try to open the window again.
      std::lock_guard lock(g_queueMutex);
      g_drainPending = false;
      throw;
    }
    window->AddMsgToView();
  });
}

}  // namespace

void QueueRow(const QString& sender, const QString& message, bool isError) {
  LogEntry entry(message, sender, isError);
  bool postDrain = false;
  {
    std::lock_guard lock(g_queueMutex);
    g_queue.push_back(std::move(entry));
    postDrain = !g_drainPending;
    g_drainPending = true;
  }
  if (postDrain && !MainThread::Post(&Drain)) {
    // No event loop to drain into: leave the row queued and let a later row try again.
    std::lock_guard lock(g_queueMutex);
    g_drainPending = false;
  }
}

LogEntry::LogEntry(const QString& msg, const QString& sender, bool isError)
    : TimeMS(static_cast<double>(Clock::Microseconds())), Msg(msg), Sender(sender), IsError(isError) {}

// Kept out of line and observable so that the compiler can neither inline nor drop it: a
// breakpoint here must always hit.
[[gnu::noinline]] void CheckBreak(const QString& message) { asm volatile("" : : "r"(&message) : "memory"); }

QString BreakMsg() { return AppPref::AppPref_GetPref(kBreakMsgKey); }

void SetBreakMsg(const QString& text) { AppPref::AppPref_SetPref(kBreakMsgKey, text); }

Batch TakePending() {
  Batch taken;
  std::lock_guard lock(g_queueMutex);
  taken.swap(g_queue);
  g_drainPending = false;
  return taken;
}

void ReturnPending(Batch rows) {
  std::lock_guard lock(g_queueMutex);
  g_queue.insert(g_queue.begin(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
}

void DiscardPending() {
  Batch dropped;
  std::lock_guard lock(g_queueMutex);
  dropped.swap(g_queue);
}

size_t PendingCount() {
  std::lock_guard lock(g_queueMutex);
  return g_queue.size();
}

}  // namespace LogMng
