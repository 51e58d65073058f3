#pragma once
// Fixtures of the task manager tests: a manager whose pool, timer and window the test can see,
// and a capture of every log row, also of rows that the main thread moved into the log window.
#include "TasksTestSupport.h"
#include "core/WinOrvelLog.h"
#include "support/LogCapture.h"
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

using TestSupport::LogCapture;

// What the manager's own timer brings about (a tick, the closing of an idle manager, its end)
// comes late on a loaded machine, the sanitizer builds' most of all: a wait for it gives up only
// when it never came.
constexpr int kTimerStateMs = 120'000;

// Lets go of a manager and runs events until its timer has closed and destroyed it.
inline bool ReleaseManager(std::shared_ptr<InspectableManager>& manager) {
  std::weak_ptr<InspectableManager> watch = manager;
  manager.reset();
  return PumpUntil([&] { return watch.expired(); }, kTimerStateMs);
}

}  // namespace TasksTest
