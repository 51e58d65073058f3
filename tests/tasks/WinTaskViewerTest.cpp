/*
 * Exercises the task window at three levels: fed by hand with probe tasks, as a plain fading
 * window, and as opened by a task manager. Update receives the active tasks and the number still
 * waiting and turns them into rows, while a row's button carries a cancel request back to its
 * task. Times are in microseconds on a fake clock, so a test first advances the clock and then
 * pumps the event loop to let a fade take its next step. The manager tests also hold a blocking
 * task at a gate, so the manager stays busy until the test opens it.
 */
#include "TaskMngTestSupport.h"
#include "core/Clock.h"
#include "messages/MC.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

using namespace TasksTest;

// A task whose state text cannot be read.
class BrokenStateTask : public ProbeTask {
 public:
  // Update reads this text for the row, so the throw makes it fail partway. The message "state"
  // comes back in the logged line.
  QString GetStates() override { throw IOException(QStringLiteral("state")); }
};

// Gives Update and EXPECT_EQ a real vector, since a bare braced list has no type that a macro
// comparison could use.
std::vector<std::shared_ptr<Task>> Tasks(std::initializer_list<std::shared_ptr<Task>> tasks) { return tasks; }

TEST(WinTaskViewer, RowsFollowTheTasksAndTheWaitingLineCountsTheRest) {
  WinTaskViewer window;
  EXPECT_EQ(window.windowTitle(), MC::Orvel());
  // This is the size before the first Update. Update then sets the height from the row count, so
  // even a single row ends at 144 and not at 149.
  EXPECT_EQ(window.size(), QSize(364, 149));
  auto a = Probe("Alpha");
  a->SetProgress(40);
  a->SetTaskInfo("copying");
  auto b = Probe("Beta");

  window.Update(Tasks({a, b}), 0);
  // Rows are 120 pixels apart, with 24 more for the waiting line: 24 + 2 x 120 = 264. The second
  // row's controls lie 120 below the first row's, so its name is at 17 + 120 = 137.
  EXPECT_EQ(window.height(), 264);
  EXPECT_EQ(window.STTaskName(0)->y(), 17);
  EXPECT_EQ(window.STTaskName(1)->y(), 137);
  EXPECT_EQ(window.PBCancel(1)->geometry(), QRect(277, 212, 69, 20));
  // The separator and the waiting line keep their distance from the bottom edge, so they move
  // whenever the number of rows changes.
  EXPECT_EQ(window.Separator1()->y(), 264 - 27);
  EXPECT_EQ(window.STWait()->y(), 264 - 21);
  EXPECT_EQ(window.STWait()->text(), QStringLiteral("処理待ち：なし"));
  EXPECT_EQ(window.STTaskName(0)->text(), QStringLiteral("Alpha"));
  EXPECT_EQ(window.STTaskInfo(0)->text(), QStringLiteral("copying"));
  EXPECT_EQ(window.PBarTaskProgress(0)->maximum(), 100);
  EXPECT_EQ(window.PBarTaskProgress(0)->value(), 40);
  // Qt shows a bar whose minimum and maximum are both 0 as a busy indicator.
  EXPECT_EQ(window.PBarTaskProgress(1)->maximum(), 0);  // no known end
  EXPECT_TRUE(window.PBCancel(1)->isEnabled());
  EXPECT_EQ(window.ActiveTasks(), Tasks({a, b}));

  // Going back to one row shrinks the window to 24 + 120 = 144. The second argument appears in the
  // waiting line as a count, where 0 has its own wording.
  window.Update(Tasks({a}), 5);
  EXPECT_EQ(window.STWait()->text(), QStringLiteral("処理待ち：5項目"));
  EXPECT_EQ(window.height(), 144);
}

TEST(WinTaskViewer, SurplusRowsAreHiddenAndShownAgainWithoutNewControls) {
  WinTaskViewer window;
  window.Update(Tasks({Probe("a"), Probe("b"), Probe("c")}), 0);
  // Baseline for the check below: a row that comes back must reuse its hidden labels, so this
  // number may not grow.
  const int labels = int(window.findChildren<QLabel*>().size());
  EXPECT_EQ(window.GetCrCount(), 3);

  window.Update(Tasks({Probe("a")}), 0);
  // The count covers the rows that were created, including the hidden ones, so it does not fall
  // with the number of tasks.
  EXPECT_EQ(window.GetCrCount(), 3);
  for (int row : {1, 2}) {
    // isHidden tells the state of the control itself. isVisible would be false for every row here,
    // because the window is never shown.
    EXPECT_TRUE(window.STTaskName(row)->isHidden()) << row;
    EXPECT_TRUE(window.STTaskInfo(row)->isHidden()) << row;
    EXPECT_TRUE(window.PBarTaskProgress(row)->isHidden()) << row;
    EXPECT_TRUE(window.PBCancel(row)->isHidden()) << row;
  }
  EXPECT_FALSE(window.STTaskName(0)->isHidden());

  window.Update(Tasks({Probe("a"), Probe("b")}), 0);
  EXPECT_FALSE(window.STTaskName(1)->isHidden());
  EXPECT_FALSE(window.PBCancel(1)->isHidden());
  EXPECT_TRUE(window.STTaskName(2)->isHidden());
  EXPECT_EQ(int(window.findChildren<QLabel*>().size()), labels);
  // A reused row must carry the new task's text and not what it held before it was hidden.
  EXPECT_EQ(window.STTaskName(1)->text(), QStringLiteral("b"));
}

TEST(WinTaskViewer, StopAsksTheRowsTaskToCancelAndShowsItWaiting) {
  LogCapture log;
  WinTaskViewer window;
  auto a = Probe("Alpha");
  a->SetProgress(30);
  auto b = Probe("Beta");
  window.Update(Tasks({a, b}), 0);
  window.PBCancel(0)->click();
  EXPECT_TRUE(a->IsCanceled());
  EXPECT_FALSE(b->IsCanceled());
  // The request takes effect in the row at once, without another Update: the text changes, the 30
  // percent gives way to the busy bar, and the button is disabled so that it cannot be pressed
  // twice.
  EXPECT_EQ(window.STTaskInfo(0)->text(), QStringLiteral("処理の中断を待っています..."));
  EXPECT_EQ(window.PBarTaskProgress(0)->maximum(), 0);
  EXPECT_FALSE(window.PBCancel(0)->isEnabled());

  // A later update keeps the row waiting for the stop.
  window.Update(Tasks({a, b}), 0);
  EXPECT_EQ(window.STTaskInfo(0)->text(), QStringLiteral("処理の中断を待っています..."));
  EXPECT_FALSE(window.PBCancel(0)->isEnabled());
  // One line for the whole test: the second Update shows the waiting state again without logging
  // another request.
  EXPECT_EQ(log.Take("Task:"), QStringList({"Task:Alpha|Accept to cancellation request.wait for stop."}));
}

TEST(WinTaskViewer, StopWithoutATaskAndUpdatesOfNothingChangeNothing) {
  WinTaskViewer window;
  auto a = Probe("Alpha");
  window.Update(Tasks({a}), 2);
  window.ChangeCount(2);  // a second row without a task
  window.PBCancel(1)->click();
  window.CancelTask(7);
  window.CancelTask(-1);
  EXPECT_FALSE(a->IsCanceled());
  // A click on a row without a task must not put that row into the waiting state, which would
  // disable the button.
  EXPECT_TRUE(window.PBCancel(1)->isEnabled());

  // An empty task list makes Update return with nothing changed. The waiting count stays at 2
  // although 9 is passed, and the active tasks are kept.
  window.Update({}, 9);
  EXPECT_EQ(window.STWait()->text(), QStringLiteral("処理待ち：2項目"));
  EXPECT_EQ(window.ActiveTasks(), Tasks({a}));
  window.SetMsg(5, "x", "y", 1, false);  // a missing row is ignored
  EXPECT_EQ(window.GetCrCount(), 2);
}

TEST(WinTaskViewer, AClosedWindowIgnoresUpdates) {
  WinTaskViewer window;
  // The window was never shown, so it closes at once and needs no fade.
  window.close();
  ASSERT_TRUE(window.IsClosed());
  window.Update(Tasks({Probe("a"), Probe("b")}), 4);
  // One row and a waiting line without a count are what the window starts with, so neither the two
  // tasks nor the 4 got through.
  EXPECT_EQ(window.GetCrCount(), 1);
  EXPECT_EQ(window.STWait()->text(), QStringLiteral("処理待ち："));
}

TEST(WinTaskViewer, AFailingUpdateIsLoggedAndClosesTheWindow) {
  LogCapture log;
  // The error would otherwise go on to the system log. The guard puts the default back even when
  // an ASSERT leaves the test early.
  ErrMng::SetSyslogSink([](int, const QString&) {});
  TestSupport::OnExit restoreSyslog([] { ErrMng::SetSyslogSink(nullptr); });
  auto clock = std::make_shared<Clock::FakeClock>(1'000'000);
  Clock::ScopedClock scoped(clock);
  WinTaskViewer window;
  window.Show();
  auto broken = MakeTask<BrokenStateTask>();
  // The exception must stay inside Update. A healthy task ahead of the broken one does not keep
  // the window open.
  window.Update(Tasks({Probe("fine"), broken}), 0);
  EXPECT_EQ(log.Take("!"), QStringList({"!WinTaskVewer|Error@Update: Exception:IOException;state"}));
  EXPECT_FALSE(window.IsShown());  // fading out
  // The fade lasts 1'000'000, so this jump passes its end and the next step closes the window.
  clock->Advance(1'000'001);
  ASSERT_TRUE(PumpUntil([&] { return window.IsClosed(); }));
}

TEST(FadingWindow, FadesInOnTheFirstShowAndOutBeforeClosing) {
  auto clock = std::make_shared<Clock::FakeClock>(1'000'000);
  Clock::ScopedClock scoped(clock);
  FadingWindow window;
  window.Show();
  EXPECT_TRUE(window.IsShown());
  EXPECT_DOUBLE_EQ(window.windowOpacity(), 0.0);
  // Each step reads the clock: the next step after a jump lands exactly on its value.
  clock->Advance(500'000);
  ASSERT_TRUE(PumpUntil([&] { return window.windowOpacity() > 0.0; }));
  // Qt keeps the opacity in steps of 1/255, so 0.5 does not read back exactly.
  EXPECT_NEAR(window.windowOpacity(), 0.5, 0.01);
  clock->Advance(600'000);
  ASSERT_TRUE(PumpUntil([&] { return window.windowOpacity() > 0.5; }));
  EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);

  window.Show();  // shown already: no new fade
  EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);

  // close only starts the fade. IsShown turns false immediately, while IsClosed has to wait for
  // the last step.
  window.close();
  EXPECT_FALSE(window.IsShown());
  EXPECT_FALSE(window.IsClosed());
  clock->Advance(250'000);
  ASSERT_TRUE(PumpUntil([&] { return window.windowOpacity() < 1.0; }));
  EXPECT_NEAR(window.windowOpacity(), 0.75, 0.01);
  clock->Advance(800'000);
  ASSERT_TRUE(PumpUntil([&] { return window.IsClosed(); }));
  EXPECT_FALSE(window.isVisible());

  FadingWindow hidden;
  hidden.Show();
  hidden.Hide();
  EXPECT_FALSE(hidden.IsShown());
  hidden.close();  // not shown: closes at once
  EXPECT_TRUE(hidden.IsClosed());
}

// The manager's window, on the fake clock.
class TaskViewerOfManager : public ::testing::Test {
 protected:
  // The fake clock must be in place before Post, because the delay before the window opens is
  // measured from the first post.
  void SetUp() override { Clock::Install(clock_); }
  void TearDown() override {
    // The gate has to open first, or the blocked task would never end and the wait below could not
    // succeed. The real clock returns last, after the pumping has let remaining window work run on
    // the fake one.
    gate_->Open();
    if (manager_) {
      WaitUntil([&] { return !manager_->IsRunning(); });
      manager_->Update();
      ReleaseManager(manager_);
    }
    PumpFor(20);
    Clock::Install(nullptr);
  }
  // Leaves the manager in a fixed state: "Busy" is running and held at the gate, and "Next" is
  // waiting behind it. The wait for the gate makes sure that the task has really started before a
  // test moves the clock.
  void Post(bool showViewer, bool visible = true) {
    manager_ = Manager(1, showViewer);
    auto task = Blocker("Busy", gate_);
    task->SetVisible(visible);
    manager_->AddTask(task);
    manager_->AddTask(Probe("Next"));
    ASSERT_TRUE(gate_->AwaitEntered(1));
  }

  std::shared_ptr<Clock::FakeClock> clock_ = std::make_shared<Clock::FakeClock>(10'000'000);
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
  std::shared_ptr<InspectableManager> manager_;
};

TEST_F(TaskViewerOfManager, NeverOpensForAManagerThatDoesNotShowIt) {
  LogCapture log;
  Post(false);
  clock_->Advance(5'000'000);
  manager_->Update();
  EXPECT_EQ(manager_->Window(), nullptr);
  EXPECT_TRUE(log.Take("TaskMng|Open").isEmpty());
}

TEST_F(TaskViewerOfManager, OpensMoreThanTwoSecondsAfterTheFirstPostAtTheBottomRightAndClosesWhenIdle) {
  LogCapture log;
  Post(true);
  const QString id = QString::number(manager_->ThreadID);
  // The delay must be exceeded: at exactly 2'000'000 nothing opens, and one microsecond more is
  // enough. The manager opens the window from its own Update, so each jump is followed by a call.
  clock_->Advance(2'000'000);
  manager_->Update();
  EXPECT_EQ(manager_->Window(), nullptr);

  clock_->Advance(1);
  manager_->Update();
  // QPointer turns null when the window is deleted, which makes the deletion visible at the end of
  // the test.
  QPointer<WinTaskViewer> window = manager_->Window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(log.Take("TaskMng|Open"), QStringList({"TaskMng|Open task viewer for Thread:ID=" + id}));
  EXPECT_TRUE(window->IsShown());
  EXPECT_EQ(window->STTaskName(0)->text(), QStringLiteral("Busy"));
  EXPECT_EQ(window->STWait()->text(), QStringLiteral("処理待ち：1項目"));
  // The available geometry leaves out areas such as a task bar. The window keeps 10 pixels from
  // its right and bottom edges.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(window->x(), area.x() + area.width() - window->width() - 10);
  EXPECT_EQ(window->y(), area.y() + area.height() - window->height() - 10);

  gate_->Open();
  ASSERT_TRUE(WaitUntil([&] { return !manager_->IsRunning(); }));
  manager_->Update();
  // The manager lets go of the window as soon as it is idle, while the window itself lives on
  // until its fade ends.
  EXPECT_EQ(manager_->Window(), nullptr);
  EXPECT_EQ(log.Take("TaskMng|Close"), QStringList({"TaskMng|Close task viewer for Thread:ID=" + id}));
  clock_->Advance(1'000'001);
  EXPECT_TRUE(PumpUntil([&] { return window.isNull(); }));  // faded out, closed and deleted
}

// At the application's end no event loop runs again to end a fade and delete the window.
TEST_F(TaskViewerOfManager, AtTheApplicationsEndTheWindowGoesAtOnceOpenOrFadingOut) {
  for (const bool fading : {false, true}) {
    SCOPED_TRACE(fading ? "fading out" : "open");
    Post(true);
    clock_->Advance(2'000'001);
    manager_->Update();
    QPointer<WinTaskViewer> window = manager_->Window();
    ASSERT_NE(window, nullptr);
    gate_->Open();
    ASSERT_TRUE(WaitUntil([&] { return !manager_->IsRunning(); }));
    if (fading) {
      manager_->Update();  // idle: the window starts to fade out
      ASSERT_EQ(manager_->Window(), nullptr);
      ASSERT_FALSE(window.isNull());
    }
    // Nothing pumps the event loop between this call and the check, so the window has to be
    // deleted within the call, even in the middle of a fade.
    TaskMng::ShutdownAll();
    EXPECT_TRUE(window.isNull());
    ASSERT_TRUE(ReleaseManager(manager_));
    // The old gate is open already and would let the next round's task straight through.
    gate_ = std::make_shared<Gate>();
  }
}

TEST_F(TaskViewerOfManager, AnInvisibleFirstTaskLeavesTheWindowAlone) {
  LogCapture log;
  Post(true, false);
  // This is well past the two seconds, so it is the invisible running task that keeps the window
  // closed. The visible task waiting behind it does not open it either.
  clock_->Advance(3'000'000);
  manager_->Update();
  EXPECT_EQ(manager_->Window(), nullptr);
  EXPECT_TRUE(log.Take("TaskMng|Open").isEmpty());
}

}  // namespace
