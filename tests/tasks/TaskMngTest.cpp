#include "TaskMngTestSupport.h"
#include "core/Dictionary.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace {

using namespace TasksTest;

QString N(int64_t value) { return QString::number(value); }

// Posts a task that waits at a new gate and returns the gate once a worker runs the task.
std::shared_ptr<Gate> Occupy(TaskMng& manager, const QString& name) {
  auto gate = std::make_shared<Gate>();
  manager.AddTask(Blocker(name, gate));
  EXPECT_TRUE(gate->AwaitEntered(1));
  return gate;
}

TEST(TaskMng, ANullPostDoesNothing) {
  LogCapture log;
  auto manager = Manager();
  manager->AddTask(nullptr);
  manager->AddTasks({});
  EXPECT_TRUE(log.Take().isEmpty());
  EXPECT_FALSE(manager->HasPool());
  EXPECT_EQ(manager->Timer(), nullptr);
  EXPECT_THROW(manager->AddTasks({nullptr, Probe("later")}), NilObjectException);
  EXPECT_EQ(manager->TaskCount(), 0);
}

TEST(TaskMng, TheFirstPostLogsStartsTheFirstWorkerAndTheTimer) {
  LogCapture log;
  auto manager = Manager(1);
  // The worker stays held until the test opens the gate, however late the tick comes: had it
  // left by itself, the tick would find the manager idle and close it.
  auto gate = std::make_shared<Gate>(std::chrono::milliseconds(kTimerStateMs));
  TestSupport::OnExit open([gate] { gate->Open(); });
  manager->AddTask(Blocker("X", gate));
  ASSERT_TRUE(gate->AwaitEntered(1, kTimerStateMs));
  const QString w = N(manager->WorkerID(0));
  EXPECT_EQ(manager->RunningThreadCount(), 1);
  ASSERT_NE(manager->Timer(), nullptr);
  EXPECT_EQ(manager->Timer()->Interval(), 100);
  EXPECT_TRUE(manager->Timer()->IsActive());

  // The first tick comes after 100 ms; from then on every 500 ms.
  {
    std::shared_ptr<AutoUpdater> timer = manager->Timer();
    ASSERT_TRUE(PumpUntil([&] { return timer->Interval() == 500; }, kTimerStateMs));
    EXPECT_EQ(manager->Timer(), timer);
  }

  gate->Open();
  ASSERT_TRUE(WaitUntil([&] { return !manager->IsRunning(); }, kTimerStateMs));
  const QStringList rows = log.Take();
  EXPECT_EQ(LogCapture::Filter(rows, "TaskMng"),
            QStringList({"TaskMng|Task:Name=X is posted to Thread:ID=" + N(manager->ThreadID)}));
  EXPECT_EQ(LogCapture::Filter(rows, "TaskThread"),
            QStringList({"TaskThread|" + w + " : exec task : X", "TaskThread|" + w + " : finished"}));
  EXPECT_TRUE(ReleaseManager(manager));
}

TEST(TaskMng, UpdateStartsIdleWorkersWhileTheWaitingTasksAreAtLeastTheRunningOnes) {
  const struct {
    int waiting;
    QStringList started;
  } cases[] = {
      {3, {"TaskMng|Activete an additional thread. total=2", "TaskMng|Activete an additional thread. total=3",
           "TaskMng|Activete an additional thread. total=4"}},
      {1, {"TaskMng|Activete an additional thread. total=2"}},
  };
  for (const auto& c : cases) {
    LogCapture log;
    auto manager = Manager(4);
    auto gate = Occupy(*manager, "Running");
    // The first post's own update may have started a second worker that found nothing.
    ASSERT_TRUE(WaitUntil([&] { return manager->RunningThreadCount() == 1; }));
    log.Take();

    // Queued behind the pool's back; then the tick's rule alone decides what starts.
    for (int i = 0; i < c.waiting; ++i) manager->QueueOnly(Blocker("Waiting", gate));
    manager->Update();
    EXPECT_EQ(log.Take("TaskMng|Activete"), c.started) << c.waiting;
    EXPECT_EQ(manager->RunningThreadCount(), 1 + c.started.size());

    gate->Open();
    ASSERT_TRUE(WaitUntil([&] { return !manager->IsRunning(); }));
    EXPECT_TRUE(ReleaseManager(manager));
  }
}

TEST(TaskMng, AnIdleUpdateClosesTheManagerAndTheNextPostMakesANewTimer) {
  LogCapture log;
  auto manager = Manager(1);
  // Held until the post has returned: a task that ended first would let the post's own update
  // close the manager at once.
  auto gate = std::make_shared<Gate>();
  manager->AddTask(Blocker("Quick", gate));
  gate->Open();
  ASSERT_TRUE(WaitUntil([&] { return !manager->IsRunning(); }));
  std::shared_ptr<AutoUpdater> first = manager->Timer();
  ASSERT_NE(first, nullptr);
  log.Take();

  manager->Update();
  EXPECT_EQ(log.Take("TaskMng"), QStringList({"TaskMng|Thread:ID=" + N(manager->ThreadID) + " is finished all tasks."}));
  EXPECT_EQ(manager->Timer(), nullptr);
  EXPECT_FALSE(first->IsActive());
  std::weak_ptr<AutoUpdater> firstWatch = first;
  first.reset();  // it holds the manager
  EXPECT_TRUE(firstWatch.expired());  // the manager let go of it

  auto again = std::make_shared<Gate>();
  manager->AddTask(Blocker("Again", again));
  ASSERT_NE(manager->Timer(), nullptr);
  EXPECT_TRUE(manager->Timer()->IsActive());
  again->Open();
  ASSERT_TRUE(WaitUntil([&] { return !manager->IsRunning(); }));
  EXPECT_TRUE(ReleaseManager(manager));
}

// Counts where tasks are destroyed.
class CountedTask : public ProbeTask {
 public:
  static inline std::atomic<int> destroyed{0};
  static inline std::atomic<int> destroyedOffMain{0};
  ~CountedTask() override {
    ++destroyed;
    if (!OnMainThread()) ++destroyedOffMain;
  }
};

TEST(TaskMng, FourWorkersRunAThousandTasksAndReleaseThemOnTheMainThread) {
  CountedTask::destroyed = 0;
  CountedTask::destroyedOffMain = 0;
  auto manager = Manager(4);
  std::atomic<int> finished{0};
  std::vector<std::weak_ptr<Task>> watched;
  {
    std::vector<std::shared_ptr<Task>> batch;
    for (int i = 0; i < 1000; ++i) {
      auto task = MakeTask<CountedTask>();
      task->work = [&finished](ProbeTask&, const Variant&) {
        ++finished;
        return Variant();
      };
      watched.push_back(task);
      batch.push_back(std::move(task));
    }
    // Half in one batch, half one by one.
    manager->AddTasks(std::vector<std::shared_ptr<Task>>(batch.begin(), batch.begin() + 500));
    for (size_t i = 500; i < batch.size(); ++i) manager->AddTask(batch[i]);
  }
  ASSERT_TRUE(PumpUntil([&] { return CountedTask::destroyed.load() == 1000; }, 20000));
  EXPECT_EQ(finished.load(), 1000);
  EXPECT_EQ(CountedTask::destroyedOffMain.load(), 0);
  EXPECT_TRUE(ReleaseManager(manager));
}

TEST(TaskMng, AManagerLetGoAfterPostingCompletesItsTasksThenDestroysItself) {
  LogCapture log;
  auto manager = Manager(2);
  const QString id = N(manager->ThreadID);
  std::vector<std::shared_ptr<ProbeTask>> tasks;
  for (int i = 0; i < 20; ++i) tasks.push_back(Probe("T" + N(i)));
  manager->AddTasks(std::vector<std::shared_ptr<Task>>(tasks.begin(), tasks.end()));
  EXPECT_TRUE(ReleaseManager(manager));
  for (const auto& task : tasks) EXPECT_TRUE(task->IsFinished()) << task->TaskName().toStdString();
  const QStringList rows = log.Take("TaskMng|Thread:ID=" + id);
  EXPECT_EQ(rows, QStringList({"TaskMng|Thread:ID=" + id + " is finished all tasks.",
                               "TaskMng|Thread:ID=" + id + " is finished all task and will destroy."}));
}

// The waiting tasks never run but finish cancelled, so that their finish callbacks free what
// they hold (an edit its viewer tab).
TEST(TaskMng, CancelAllTaskCancelsTheWaitingAndTheRunningTask) {
  LogCapture log;
  auto manager = Manager(1);
  auto gate = std::make_shared<Gate>();
  auto recorder = Recorder::Make();
  auto running = Blocker("Running", gate);
  manager->AddTask(running);
  ASSERT_TRUE(gate->AwaitEntered(1));
  std::vector<std::shared_ptr<ProbeTask>> waiting;
  for (int i = 0; i < 5; ++i) {
    waiting.push_back(Probe("Waiting" + N(i)));
    waiting.back()->SetOnFinish(recorder->Callback("Hit"));
    manager->AddTask(waiting.back());
  }
  EXPECT_EQ(manager->TaskCount(), 5);
  log.Take();

  manager->CancelAllTask();
  EXPECT_EQ(log.Take("Task:Running|"), QStringList({"Task:Running|Accept to cancellation request.wait for stop."}));
  EXPECT_EQ(running->ErrorCode(), Task::kCanceled);
  EXPECT_TRUE(running->IsCanceled());
  EXPECT_EQ(manager->TaskCount(), 0);

  gate->Open();
  ASSERT_TRUE(WaitUntil([&] { return !manager->IsRunning(); }));
  ASSERT_TRUE(PumpUntil([&] { return recorder->hits.load() == 5; }));
  for (const auto& task : waiting) {
    EXPECT_EQ(task->runs.load(), 0);
    EXPECT_TRUE(task->IsCanceled());
    EXPECT_TRUE(task->IsFinished());
    EXPECT_EQ(task->ErrorCode(), Task::kCanceled);
  }
  EXPECT_TRUE(ReleaseManager(manager));
}

// A task the manager's worker has started and that runs until it is cancelled; null when the
// worker did not start it.
std::shared_ptr<ProbeTask> RunUntilCancelled(TaskMng& manager) {
  auto entered = std::make_shared<std::atomic<bool>>(false);
  auto running = Probe("UntilCancelled");
  running->work = [entered](ProbeTask& task, const Variant&) {
    *entered = true;
    while (!task.IsCanceled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Variant();
  };
  manager.AddTask(running);
  return WaitUntil([&] { return entered->load(); }) ? running : nullptr;
}

// A manager kept until the application object goes: a busy one is kept by its own timer, so
// it must be shut down, not only let go, for its worker to stop before the process tears down.
TEST(TaskMng, ShutdownCancelsJoinsTheWorkerAndLetsTheManagerGo) {
  LogCapture log;
  auto manager = Manager(1);
  auto running = RunUntilCancelled(*manager);
  ASSERT_TRUE(running);
  auto waiting = Probe("Waiting");
  manager->AddTask(waiting);

  manager->Shutdown();
  EXPECT_TRUE(running->IsCanceled());
  EXPECT_EQ(manager->RunningThreadCount(), 0);
  EXPECT_EQ(manager->TaskCount(), 0);
  EXPECT_EQ(waiting->runs.load(), 0);
  EXPECT_FALSE(manager->Timer());
  // No event runs: nothing but the shutdown can have dropped the timer's hold.
  std::weak_ptr<InspectableManager> watch = manager;
  manager.reset();
  EXPECT_TRUE(watch.expired());
}

// At the end of the application nobody holds a busy manager but its own timer: ShutdownAll
// finds it all the same, stops its worker and lets it go.
TEST(TaskMng, ShutdownAllStopsAndReleasesAManagerNobodyHolds) {
  LogCapture log;
  auto manager = Manager(1);
  auto running = RunUntilCancelled(*manager);
  ASSERT_TRUE(running);
  std::weak_ptr<InspectableManager> watch = manager;
  manager.reset();
  ASSERT_FALSE(watch.expired());  // its timer holds it

  TaskMng::ShutdownAll();
  EXPECT_TRUE(running->IsCanceled());
  EXPECT_TRUE(running->IsFinished());
  EXPECT_TRUE(watch.expired());
}

// Skipped, but finished all the same: whoever waits for it (its finish callback) hears of its end.
TEST(TaskMng, AQueuedCancelledTaskIsSkippedAndFinished) {
  LogCapture log;
  auto manager = Manager(1);
  auto gate = Occupy(*manager, "First");
  auto skipped = Probe("Skipped");
  auto after = Probe("After");
  auto recorder = Recorder::Make();
  skipped->SetOnFinish(recorder->Callback("Hit"));
  manager->AddTasks({skipped, after});
  skipped->ReqCancel();
  gate->Open();
  ASSERT_TRUE(WaitUntil([&] { return !manager->IsRunning(); }));
  const QString w = N(manager->WorkerID(0));
  EXPECT_EQ(log.Take("TaskThread"), QStringList({"TaskThread|" + w + " : exec task : First",
                                                 "TaskThread|" + w + " : exec task : After",
                                                 "TaskThread|" + w + " : finished"}));
  EXPECT_EQ(skipped->runs.load(), 0);
  EXPECT_TRUE(skipped->IsFinished());
  EXPECT_EQ(skipped->ErrorCode(), Task::kCanceled);
  EXPECT_TRUE(PumpUntil([&] { return recorder->hits.load() == 1; }));
  EXPECT_TRUE(ReleaseManager(manager));
}

TEST(TaskMng, AWorkerCarriesEachResultToItsNextTaskUntilItEnds) {
  auto manager = Manager(1);
  auto a = Probe("A");
  a->work = [](ProbeTask&, const Variant&) { return Variant(int64_t{7}); };
  auto b = Probe("B");
  b->work = [](ProbeTask&, const Variant& param) { return param; };
  manager->AddTasks({a, b});
  ASSERT_TRUE(WaitUntil([&] { return !manager->IsRunning(); }));
  EXPECT_TRUE(a->receivedParam.IsNil());
  EXPECT_EQ(b->receivedParam.ToInt64(), 7);

  auto c = Probe("C");
  manager->AddTask(c);
  ASSERT_TRUE(WaitUntil([&] { return !manager->IsRunning(); }));
  EXPECT_TRUE(c->receivedParam.IsNil());
  EXPECT_TRUE(ReleaseManager(manager));
}

TEST(TaskMng, AThrowingTaskIsLoggedFinishedWithCodeOneAndTheWorkerGoesOn) {
  TestSupport::ScopedDialogs dialogs;  // the failure is told to the user
  LogCapture log;
  ErrMng::SetSyslogSink([](int, const QString&) {});
  TestSupport::OnExit restoreSyslog([] { ErrMng::SetSyslogSink(nullptr); });
  auto manager = Manager(1);
  auto recorder = Recorder::Make();
  auto throws = Probe("Throws");
  throws->work = [](ProbeTask&, const Variant&) -> Variant { throw IOException(QStringLiteral("disk")); };
  throws->SetOnFinish(recorder->Callback("Hit"));
  auto next = Probe("Next");
  manager->AddTasks({throws, next});
  ASSERT_TRUE(WaitUntil([&] { return !manager->IsRunning(); }));
  // The row carries the exception's text, and so does the task's outcome.
  EXPECT_TRUE(log.Take("!").contains("!TaskThread|Error on thread running : threadID=" + N(manager->WorkerID(0)) +
                                     ": Exception:IOException;disk"));
  EXPECT_EQ(throws->Outcome(), TaskOutcome::Failed(QStringLiteral("disk")));
  EXPECT_EQ(throws->ErrorCode(), 1);
  EXPECT_TRUE(throws->HasError());
  EXPECT_TRUE(throws->IsFinished());
  EXPECT_EQ(next->runs.load(), 1);
  EXPECT_TRUE(next->IsFinished());
  ASSERT_TRUE(PumpUntil([&] { return recorder->hits.load() > 0 && !dialogs->alerts.empty(); }));
  PumpFor(20);
  EXPECT_EQ(recorder->hits.load(), 1);
  EXPECT_EQ(dialogs->alerts.size(), 1u);
  EXPECT_TRUE(ReleaseManager(manager));
}

TEST(TaskMng, IsRunningCountsWaitingTasksAndTaskCountOnlyThem) {
  auto idle = Manager(1);
  EXPECT_FALSE(idle->IsRunning());
  idle->QueueOnly(Probe("Waiting"));
  EXPECT_EQ(idle->RunningThreadCount(), 0);
  EXPECT_TRUE(idle->IsRunning());
  EXPECT_EQ(idle->TaskCount(), 1);

  auto manager = Manager(1);
  auto gate = Occupy(*manager, "Running");
  manager->AddTasks({Probe("W1"), Probe("W2")});
  EXPECT_EQ(manager->TaskCount(), 2);
  EXPECT_EQ(manager->GetCrTask().size(), 1u);
  EXPECT_TRUE(manager->IsRunning());
  gate->Open();
  ASSERT_TRUE(WaitUntil([&] { return !manager->IsRunning(); }));
  EXPECT_TRUE(manager->GetCrTask().empty());
  EXPECT_TRUE(ReleaseManager(manager));
}

TEST(TaskMng, UserInterfaceUpdatesRunTheirCallbacksOnTheMainThreadInOrder) {
  std::vector<int> order;
  std::vector<std::shared_ptr<Recorder>> recorders;
  for (int i = 0; i < 3; ++i) {
    recorders.push_back(Recorder::Make());
    recorders.back()->onHit = [&order, i] { order.push_back(i); };
  }
  auto manager = Manager(1);
  auto task = Probe("Posts");
  task->work = [&recorders, &order](ProbeTask&, const Variant&) {
    auto ignoredKind = Dictionary::Create();
    ignoredKind->SetValue(Variant("callback"), Variant("not a callback"));
    TaskThread::PostUserInterfaceUpdate(ignoredKind);
    for (const auto& recorder : recorders) {
      auto data = Dictionary::Create();
      data->SetValue(Variant("other"), Variant(int64_t{1}));
      data->SetValue(Variant("callback"), Variant(recorder->Callback("Hit")));
      TaskThread::PostUserInterfaceUpdate(data);
      TaskThread::PostUserInterfaceUpdate(Dictionary::Create());
    }
    // The callable form keeps the same order.
    TaskThread::PostUserInterfaceUpdate([&order] { order.push_back(OnMainThread() ? 3 : -1); });
    return Variant();
  };
  manager->AddTask(task);
  ASSERT_TRUE(PumpUntil([&] { return order.size() == 4; }));
  PumpFor(20);
  EXPECT_EQ(order, std::vector<int>({0, 1, 2, 3}));
  for (const auto& recorder : recorders) {
    EXPECT_EQ(recorder->hits.load(), 1);
    EXPECT_EQ(recorder->offMainThread.load(), 0);
  }
  EXPECT_TRUE(ReleaseManager(manager));
}

TEST(TaskMng, WorkersBelowNormalPriorityYieldThroughTheirNiceValue) {
  const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  const struct {
    int priority;
    int niceAdded;
  } cases[] = {{5, 0}, {7, 0}, {4, 2}, {2, 6}};
  for (const auto& c : cases) {
    auto manager = std::make_shared<InspectableManager>(1, c.priority);
    std::atomic<int> niceSeen{-100};
    auto task = Probe("Nice");
    task->work = [&niceSeen](ProbeTask&, const Variant&) {
      niceSeen = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
      return Variant();
    };
    manager->AddTask(task);
    ASSERT_TRUE(WaitUntil([&] { return !manager->IsRunning(); }));
    EXPECT_EQ(niceSeen.load(), std::min(19, base + c.niceAdded)) << c.priority;
    EXPECT_TRUE(ReleaseManager(manager));
  }
}

TEST(TaskMng, BackGroundIsOneSharedOneWorkerManagerThatShowsProgress) {
  std::shared_ptr<TaskMng> first = TaskMng::BackGround();
  EXPECT_EQ(TaskMng::BackGround(), first);
  EXPECT_TRUE(first->ShouldShowTaskViewer.load());
  auto task = Probe("OnBackGround");
  std::thread::id ranOn;
  task->work = [&ranOn](ProbeTask&, const Variant&) {
    ranOn = std::this_thread::get_id();
    return Variant();
  };
  auto other = Probe("Second");
  first->AddTasks({task, other});
  ASSERT_TRUE(PumpUntil([&] { return other->IsFinished(); }));
  EXPECT_NE(ranOn, std::this_thread::get_id());
  ASSERT_TRUE(PumpUntil([&] { return !first->IsRunning(); }));
  first->Update();  // closes it now, so that its timer stays out of later tests
}

}  // namespace
