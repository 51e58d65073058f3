#pragma once
// Fixtures of the task-engine tests: a scriptable task, a callback target that records where and
// how often it ran, a way to run the main thread's queued calls and timers until something has
// happened, and a capture of unhandled-exception reports.
#include "core/CallbackTarget.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/MivoCallback.h"
#include "support/TestSupport.h"
#include "tasks/Task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace TasksTest {

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

inline bool OnMainThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// A callback target. "Hit" counts calls and those made off the main thread; "Answer" gives 42;
// "Fail" throws.
class Recorder : public CallbackTarget {
 public:
  std::atomic<int> hits{0};
  std::atomic<int> offMainThread{0};
  // Runs inside "Hit", on the thread of the call.
  std::function<void()> onHit;

  const MethodTable& CallbackMethods() const override {
    static const MethodTable table = {
        {"Hit", 0, [](CallbackTarget& t, const VariantArray&) -> Variant {
           Recorder& self = Self<Recorder>(t);
           if (!OnMainThread()) ++self.offMainThread;
           if (self.onHit) self.onHit();
           ++self.hits;
           return {};
         }},
        {"Answer", 0, [](CallbackTarget&, const VariantArray&) -> Variant { return 42; }},
        {"Fail", 0, [](CallbackTarget&, const VariantArray&) -> Variant {
           throw IOException(QStringLiteral("boom"));
         }},
    };
    return table;
  }

  std::shared_ptr<MivoCallback> Callback(const QString& method) {
    return MivoCallback::Create(self_.lock(), method);
  }

  static std::shared_ptr<Recorder> Make() {
    auto recorder = std::make_shared<Recorder>();
    recorder->self_ = recorder;
    return recorder;
  }

 private:
  std::weak_ptr<Recorder> self_;
};

// A task whose hooks are scripted; an unset script leaves the base behaviour.
class ProbeTask : public Task {
 public:
  QString FullTypeName() const override { return QStringLiteral("TasksTest.ProbeTask"); }

  std::function<Variant(ProbeTask&, const Variant&)> work;
  std::function<bool()> stopAnswer;
  std::atomic<int> runs{0};
  Variant receivedParam;

  using Task::SetOutcome;
  using Task::SetProgress;
  using Task::SetTaskInfo;

 protected:
  Variant RunTask(const Variant& param) override {
    ++runs;
    receivedParam = param;
    return work ? work(*this, param) : Task::RunTask(param);
  }
  bool TaskStopped() override { return stopAnswer ? stopAnswer() : Task::TaskStopped(); }
};

inline std::shared_ptr<ProbeTask> Probe(const QString& name, int priority = 0) {
  auto task = MakeTask<ProbeTask>();
  task->SetTaskName(name);
  task->SetTaskPriority(priority);
  return task;
}

// A gate that worker tasks wait at until the test opens it (at most 10 s, so that a failing test
// cannot hang; a test that opens it however it ends may give a longer limit).
class Gate {
 public:
  Gate() = default;
  explicit Gate(std::chrono::milliseconds limit) : limit_(limit) {}

  void Wait() {
    std::unique_lock lock(mutex_);
    ++entered_;
    changed_.notify_all();
    changed_.wait_for(lock, limit_, [this] { return open_; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits (without running events) until n tasks have reached the gate.
  bool AwaitEntered(int n, int timeoutMs = 5000) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this, n] { return entered_ >= n; });
  }

 private:
  std::chrono::milliseconds limit_{std::chrono::seconds(10)};
  std::mutex mutex_;
  std::condition_variable changed_;
  int entered_ = 0;
  bool open_ = false;
};

// A task that waits at the gate.
inline std::shared_ptr<ProbeTask> Blocker(const QString& name, const std::shared_ptr<Gate>& gate) {
  auto task = Probe(name);
  task->work = [gate](ProbeTask&, const Variant&) {
    gate->Wait();
    return Variant();
  };
  return task;
}

// Waits without running events (so that no timer fires) until done() holds; gives done().
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (!done()) {
    if (elapsed.elapsed() > timeoutMs) return false;
    QThread::msleep(1);
  }
  return true;
}

// Receives the reports of unhandled exceptions (answering "continue") and keeps the system log
// quiet while alive.
class ScopedExceptionReports {
 public:
  // Runs inside the report, before the exception is recorded.
  std::function<void()> onReport;

  ScopedExceptionReports() {
    ErrMng::SetSyslogSink([](int, const QString&) {});
    ErrMng::SetExceptionReportHook([this](const std::exception_ptr& e) {
      if (onReport) onReport();
      std::lock_guard lock(mutex_);
      reports_.push_back(ErrMng::ExceptionText(e));
      return false;
    });
  }
  ~ScopedExceptionReports() {
    ErrMng::SetExceptionReportHook(nullptr);
    ErrMng::SetSyslogSink(nullptr);
  }
  ScopedExceptionReports(const ScopedExceptionReports&) = delete;
  ScopedExceptionReports& operator=(const ScopedExceptionReports&) = delete;

  std::vector<QString> Reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<QString> reports_;
};

}  // namespace TasksTest
