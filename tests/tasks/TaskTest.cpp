/*
 * Exercises the task engine from three sides: the life of a task (run, cancel, finish hook,
 * archive and copy), the callback task TCall and the picture task TLoadPicture. Many tests script
 * a ProbeTask through its work function, call Run, then compare the task's state and the captured
 * log rows. Where threads matter, a Gate or a promise holds the run at a known point, so that the
 * cancel under test falls in a fixed order. Finish hooks are posted to the main thread, so a test
 * has to pump events before it can see one. Copying also needs the class to be present in the
 * shared ClassRegistry.
 */
#include "TasksTestSupport.h"
#include "core/ClassRegistry.h"
#include "core/DecodeStop.h"
#include "core/DictionaryServices.h"
#include "messages/MC.h"
#include "support/LoggedRows.h"
#include "tasks/TCall.h"
#include "tasks/TLoadPicture.h"
#include "tasks/Task.h"
#include "tasks/TaskMng.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

using namespace TasksTest;
using TestSupport::LoggedRows;

TEST(Task, RunWithoutWorkLogsAndFinishesWithNil) {
  LoggedRows log;
  auto task = MakeTask<Task>();
  task->SetTaskName(QStringLiteral("Plain"));
  EXPECT_EQ(task->TaskInfo(), MC::Waiting_r());
  EXPECT_TRUE(task->Visible());

  EXPECT_TRUE(task->Run(Variant(7)).IsNil());
  EXPECT_TRUE(task->IsFinished());
  EXPECT_FALSE(task->HasError());
  EXPECT_EQ(task->ErrorCode(), 0);
  EXPECT_TRUE(task->ResultOfTask().IsNil());
  EXPECT_EQ(log.Take(), QStringList({"Task:Plain|Run", "Task:Plain|Finished:ErrCode=0"}));
}

// The outcome and the return value are independent: the work marks itself failed and still returns
// 21 * 2 = 42, which Run passes on and ResultOfTask keeps. A failed outcome shows up in the finish
// row as code 10000.
TEST(Task, RunKeepsTheResultAndAFailedOutcomeMarksTheTaskFailed) {
  LoggedRows log;
  auto task = Probe(QStringLiteral("Five"));
  task->work = [](ProbeTask& self, const Variant& param) {
    self.SetOutcome(TaskOutcome::Failed("disk full"));
    return Variant(param.ToInt64() * 2);
  };
  EXPECT_EQ(task->Run(Variant(21)).ToInt64(), 42);
  EXPECT_EQ(task->ResultOfTask().ToInt64(), 42);
  EXPECT_TRUE(task->HasError());
  EXPECT_TRUE(task->IsFinished());
  EXPECT_EQ(log.Take(), QStringList({"Task:Five|Run", "Task:Five|Finished:ErrCode=10000"}));
}

// Run does not catch what the work throws. The exception skips the finishing step, so the task
// stays unfinished and its hook is never posted.
TEST(Task, AnExceptionFromTheWorkReachesTheCallerWithoutFinishing) {
  auto recorder = Recorder::Make();
  auto task = Probe(QStringLiteral("Throws"));
  task->SetOnFinish(recorder->Callback("Hit"));
  task->work = [](ProbeTask&, const Variant&) -> Variant { throw IOException(QStringLiteral("disk")); };
  EXPECT_THROW(task->Run(Variant()), IOException);
  EXPECT_FALSE(task->IsFinished());
  // A hook posted by mistake would only show once events run, so the queue gets 20 ms before the
  // count is read.
  PumpFor(20);
  EXPECT_EQ(recorder->hits.load(), 0);
}

// Canceling and finishing are separate states. Only a run finishes a task, so one that was never
// started reports the cancel code and an error while IsFinished stays false.
TEST(Task, ReqCancelOnAnIdleTaskMarksItCanceledButNotFinished) {
  LoggedRows log;
  auto task = Probe(QStringLiteral("Idle"));
  task->ReqCancel();
  EXPECT_TRUE(task->IsCanceled());
  EXPECT_TRUE(task->HasError());
  EXPECT_EQ(task->ErrorCode(), Task::kCanceled);
  EXPECT_FALSE(task->IsFinished());
  EXPECT_EQ(log.Take(), QStringList({"Task:Idle|Accept to cancellation request.wait for stop."}));
}

TEST(Task, ACancelDecidesAgainstTheFinishOnceAndForAll) {
  // Held at the gate, the task is running: the cancel is taken, and the finish keeps code 2.
  {
    LoggedRows log;
    auto gate = std::make_shared<Gate>();
    auto task = Blocker(QStringLiteral("Held"), gate);
    std::thread worker([task] { task->Run(Variant()); });
    // The cancel must come after the run has begun. Without this wait it could overtake the
    // worker, and the order of the log rows would no longer be fixed.
    ASSERT_TRUE(gate->AwaitEntered(1));
    task->ReqCancel();
    gate->Open();
    // Joining first makes sure that Run has returned, so the finished state and the last log row
    // are there to read.
    worker.join();
    EXPECT_TRUE(task->IsFinished());
    EXPECT_TRUE(task->IsCanceled());
    EXPECT_TRUE(task->HasError());
    EXPECT_EQ(task->ErrorCode(), Task::kCanceled);
    EXPECT_EQ(log.Take(), QStringList({"Task:Held|Run", "Task:Held|Accept to cancellation request.wait for stop.",
                                       "Task:Held|Finished:ErrCode=2"}));
  }
  // The cancel arrives just after the finish (the progress window's button, a quitting
  // application): the successful task stays successful, and its hook is not raised.
  {
    LoggedRows log;
    auto gate = std::make_shared<Gate>();
    auto task = Blocker(QStringLiteral("Done"), gate);
    std::thread worker([task] { task->Run(Variant()); });
    ASSERT_TRUE(gate->AwaitEntered(1));
    gate->Open();
    worker.join();
    // The join above puts this request strictly after the finish. It leaves no trace: no state
    // changes and no row is added to the log.
    task->ReqCancel();
    EXPECT_TRUE(task->IsFinished());
    EXPECT_FALSE(task->IsCanceled());
    EXPECT_FALSE(task->HasError());
    EXPECT_EQ(task->ErrorCode(), Task::kNoError);
    EXPECT_EQ(log.Take(), QStringList({"Task:Done|Run", "Task:Done|Finished:ErrCode=0"}));
  }
}

// ReqStop only passes on the answer of TaskStopped. The first task has no stopAnswer and so gets
// the base class's refusal; the second one's script agrees. Unlike ReqCancel, even an accepted
// request leaves the canceled mark, error and code untouched.
TEST(Task, ReqStopAsksTheTaskAndChangesNothing) {
  LoggedRows log;
  auto refusing = Probe(QStringLiteral("Refuses"));
  EXPECT_FALSE(refusing->ReqStop());
  auto agreeing = Probe(QStringLiteral("Agrees"));
  agreeing->stopAnswer = [] { return true; };
  EXPECT_TRUE(agreeing->ReqStop());
  EXPECT_EQ(log.Take(), QStringList({"Task:Refuses|Cancellation request is rejected by task.",
                                     "Task:Agrees|Cancellation request is accepted. wait for stop ..."}));
  for (const auto& task : {refusing, agreeing}) {
    EXPECT_FALSE(task->IsCanceled());
    EXPECT_FALSE(task->HasError());
    EXPECT_EQ(task->ErrorCode(), 0);
  }
}

TEST(Task, OnFinishOfARunOnAWorkerRunsOnceOnTheMainThread) {
  auto recorder = Recorder::Make();
  auto task = Probe(QStringLiteral("Worker"));
  task->SetOnFinish(recorder->Callback("Hit"));
  bool finishedWhenCalled = false;
  // Recorder calls onHit before it counts the hit, so the flag is already set when the pump below
  // sees a count above zero.
  recorder->onHit = [&] { finishedWhenCalled = task->IsFinished(); };

  std::thread worker([task] { task->Run(Variant()); });
  worker.join();
  EXPECT_EQ(recorder->hits.load(), 0);  // posted, not run on the worker
  ASSERT_TRUE(PumpUntil([&] { return recorder->hits.load() > 0; }));
  // Keeps pumping after the first hit, so that a hook posted twice would raise the count to 2.
  PumpFor(30);
  EXPECT_EQ(recorder->hits.load(), 1);
  EXPECT_EQ(recorder->offMainThread.load(), 0);
  EXPECT_TRUE(finishedWhenCalled);
}

// A failed outcome is still a regular finish and raises the hook, in contrast to an exception from
// the work, which does not.
TEST(Task, OnFinishRunsAlsoWhenTheTaskFailed) {
  auto recorder = Recorder::Make();
  auto task = Probe(QStringLiteral("Fails"));
  task->work = [](ProbeTask& self, const Variant&) {
    self.SetOutcome(TaskOutcome::Failed("broken"));
    return Variant();
  };
  task->SetOnFinish(recorder->Callback("Hit"));
  task->Run(Variant());
  EXPECT_TRUE(PumpUntil([&] { return recorder->hits.load() == 1; }));
}

TEST(Task, ACallableOnFinishRunsOnTheMainThreadAndEitherFormReplacesTheOther) {
  auto byName = Recorder::Make();
  int calls = 0;
  bool onMainThread = false;
  bool finishedWhenCalled = false;
  auto callable = Probe(QStringLiteral("Callable"));
  callable->SetOnFinish(byName->Callback("Hit"));
  // Replaces the by-name callback set just before. The lambda captures the task by reference, so
  // the hook does not keep its own task alive.
  callable->SetOnFinish([&] {
    ++calls;
    onMainThread = OnMainThread();
    finishedWhenCalled = callable->IsFinished();
  });
  std::thread([callable] { callable->Run(Variant()); }).join();
  EXPECT_EQ(calls, 0);  // posted, not run on the worker
  ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));

  // The by-name form set last wins in turn.
  auto named = Probe(QStringLiteral("Named"));
  named->SetOnFinish([&] { ++calls; });
  named->SetOnFinish(byName->Callback("Hit"));
  named->Run(Variant());
  ASSERT_TRUE(PumpUntil([&] { return byName->hits.load() > 0; }));
  PumpFor(20);
  // Still 1 from the first task: the lambda given to the second task was replaced before it ran.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(byName->hits.load(), 1);
  EXPECT_TRUE(onMainThread);
  EXPECT_TRUE(finishedWhenCalled);
}

TEST(Task, TheIconIsABlank32PixelSquare) {
  const QImage icon = MakeTask<Task>()->GetIcon();
  EXPECT_EQ(icon.size(), QSize(32, 32));
  EXPECT_EQ(icon.depth(), 32);
}

// Archives one parameter; counts how often its Open ran.
class ArchivedTask : public Task {
 public:
  // One constant serves as both the registry key and the reported type name, so the two cannot
  // drift apart.
  static constexpr const char* kName = "TasksTest.ArchivedTask";
  QString FullTypeName() const override { return QString::fromLatin1(kName); }

  QByteArray param;
  int opened = 0;

  using Task::SetProgress;
  using Task::SetTaskInfo;

 protected:
  // Runs once while MakeTask builds the task. The name and priority set here are what a copy
  // starts with, whatever the original was changed to later.
  void Open() override {
    ++opened;
    SetTaskName(QStringLiteral("Archived"));
    SetTaskPriority(4);
  }
  // Only param goes into the archive. The key has to match the one InitTaskWithArchive reads; a
  // field added to the task needs an entry in both methods to survive a copy.
  std::shared_ptr<Dictionary> ArchiveTask() override {
    auto dict = Dictionary::Create();
    dict->SetValue(Variant("Param"), Variant(param));
    return dict;
  }
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override {
    param = dict->Value(Variant("Param")).ToText();
  }
};

// Keeps ArchivedTask registered for the length of a scope. The registry is shared by all tests, so
// the destructor has to take the class out again: CopyOfAnUnregisteredClassIsNil relies on its
// absence.
class RegisteredArchivedTask {
 public:
  RegisteredArchivedTask() { ClassRegistry::RegisterNamedClass(ArchivedTask::kName, TaskFactory<ArchivedTask>()); }
  ~RegisteredArchivedTask() { ClassRegistry::Unregister(ArchivedTask::kName); }
};

TEST(Task, CopyRebuildsTheArchivedParameterInANewlyOpenedTask) {
  RegisteredArchivedTask registered;
  auto original = MakeTask<ArchivedTask>();
  // The byte 0xFF cannot occur in valid UTF-8, so the parameter survives only if the archive
  // carries raw bytes and does not decode them as text.
  original->param = QByteArray("pic\xff.jpg");
  // From here on each piece of state is moved away from its starting value, for example priority 9
  // against the 4 from Open and progress 40 against 0, so that anything leaking into the copy
  // shows.
  original->SetTaskName(QStringLiteral("Renamed"));
  original->SetTaskPriority(9);
  original->SetProgress(40);
  original->SetTaskInfo(QStringLiteral("busy"));
  original->SetOnFinish(Recorder::Make()->Callback("Hit"));
  original->ReqCancel();
  EXPECT_EQ(original->opened, 1);

  // Copy returns the base type; the cast also checks that the registry's factory built the right
  // class.
  auto copy = std::dynamic_pointer_cast<ArchivedTask>(original->Copy());
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, original);
  EXPECT_EQ(copy->param, original->param);
  EXPECT_EQ(copy->opened, 1);
  // What the constructor and Open set, not what the original had become.
  EXPECT_EQ(copy->TaskName(), QStringLiteral("Archived"));
  EXPECT_EQ(copy->TaskPriority(), 4);
  EXPECT_EQ(copy->Progress(), 0);
  EXPECT_EQ(copy->TaskInfo(), MC::Waiting_r());
  EXPECT_FALSE(copy->IsCanceled());
  EXPECT_FALSE(copy->HasError());
  EXPECT_EQ(copy->ErrorCode(), 0);
  EXPECT_FALSE(copy->OnFinish());
}

// Copy needs a registered factory and answers with a null pointer, not an exception, when there is
// none. No RegisteredArchivedTask is alive here, and the plain Task gives the same answer.
TEST(Task, CopyOfAnUnregisteredClassIsNil) {
  auto task = MakeTask<ArchivedTask>();
  task->param = "x";
  EXPECT_EQ(task->Copy(), nullptr);
  EXPECT_EQ(MakeTask<Task>()->Copy(), nullptr);
}

// ProbeTask overrides neither archive hook, so it shows the base behaviour: nothing is written,
// and a well-formed dictionary passed in changes nothing, not even a name stored under TaskName.
TEST(Task, ArchiveWithoutParametersIsEmptyAndInitIgnoresItsArgument) {
  auto task = Probe(QStringLiteral("NoArchive"));
  EXPECT_EQ(task->Archive(), QByteArray());
  auto dict = Dictionary::Create();
  dict->SetValue(Variant("TaskName"), Variant("Other"));
  task->InitWithArchive(DictionaryServices::Dictionary_Description(dict));
  EXPECT_EQ(task->TaskName(), QStringLiteral("NoArchive"));

  auto archived = MakeTask<ArchivedTask>();
  archived->param = "abc";
  auto rebuilt = MakeTask<ArchivedTask>();
  // Fills a task that already exists, so unlike Copy this works without registering the class.
  rebuilt->InitWithArchive(archived->Archive());
  EXPECT_EQ(rebuilt->param, QByteArray("abc"));
}

// The callback runs inside Run on the calling thread, so the hit is counted without pumping. With
// an empty name the log rows carry nothing between the colon and the bar.
TEST(TCall, RunsItsCallbackUnderTheBareSenderAndIgnoresItsParameter) {
  LoggedRows log;
  auto recorder = Recorder::Make();
  auto call = MakeTask<TCall>(recorder->Callback("Hit"), QString());
  EXPECT_TRUE(call->Run(Variant(3)).IsNil());
  EXPECT_EQ(recorder->hits.load(), 1);
  EXPECT_EQ(log.Take(), QStringList({"Task:|Run", "Task:|Finished:ErrCode=0"}));
}

// Recorder's Fail throws an IOException. TCall keeps it from leaving Run and finishes without an
// error, whereas an exception from a ProbeTask's work reaches the caller.
TEST(TCall, AFailingCallbackStaysInsideTheCall) {
  auto recorder = Recorder::Make();
  auto call = MakeTask<TCall>(recorder->Callback("Fail"), QString());
  EXPECT_NO_THROW(call->Run(Variant()));
  EXPECT_TRUE(call->IsFinished());
  EXPECT_FALSE(call->HasError());
}

TEST(TCall, ACanceledCallReleasesItsCallbackAndThrowsWhenRun) {
  auto recorder = Recorder::Make();
  std::shared_ptr<MivoCallback> callback = recorder->Callback("Hit");
  std::weak_ptr<MivoCallback> watch = callback;
  // The callback is moved in, so the task holds the only strong reference. A copy left in this
  // function would keep the weak pointer from expiring and hide whether the cancel released it.
  auto call = MakeTask<TCall>(std::move(callback), QString());
  call->ReqCancel();
  EXPECT_TRUE(watch.expired());
  // With its callback gone the task has nothing to call, so a later Run throws and leaves it
  // unfinished.
  EXPECT_THROW(call->Run(Variant()), NilObjectException);
  EXPECT_EQ(recorder->hits.load(), 0);
  EXPECT_FALSE(call->IsFinished());
}

// What a run sets is what a caller reads back, each failing kind marking the task failed with a
// number of its own; files a job could not do make it failed with the first as its outcome,
// whatever else it set; a cleared outcome reads as done.
TEST(Task, TheOutcomeARunSetsIsWhatItsCallerReads) {
  // One row of the table: end is played as the work of a run, and outcome and code are what the
  // caller must read afterwards.
  struct Case {
    const char* name;
    std::function<void(ProbeTask&)> end;
    TaskOutcome outcome;
    int code;
  };
  const Case cases[] = {
      {"done", [](ProbeTask&) {}, TaskOutcome::Done(), Task::kNoError},
      {"no input", [](ProbeTask& t) { t.SetOutcome(TaskOutcome::NoInput()); }, TaskOutcome::NoInput(), Task::kNoInput},
      {"locked", [](ProbeTask& t) { t.SetOutcome(TaskOutcome::Locked("/a/b.jpg")); }, TaskOutcome::Locked("/a/b.jpg"),
       Task::kLocked},
      {"failed", [](ProbeTask& t) { t.SetOutcome(TaskOutcome::Failed("disk full", "/a/b.jpg")); },
       TaskOutcome::Failed("disk full", "/a/b.jpg"), Task::kFailed},
      {"cancelled", [](ProbeTask& t) { t.SetOutcome(TaskOutcome::Cancelled()); }, TaskOutcome::Cancelled(), Task::kCanceled},
      {"files not done", [](ProbeTask& t) {
         // Failures added this way outlast the later SetOutcome(Done), and the first of the two,
         // for /a/1.jpg, becomes the outcome.
         t.AddFailure(TaskOutcome::Failed("Permission denied", "/a/1.jpg"));
         t.AddFailure(TaskOutcome::Failed("File too large", "/a/2.jpg"));
         t.SetOutcome(TaskOutcome::Done());
       }, TaskOutcome::Failed("Permission denied", "/a/1.jpg"), Task::kFailed},
      {"a failure cleared", [](ProbeTask& t) {
         // A failure given through SetOutcome is simply overwritten by the next call, unlike one
         // recorded with AddFailure.
         t.SetOutcome(TaskOutcome::Failed("first try"));
         t.SetOutcome(TaskOutcome::Done());
       }, TaskOutcome::Done(), Task::kNoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto task = MakeTask<ProbeTask>();
    task->work = [&c](ProbeTask& self, const Variant&) {
      c.end(self);
      return Variant();
    };
    task->Run(Variant());
    EXPECT_EQ(task->Outcome(), c.outcome);
    EXPECT_EQ(task->ErrorCode(), c.code);
    EXPECT_EQ(task->HasError(), c.code != Task::kNoError);
  }
  // A cancel from outside is the outcome too.
  auto cancelled = MakeTask<ProbeTask>();
  // The task is never run here; the outcome is set by the request itself.
  cancelled->ReqCancel();
  EXPECT_EQ(cancelled->Outcome(), TaskOutcome::Cancelled());
}

TEST(TLoadPicture, ItsFutureHoldsWhatTheRunMadeOrANullPictureAndNeverLeavesAWaiterHanging) {
  const QImage made(4, 3, QImage::Format_RGB32);
  // The ways a load can end. A run cancelled midway still delivers the picture it made, while a
  // throw or a cancel before the run gives a null one.
  enum class End { Made, Threw, CancelledUnrun, CancelledWhileRunning };
  const struct {
    const char* name;
    End end;
    bool picture;
  } cases[] = {
      {"made", End::Made, true},
      {"threw", End::Threw, false},
      {"cancelled before it ran", End::CancelledUnrun, false},
      {"cancelled while running", End::CancelledWhileRunning, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before it is assigned because the load function cancels the task through this
    // variable. Capturing it by reference also avoids a cycle in which the task would own itself.
    std::shared_ptr<TLoadPicture> task;
    task = MakeTask<TLoadPicture>([&]() -> QImage {
      if (c.end == End::Threw) throw std::runtime_error("no memory");
      if (c.end == End::CancelledWhileRunning) task->ReqCancel();
      return made;
    });
    const std::shared_future<QImage> picture = task->Picture();
    if (c.end == End::CancelledUnrun)
      task->CancelUnrun();
    else if (c.end == End::Threw)
      EXPECT_THROW(task->Run(Variant()), std::runtime_error);
    else
      task->Run(Variant());
    // A zero timeout only polls. This has to be an ASSERT, since get() on a future that is not
    // ready would block the test for good.
    ASSERT_EQ(picture.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(picture.get().isNull(), !c.picture);
  }
}

// A cancel reaches the decode the run is in the middle of: the quit's shutdown of the manager
// (which waits for its worker) and a plain cancel alike raise the flag the decoders look at
// (DecodeStop), and the task says it was stopped. The run waits, as a decode between two rows
// would, until it sees the flag or the task is cancelled without it.
TEST(TLoadPicture, ACancelRaisesTheStopFlagThatTheRunningDecodeLooksAt) {
  for (const bool shutdown : {true, false}) {
    SCOPED_TRACE(shutdown ? "manager shut down" : "task cancelled");
    const auto manager = std::make_shared<TaskMng>(1, 5);
    // Tells the test that the load is running on the worker, so the cancel below cannot hit a task
    // that is still queued.
    std::promise<void> started;
    std::shared_ptr<TLoadPicture> task;
    std::atomic<bool> sawFlag{false};
    task = MakeTask<TLoadPicture>([&]() -> QImage {
      started.set_value();
      while (!DecodeStop::Requested() && !task->IsCanceled()) std::this_thread::yield();
      // The flag is raised before the cancel is marked: one more look settles it.
      while (!DecodeStop::Requested() && !task->Stopped()) std::this_thread::yield();
      // Sampled on the worker inside the run, since that is where the decoders look; it is atomic
      // because the test thread reads it.
      sawFlag = DecodeStop::Requested();
      return {};
    });
    const std::shared_future<QImage> picture = task->Picture();
    manager->AddTask(task);
    started.get_future().wait();
    EXPECT_FALSE(task->Stopped());
    if (shutdown)
      manager->Shutdown();
    else
      task->ReqCancel();
    picture.wait();
    EXPECT_TRUE(sawFlag.load());
    EXPECT_TRUE(task->Stopped());
    EXPECT_TRUE(picture.get().isNull());
    // The load function refers to locals of this loop, so the worker must be done before they go.
    // After the shutdown case this is a second call, which has to be harmless.
    manager->Shutdown();
  }
}

}  // namespace
