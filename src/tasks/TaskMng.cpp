#include "tasks/TaskMng.h"

#include "core/Clock.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/MainThread.h"
#include "core/ScreenInfo.h"
#include "tasks/AutoUpdater.h"
#include "tasks/TaskThread.h"
#include "tasks/WinTaskViewer.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>

namespace {

const QString kSender = QStringLiteral("TaskMng");
constexpr int64_t kViewerDelayMicros = 2'000'000;
constexpr int kScreenMargin = 10;
// How often a bounded shutdown looks whether the workers have ended.
constexpr int64_t kShutdownStepMicros = 10'000;

std::atomic<int64_t> g_abandoned{0};

// Bottom right of the primary screen's free area, so that a panel does not hide the window, with
// its frame (as far as it is known yet) inside that area. Set as the window's own area: a move()
// before the first show would put the frame's corner there, and the window's bottom below the
// area by the title bar's height.
void PlaceAtBottomRight(QWidget& window) {
  const QRect area = ScreenInfo::Current()->PrimaryAvailable();
  if (area.isEmpty()) return;
  const QMargins frame = ScreenInfo::FrameMargins(window);
  QRect place(QPoint(), window.size().grownBy(frame));
  place.moveBottomRight(area.bottomRight() - QPoint(kScreenMargin, kScreenMargin));
  window.setGeometry(place.marginsRemoved(frame));
}

// Every manager alive, for ShutdownAll: added by the constructor, removed first thing by the
// destructor, so a listed manager is never half destroyed while the lock is held.
std::mutex& LiveMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<TaskMng*>& Live() {
  static std::vector<TaskMng*> managers;
  return managers;
}

void ShutdownAllAtAppEnd() { TaskMng::ShutdownAll(); }

}  // namespace

std::atomic<int64_t> TaskMng::InstanseCount{0};

TaskMng::TaskMng(int threadCount, int priority)
    : ThreadID(++InstanseCount),
      Tasks(std::make_shared<TaskList>()),
      ThreadCount(threadCount),
      Priority(priority),
      poolMutex_(std::make_shared<std::mutex>()) {
  static std::once_flag postRoutine;
  std::call_once(postRoutine, [] { qAddPostRoutine(&ShutdownAllAtAppEnd); });
  std::lock_guard lock(LiveMutex());
  Live().push_back(this);
}

TaskMng::~TaskMng() {
  {
    std::lock_guard lock(LiveMutex());
    std::erase(Live(), this);
  }
  CancelAllTask();
  LogMng::AddToLog(kSender, QStringLiteral("Thread:ID=") + QString::number(ThreadID) +
                                QStringLiteral(" is finished all task and will destroy."));
  if (Viewer && QCoreApplication::instance()) Viewer->deleteLater();
  // Workers shut down after their current task; they may outlive the manager while a pending
  // disposal call still holds them, but never run on.
  for (const std::shared_ptr<TaskThread>& worker : ThreadPool) worker->Join();
}

std::shared_ptr<TaskMng> TaskMng::BackGround() {
  static const std::shared_ptr<TaskMng> instance = [] {
    auto manager = std::make_shared<TaskMng>(1, 5);
    manager->ShouldShowTaskViewer = true;
    return manager;
  }();
  return instance;
}

void TaskMng::Init() {
  if (ThreadPool.empty()) {
    for (int i = 0; i < std::max(1, ThreadCount); ++i)
      ThreadPool.push_back(std::make_shared<TaskThread>(Tasks, poolMutex_, Priority));
  }
}

void TaskMng::Posted(const QString& firstTaskName) {
  LogMng::AddToLog(kSender, QStringLiteral("Task:Name=") + firstTaskName + QStringLiteral(" is posted to Thread:ID=") +
                                QString::number(ThreadID));
}

void TaskMng::AddTask(std::shared_ptr<Task> task) {
  if (!task) return;
  AddTasks({std::move(task)});
}

void TaskMng::AddTasks(const std::vector<std::shared_ptr<Task>>& tasks) {
  if (tasks.empty()) return;
  if (!tasks.front()) throw NilObjectException(QStringLiteral("TaskMng.AddTasks: the first task is nil"));
  std::shared_ptr<TaskMng> self = weak_from_this().lock();
  if (!self) throw UnsupportedOperationException(QStringLiteral("TaskMng: a manager must be held by std::shared_ptr"));

  std::shared_ptr<AutoUpdater> newTimer;
  std::shared_ptr<TaskThread> first;
  {
    // Under the pool lock, so that the idle check of Close sees this post or the post finds
    // the timer gone and makes a new one.
    std::lock_guard lock(*poolMutex_);
    Init();
    if (!TimerUD) {
      TimerUD = newTimer = std::make_shared<AutoUpdater>(self);
      TaskViewerOpenTimeMicsec = Clock::Microseconds() + kViewerDelayMicros;
    }
    Posted(tasks.front()->TaskName());
    if (tasks.size() == 1)
      Tasks->AddTask(tasks.front());
    else
      Tasks->AddTasks(tasks);
    if (ThreadPool.front()->MarkStarted()) first = ThreadPool.front();
  }
  if (first) first->Launch();
  if (newTimer) newTimer->Start();
  Update();
}

int64_t TaskMng::StartIdleWorkers_Locked(std::vector<std::shared_ptr<TaskThread>>& toLaunch) {
  int64_t running = RunningThreadCount_Locked();
  const int64_t size = int64_t(ThreadPool.size());
  if (Tasks->Length() < 1 || running >= size) return running;
  for (const std::shared_ptr<TaskThread>& worker : ThreadPool) {
    if (!worker->MarkStarted()) continue;
    LogMng::AddToLog(kSender, QStringLiteral("Activete an additional thread. total=") + QString::number(running + 1));
    toLaunch.push_back(worker);
    ++running;
    if (Tasks->Length() < running) break;
  }
  return running;
}

void TaskMng::Update() {
  // Closing drops the timer, which may hold the last reference to this manager.
  std::shared_ptr<TaskMng> self = weak_from_this().lock();
  try {
    int64_t running = 0;
    bool viewerDue = false;
    std::vector<std::shared_ptr<TaskThread>> toLaunch;
    {
      std::lock_guard lock(*poolMutex_);
      running = StartIdleWorkers_Locked(toLaunch);
      viewerDue = ShouldShowTaskViewer.load() && Clock::Microseconds() > TaskViewerOpenTimeMicsec;
    }
    for (const std::shared_ptr<TaskThread>& worker : toLaunch) {
      try {
        worker->Launch();
      } catch (...) {
        // That worker is idle again; the others still start.
        ErrMng::LogError(kSender, QStringLiteral("Launch of a worker failed: ") +
                                      ErrMng::ExceptionText(std::current_exception()));
      }
    }
    // Window work and closing belong to the timer's tick on the main thread.
    if (!MainThread::IsMainThread()) return;
    if (viewerDue) UpdateViewer();
    if (running == 0 && Tasks->Length() == 0) Close();
  } catch (...) {
    // The next tick tries again.
    ErrMng::LogError(kSender, QStringLiteral("Update failed: ") + ErrMng::ExceptionText(std::current_exception()));
  }
}

void TaskMng::UpdateViewer() {
  try {
    std::vector<std::shared_ptr<Task>> current;
    int64_t waiting = 0;
    QPointer<WinTaskViewer> viewer;
    {
      std::lock_guard lock(*poolMutex_);
      current = GetCrTask_Locked();
      waiting = Tasks->Length();
      viewer = Viewer;
    }
    const std::shared_ptr<Task> first = current.empty() ? nullptr : current.front();
    if (waiting == 0 && !first) {
      if (viewer) {
        {
          std::lock_guard lock(*poolMutex_);
          Viewer = nullptr;
        }
        LogMng::AddToLog(kSender, QStringLiteral("Close task viewer for Thread:ID=") + QString::number(ThreadID));
        viewer->CloseAndRelease();
      }
      return;
    }
    if (first && !first->Visible()) return;
    const bool opening = !viewer;
    if (opening) {
      LogMng::AddToLog(kSender, QStringLiteral("Open task viewer for Thread:ID=") + QString::number(ThreadID));
      viewer = new WinTaskViewer;
      std::lock_guard lock(*poolMutex_);
      Viewer = viewer;
    }
    viewer->Update(current, waiting);
    // Placed after its rows are set, and again when their number changes, so that it keeps
    // its corner.
    if (viewer && !viewer->IsClosed()) {
      PlaceAtBottomRight(*viewer);
      if (opening) viewer->Show();
    }
  } catch (const std::exception& e) {
    LogMng::AddToLog(QStringLiteral("TaskM"), QStringLiteral("UpdateViewer * ") + Exceptions::Message(e));
  } catch (...) {
    LogMng::AddToLog(QStringLiteral("TaskM"), QStringLiteral("UpdateViewer * ") + ErrMng::ExceptionText(std::current_exception()));
  }
}

void TaskMng::Close() {
  std::shared_ptr<AutoUpdater> timer;
  QPointer<WinTaskViewer> viewer;
  {
    std::lock_guard lock(*poolMutex_);
    // Checked again under the lock that posts take: a task posted meanwhile keeps the manager
    // open, and nothing queued is ever dropped here. With nothing waiting and no worker
    // running there is nothing to cancel either.
    if (RunningThreadCount_Locked() > 0 || Tasks->Length() > 0) return;
    timer = std::move(TimerUD);
    viewer = Viewer;
    Viewer = nullptr;
  }
  if (timer) timer->Stop();
  if (viewer) {
    LogMng::AddToLog(kSender, QStringLiteral("Close task viewer for Thread:ID=") + QString::number(ThreadID));
    viewer->CloseAndRelease();
  }
  LogMng::AddToLog(kSender, QStringLiteral("Thread:ID=") + QString::number(ThreadID) + QStringLiteral(" is finished all tasks."));
}

void TaskMng::Shutdown() {
  CancelAllTask();
  std::vector<std::shared_ptr<TaskThread>> workers;
  {
    std::lock_guard lock(*poolMutex_);
    workers = ThreadPool;
  }
  for (const std::shared_ptr<TaskThread>& worker : workers) worker->Join();
  // Idle now: drops the timer, and with it the timer's hold on this manager.
  Close();
}

int64_t TaskMng::ShutdownAll(std::optional<int64_t> waitMicros) {
  std::vector<std::shared_ptr<TaskMng>> alive;
  {
    std::lock_guard lock(LiveMutex());
    for (TaskMng* manager : Live())
      if (std::shared_ptr<TaskMng> held = manager->weak_from_this().lock()) alive.push_back(std::move(held));
  }
  int64_t abandoned = 0;
  if (waitMicros) {
    // Every manager is asked at once, so that their workers stop side by side.
    for (const std::shared_ptr<TaskMng>& manager : alive) manager->CancelAllTask();
    const int64_t start = Clock::Microseconds();
    for (;;) {
      const int64_t waited = Clock::Microseconds() - start;
      const bool late = waited >= *waitMicros;
      const bool writesLate = waited >= *waitMicros + kBegunWriteGraceMicros;
      bool left = false;
      for (const std::shared_ptr<TaskMng>& manager : alive)
        left = manager->WaitOrAbandon(late, writesLate, abandoned) || left;
      if (!left) break;
      // The workers end on their own; the main thread only looks between steps.
      Clock::SleepMicros(kShutdownStepMicros);
    }
    if (abandoned > 0)
      LogMng::AddToLog(kSender, QStringLiteral("Abandoned workers that did not end: ") + QString::number(abandoned));
  }
  // Shut down with no lock held; a manager released here is destroyed here, on the main thread.
  // Every worker left has ended or was abandoned: nothing here waits on a task.
  for (const std::shared_ptr<TaskMng>& manager : alive) manager->Shutdown();
  // A closed manager's window fades out and then deletes itself later, from the event loop;
  // at the application's end that loop never runs again, and the window would be left over.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (dynamic_cast<WinTaskViewer*>(window)) delete window;
  return abandoned;
}

int64_t TaskMng::AbandonedCount() { return g_abandoned.load(); }

bool TaskMng::WaitOrAbandon(bool late, bool writesLate, int64_t& abandoned) {
  std::vector<std::shared_ptr<TaskThread>> stuck;
  std::vector<std::shared_ptr<Task>> cut;
  bool left = false;
  {
    std::lock_guard lock(*poolMutex_);
    for (const std::shared_ptr<TaskThread>& worker : ThreadPool) {
      if (!worker->IsRunning() || worker->IsAbandoned()) continue;
      // A write already begun is given its grace to end as done or failed; a worker between
      // tasks is ending (nothing waits in the queue any more).
      // A finished task stays the worker's current one until it takes the next: that worker is
      // between tasks too, and what it ran has ended, cut by nobody.
      std::shared_ptr<Task> task = worker->GetCrTask();
      if (task && task->IsFinished()) task = nullptr;
      const bool committed = task && task->IsCommitted();
      if (!late || !task || (committed && !writesLate)) {
        left = true;
        continue;
      }
      stuck.push_back(worker);
      // What the user asked for, or a write, is told; a look nobody asked for is only counted.
      if (committed || task->Visible()) cut.push_back(task);
    }
  }
  // Outside the pool lock, which the worker's thread may be waiting for.
  for (const std::shared_ptr<Task>& task : cut) {
    // The user is told what did not end; a file it was writing is as it was before it.
    const QString info = task->TaskInfo();
    const QString what = task->TaskName() + (info.isEmpty() ? QString() : QStringLiteral(" (") + info + QStringLiteral(")"));
    const QString text = (task->IsCommitted() ? QStringLiteral("The quit cut a write that had begun and did not end: ")
                                              : QStringLiteral("The quit cut work that did not end: ")) +
                         what;
    std::fprintf(stderr, "orvel: %s\n", qPrintable(text));
    LogMng::AddToLog(kSender, text);
  }
  for (const std::shared_ptr<TaskThread>& worker : stuck) worker->Abandon();
  abandoned += int64_t(stuck.size());
  g_abandoned += int64_t(stuck.size());
  return left;
}

void TaskMng::CancelAllTask(const std::function<bool(const Task&)>& keepRunning) {
  // Taken out whole and cancelled after the queue's lock is gone: each dropped task finishes
  // cancelled, so that its finish callback runs (an edit gives back the picture it holds).
  const std::shared_ptr<BlockingList<Task>> dropped = Tasks->CloneAndClear();
  while (dropped->Length() > 0) {
    const std::shared_ptr<Task> task = dropped->Shift();
    if (!task) continue;
    try {
      task->CancelUnrun();
    } catch (const std::exception& e) {
      ErrMng::LogError(kSender, QStringLiteral("An error occurred while exec Task:Name=") + task->TaskName() +
                                    QStringLiteral(" ,msg=") + Exceptions::Message(e));
    }
  }
  for (const std::shared_ptr<Task>& task : GetCrTask()) {
    if (keepRunning && keepRunning(*task)) continue;
    try {
      task->ReqCancel();
    } catch (const std::exception& e) {
      ErrMng::LogError(kSender, QStringLiteral("An error occurred while exec Task:Name=") + task->TaskName() +
                                    QStringLiteral(" ,msg=") + Exceptions::Message(e));
    } catch (...) {
      ErrMng::LogError(kSender, QStringLiteral("An error occurred while exec Task:Name=") + task->TaskName() +
                                    QStringLiteral(" ,msg=") + ErrMng::ExceptionText(std::current_exception()));
    }
  }
}

std::vector<std::shared_ptr<Task>> TaskMng::GetCrTask_Locked() const {
  std::vector<std::shared_ptr<Task>> current;
  for (const std::shared_ptr<TaskThread>& worker : ThreadPool)
    if (std::shared_ptr<Task> task = worker->GetCrTask()) current.push_back(std::move(task));
  return current;
}

std::vector<std::shared_ptr<Task>> TaskMng::GetCrTask() const {
  std::lock_guard lock(*poolMutex_);
  return GetCrTask_Locked();
}

int64_t TaskMng::RunningThreadCount_Locked() const {
  int64_t running = 0;
  for (const std::shared_ptr<TaskThread>& worker : ThreadPool)
    if (worker->IsRunning()) ++running;
  return running;
}

int64_t TaskMng::RunningThreadCount() const {
  std::lock_guard lock(*poolMutex_);
  return RunningThreadCount_Locked();
}

bool TaskMng::IsRunning() const { return TaskCount() > 0 || RunningThreadCount() > 0; }

int64_t TaskMng::TaskCount() const { return Tasks->Length(); }
