#pragma once
// Fixtures of the task manager tests: a manager whose pool, timer and window the test can see,
// and a capture of every log row, also of rows that the main thread moved into the log window.
#include "TasksTestSupport.h"
#include "core/WinOrvelLog.h"
#include "support/LoggedRows.h"
#include "support/TestSupport.h"
#include "tasks/AutoUpdater.h"
#include "tasks/TaskMng.h"
#include "tasks/TaskThread.h"
#include "tasks/WinTaskViewer.h"

#include <QStringList>

#include <memory>
#include <ostream>

// Readable lists in failure messages.
inline void PrintTo(const QStringList& rows, std::ostream* out) { *out << rows.join(QStringLiteral(" / ")).toStdString(); }

namespace TasksTest {

class InspectableManager : public TaskMng {
 public:
  using TaskMng::TaskMng;
  using TaskMng::UpdateViewer;

  bool HasPool() {
    std::lock_guard lock(*poolMutex_);
    return !ThreadPool.empty();
  }
  int64_t WorkerID(size_t i) {
    std::lock_guard lock(*poolMutex_);
    return ThreadPool.at(i)->ID();
  }
  std::shared_ptr<AutoUpdater> Timer() {
    std::lock_guard lock(*poolMutex_);
    return TimerUD;
  }
  WinTaskViewer* Window() {
    std::lock_guard lock(*poolMutex_);
    return Viewer.data();
  }
  // Queues without posting: nothing is started.
  void QueueOnly(std::shared_ptr<Task> task) { Tasks->AddTask(std::move(task)); }
};

inline std::shared_ptr<InspectableManager> Manager(int threads = 1, bool showViewer = false) {
  auto manager = std::make_shared<InspectableManager>(threads, 5);
  manager->ShouldShowTaskViewer = showViewer;
  return manager;
}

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
  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  QStringList drained_;
  TestSupport::LoggedRows pending_;
};

// Lets go of a manager and runs events until its timer has closed and destroyed it.
inline bool ReleaseManager(std::shared_ptr<InspectableManager>& manager) {
  std::weak_ptr<InspectableManager> watch = manager;
  manager.reset();
  return PumpUntil([&] { return watch.expired(); });
}

}  // namespace TasksTest
