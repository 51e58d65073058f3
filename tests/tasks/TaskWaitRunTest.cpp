/*
 * Checks the delayed start of tasks: a TaskWaitRun waits on a timer and then either runs its task
 * on the main thread or, given a manager, adds it to that manager's queue. The timer fires only
 * while events are pumped, so a test can look at the state before firing simply by not pumping.
 * Several tests watch ownership through weak pointers and use counts, because the object keeps
 * itself alive until it fires or is stopped.
 */
#include "TasksTestSupport.h"
#include "support/LoggedRows.h"
#include "tasks/TaskMng.h"
#include "tasks/TaskWaitRun.h"

#include <gtest/gtest.h>

namespace {

using namespace TasksTest;

// A manager whose queue the test can look into.
class InspectableTaskMng : public TaskMng {
 public:
  // Tasks is not open to outside callers, hence the subclass.
  std::shared_ptr<Task> NextQueued() { return Tasks->NextTask(); }
};

// A one-worker manager kept busy by a task at a gate, so that tasks posted to it stay queued.
// Let go at the end, once its worker is free and its timer has closed it.
struct BusyManager {
  std::shared_ptr<InspectableTaskMng> manager = std::make_shared<InspectableTaskMng>();
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();

  // Returns once the worker is inside the gate. Tasks added from then on stay queued, and
  // TaskCount leaves out the running one, so a count of 1 means that the delayed task has arrived.
  BusyManager() {
    manager->AddTask(Blocker("Busy", gate));
    gate->AwaitEntered(1);
  }
  // The gate must open first, or the worker would sit there until the gate's own time limit.
  // Events are then pumped because the manager needs its timer to go away.
  ~BusyManager() {
    gate->Open();
    std::weak_ptr<TaskMng> watch = manager;
    manager.reset();
    PumpUntil([&] { return watch.expired(); });
  }
};

// The fraction is cut off, not rounded: 0.0015 s is 1.5 ms and gives 1, and 0.0009 s is 0.9 ms and
// gives 0.
TEST(TaskWaitRun, ThePeriodIsTheDelayInWholeMillisecondsTruncated) {
  const struct {
    double seconds;
    int milliseconds;
  } cases[] = {{2.5, 2500}, {0.0015, 1}, {0.0009, 0}, {0.2, 200}};
  for (const auto& c : cases) {
    auto delay = TaskWaitRun::Create(c.seconds, Probe("t"), nullptr);
    EXPECT_EQ(delay->Period(), c.milliseconds) << c.seconds;
    delay->Stop();
  }
}

TEST(TaskWaitRun, FiresOnceOnTheMainThread) {
  auto task = Probe("Once");
  bool onMain = false;
  task->work = [&](ProbeTask&, const Variant&) {
    onMain = TasksTest::OnMainThread();
    return Variant();
  };
  auto delay = TaskWaitRun::Create(0.01, task, nullptr);
  EXPECT_TRUE(delay->IsEnableToStop());
  ASSERT_TRUE(PumpUntil([&] { return task->IsFinished(); }));
  // Five times the delay, so a timer that repeats would show as a second run.
  PumpFor(50);
  EXPECT_EQ(task->runs.load(), 1);
  EXPECT_TRUE(onMain);
  EXPECT_TRUE(task->receivedParam.IsNil());
  EXPECT_FALSE(delay->IsEnableToStop());
}

TEST(TaskWaitRun, StopBeforeFiringNeitherQueuesNorRunsAndLetsTheObjectGo) {
  auto manager = std::make_shared<InspectableTaskMng>();
  auto queued = Probe("Queued");
  auto run = Probe("Run");
  auto toManager = TaskWaitRun::Create(0.02, queued, manager);
  auto toMain = TaskWaitRun::Create(0.02, run, nullptr);
  std::weak_ptr<TaskWaitRun> watch = toManager;
  toManager->Stop();
  toMain->Stop();
  toMain->Stop();  // harmless
  toManager.reset();
  EXPECT_TRUE(watch.expired());
  // Only this test's own pointer is left, so stopping also released the task.
  EXPECT_EQ(queued.use_count(), 1);

  PumpFor(80);
  EXPECT_EQ(manager->TaskCount(), 0);
  EXPECT_EQ(run->runs.load(), 0);
}

TEST(TaskWaitRun, StopAfterFiringChangesNothing) {
  BusyManager busy;
  auto& manager = busy.manager;
  auto task = Probe("Posted");
  auto delay = TaskWaitRun::Create(0, task, manager);
  ASSERT_TRUE(PumpUntil([&] { return manager->TaskCount() == 1; }));
  // The task already belongs to the queue; Stop neither withdraws nor cancels it.
  delay->Stop();
  EXPECT_EQ(manager->TaskCount(), 1);
  EXPECT_EQ(manager->NextQueued(), task);
  EXPECT_FALSE(task->IsCanceled());
}

TEST(TaskWaitRun, TheManagerFormQueuesTheTaskWithoutRunningIt) {
  BusyManager busy;
  auto& manager = busy.manager;
  auto task = Probe("ForWorker");
  TaskWaitRun::Create(0.005, task, manager);
  EXPECT_EQ(manager->TaskCount(), 0);
  ASSERT_TRUE(PumpUntil([&] { return manager->TaskCount() == 1; }));
  EXPECT_EQ(manager->NextQueued(), task);
  EXPECT_EQ(task->runs.load(), 0);
  EXPECT_FALSE(task->IsFinished());
}

// Nobody holds the object after Create, yet it lives until it fires. Afterwards both it and its
// reference to the task are gone.
TEST(TaskWaitRun, ACallerThatDropsItsReferenceStillGetsItsTaskRun) {
  auto task = Probe("Dropped");
  std::weak_ptr<TaskWaitRun> watch = TaskWaitRun::Create(0.005, task, nullptr);
  EXPECT_FALSE(watch.expired());
  ASSERT_TRUE(PumpUntil([&] { return task->IsFinished(); }));
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(task.use_count(), 1);
}

TEST(TaskWaitRun, TheCallbackFormRunsItThroughAnUnnamedCallTaskOnTheMainThread) {
  TestSupport::LoggedRows log;
  auto recorder = Recorder::Make();
  QStringList rowsAtCall;
  // Taken inside the call, before the main thread's log drain can move them to the log window.
  recorder->onHit = [&] { rowsAtCall = log.Take(); };
  TaskWaitRun::Create(0.005, recorder->Callback("Hit"));
  EXPECT_EQ(recorder->hits.load(), 0);
  ASSERT_TRUE(PumpUntil([&] { return recorder->hits.load() > 0; }));
  PumpFor(20);
  EXPECT_EQ(recorder->hits.load(), 1);
  EXPECT_EQ(recorder->offMainThread.load(), 0);
  // Only the start row is there, because the finish row is written after the callback returns.
  EXPECT_EQ(rowsAtCall, QStringList({"Task:|Run"}));
}

TEST(TaskWaitRun, AFailingRunIsReportedAfterTheObjectLetGoOfTheTask) {
  ScopedExceptionReports reports;
  auto task = Probe("Throws");
  task->work = [](ProbeTask&, const Variant&) -> Variant { throw IOException(QStringLiteral("disk")); };
  // Stays at -1 if no report comes, which no real use count can equal.
  long holdersAtReport = -1;
  reports.onReport = [&] { holdersAtReport = task.use_count(); };
  std::weak_ptr<TaskWaitRun> watch = TaskWaitRun::Create(0, task, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !reports.Reports().empty(); }));
  EXPECT_EQ(reports.Reports(), std::vector<QString>({"Exception:IOException;disk"}));
  // The one holder is the test itself: the delay had dropped its reference before the exception
  // was reported.
  EXPECT_EQ(holdersAtReport, 1);
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(task->IsFinished());
}

// A null task is accepted: the timer still fires, and the object still releases itself.
TEST(TaskWaitRun, ADelayWithoutATaskFiresAndLetsItselfGo) {
  std::weak_ptr<TaskWaitRun> watch = TaskWaitRun::Create(0, std::shared_ptr<Task>(), nullptr);
  EXPECT_TRUE(PumpUntil([&] { return watch.expired(); }));
}

}  // namespace
