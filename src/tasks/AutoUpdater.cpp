#include "tasks/AutoUpdater.h"

#include "core/ErrMng.h"
#include "core/MainThread.h"
#include "tasks/TaskMng.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace {
constexpr int kFirstPeriodMs = 100;
constexpr int kPeriodMs = 500;
// The updaters' ticks running now, on the main thread.
int g_ticksRunning = 0;
}  // namespace

void AutoUpdater::TimerDeleter::operator()(QTimer* timer) const {
  // The updater may go away inside a tick (its own timer's), or on a worker (its manager closed
  // there): the timer is disconnected at once and freed later by its thread's event loop. On its
  // own thread outside a tick it goes now: an updater let go once the event loop has ended (the
  // run's end) would otherwise leave its timer to a loop that never runs again.
  timer->disconnect();
  const bool onItsThread = timer->thread() == QThread::currentThread();
  if (onItsThread && (g_ticksRunning == 0 || QCoreApplication::closingDown() || !QCoreApplication::instance()))
    delete timer;
  else
    timer->deleteLater();
}

AutoUpdater::AutoUpdater(std::shared_ptr<TaskMng> parent) : ParentTaskMng(std::move(parent)) {}

AutoUpdater::~AutoUpdater() = default;

void AutoUpdater::Start() {
  if (MainThread::IsMainThread()) {
    StartOnMainThread();
    return;
  }
  MainThread::Post([weak = weak_from_this()] {
    if (std::shared_ptr<AutoUpdater> self = weak.lock()) self->StartOnMainThread();
  });
}

void AutoUpdater::StartOnMainThread() {
  if (!timer_) {
    timer_.reset(new QTimer);
    timer_->setInterval(kFirstPeriodMs);
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { Action(); });
  }
  if (!timer_->isActive()) timer_->start();
}

void AutoUpdater::Stop() {
  if (timer_) timer_->stop();
}

int AutoUpdater::Interval() const { return timer_ ? timer_->interval() : -1; }

bool AutoUpdater::IsActive() const { return timer_ && timer_->isActive(); }

void AutoUpdater::Action() {
  ++g_ticksRunning;
  const struct TickEnd {
    ~TickEnd() { --g_ticksRunning; }
  } tickEnd;
  // Both kept for the tick: Update may close the manager, which drops this updater.
  std::shared_ptr<AutoUpdater> self = shared_from_this();
  std::shared_ptr<TaskMng> parent = ParentTaskMng;
  ErrMng::Guarded([&parent] { parent->Update(); });
  if (timer_) timer_->setInterval(kPeriodMs);
}
