/*
 * Checks how a TaskGroup runs its members one after another, each receiving the result of the one
 * before, and what the group reports meanwhile. The members are ProbeTasks whose work is a lambda,
 * so a test can look at the group, cancel it or add to it from inside a running member. A failure
 * or cancel in a member ends the run, and its outcome becomes the group's own, except where a
 * batch is set to go on. Most cases call Run directly on the test's thread; the last runs it on a
 * worker.
 */
#include "TasksTestSupport.h"
#include "tasks/TaskGroup.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace TasksTest;

// Members run in the order of the vector. The caller keeps its own pointers to them, so it can
// still change a member's work after the group is built and read its state after the run.
std::shared_ptr<TaskGroup> Group(const QString& name, const std::vector<std::shared_ptr<ProbeTask>>& members) {
  auto group = MakeTask<TaskGroup>();
  group->SetTaskName(name);
  for (const auto& member : members) group->AddTaskToGroup(member);
  return group;
}

// Each member adds one to the value it receives.
std::vector<std::shared_ptr<ProbeTask>> Counters(int count) {
  std::vector<std::shared_ptr<ProbeTask>> members;
  for (int i = 0; i < count; ++i) {
    auto member = Probe(QStringLiteral("M%1").arg(i + 1));
    // The value passed on shows how many members ran: three of them turn 10 into 13.
    member->work = [](ProbeTask&, const Variant& value) { return Variant(value.ToInt64() + 1); };
    members.push_back(member);
  }
  return members;
}

TEST(TaskGroup, EachMemberReceivesThePreviousResult) {
  auto members = Counters(3);
  auto group = Group(QStringLiteral("G"), members);
  EXPECT_EQ(group->Run(Variant(10)).ToInt64(), 13);
  EXPECT_EQ(members[0]->receivedParam.ToInt64(), 10);
  EXPECT_EQ(members[1]->receivedParam.ToInt64(), 11);
  EXPECT_EQ(members[2]->receivedParam.ToInt64(), 12);
  for (const auto& member : members) EXPECT_TRUE(member->IsFinished());
  EXPECT_FALSE(group->IsRunning());
  EXPECT_FALSE(group->HasError());
  EXPECT_TRUE(group->IsFinished());
}

TEST(TaskGroup, AnEmptyGroupReturnsItsParameter) {
  auto group = MakeTask<TaskGroup>();
  // With no member to change it, the parameter comes back as the result, and the run still counts
  // as finished.
  EXPECT_EQ(group->Run(Variant("v")).ToText(), QByteArray("v"));
  EXPECT_FALSE(group->IsRunning());
  EXPECT_EQ(group->ErrorCode(), 0);
  EXPECT_TRUE(group->IsFinished());
}

TEST(TaskGroup, ProgressCountsTheVisibleMembersDone) {
  auto members = Counters(4);
  auto group = Group(QStringLiteral("G"), members);
  int seen = -1;
  // Read from inside the second of four members, when one is done and this one is half way.
  members[1]->work = [&](ProbeTask& self, const Variant& value) {
    self.SetProgress(50);
    seen = group->GetProgress();
    return value;
  };
  EXPECT_EQ(group->GetProgress(), 0);
  group->Run(Variant(0));
  EXPECT_EQ(seen, 37);  // 50/4 + 1/4 x 100, truncated
  EXPECT_EQ(group->GetProgress(), 0);
}

TEST(TaskGroup, ProgressOfInvisibleMembersIsTheCurrentMembers) {
  auto members = Counters(2);
  // With no visible member there is nothing to count, so the group passes on the running member's
  // own 30.
  for (const auto& member : members) member->SetVisible(false);
  auto group = Group(QStringLiteral("G"), members);
  int seen = -1;
  members[1]->work = [&](ProbeTask& self, const Variant& value) {
    self.SetProgress(30);
    seen = group->GetProgress();
    return value;
  };
  group->Run(Variant(0));
  EXPECT_EQ(seen, 30);
}

TEST(TaskGroup, AFailingMemberStopsTheGroupWithItsFailure) {
  auto recorder = Recorder::Make();
  auto members = Counters(3);
  members[1]->work = [](ProbeTask& self, const Variant&) {
    self.SetOutcome(TaskOutcome::Failed("kaputt", "/a/b.jpg"));
    // A value returned along with a failure is dropped: the group's result is nil, not 5.
    return Variant(5);
  };
  auto group = Group(QStringLiteral("G"), members);
  group->SetOnFinish(recorder->Callback("Hit"));

  EXPECT_TRUE(group->Run(Variant(0)).IsNil());
  EXPECT_TRUE(group->ResultOfTask().IsNil());
  EXPECT_EQ(group->ErrorCode(), Task::kFailed);
  EXPECT_EQ(group->Failures(), std::vector<TaskOutcome>{TaskOutcome::Failed("kaputt", "/a/b.jpg")});
  EXPECT_TRUE(group->HasError());
  EXPECT_TRUE(group->IsFinished());
  // The third member never starts, since the failure before it ends the run.
  EXPECT_EQ(members[2]->runs.load(), 0);
  EXPECT_TRUE(group->IsRunning());
  EXPECT_EQ(group->GetProgress(), 100);  // no member left
  EXPECT_EQ(group->GetStates(), QString());

  ASSERT_TRUE(PumpUntil([&] { return recorder->hits.load() > 0; }));
  // Waits on after the first hit, so that a second finish call for the same failed run would show.
  PumpFor(30);
  EXPECT_EQ(recorder->hits.load(), 1);
}

TEST(TaskGroup, AFailingMembersOutcomeIsTheGroups) {
  struct Case {
    const char* name;
    TaskOutcome outcome;
  };
  // None of these outcomes is Done, so each one must stop the group, not only a plain failure.
  const Case cases[] = {
      {"failed", TaskOutcome::Failed("kaputt", "/a/b.jpg")},
      {"no input", TaskOutcome::NoInput()},
      {"locked", TaskOutcome::Locked("/a/b.jpg")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto members = Counters(2);
    members[0]->work = [&c](ProbeTask& self, const Variant&) {
      self.SetOutcome(c.outcome);
      return Variant();
    };
    // Two groups deep, so the outcome has to pass unchanged from the member to the inner group and
    // from there to the outer one.
    auto inner = Group(QStringLiteral("Inner"), members);
    auto outer = MakeTask<TaskGroup>();
    outer->AddTaskToGroup(inner);
    outer->Run(Variant(0));
    EXPECT_EQ(inner->Outcome(), c.outcome);
    EXPECT_EQ(outer->Outcome(), c.outcome);
    EXPECT_EQ(members[1]->runs.load(), 0);
  }
}

TEST(TaskGroup, WhileAMemberRunsTheGroupShowsIt) {
  auto members = Counters(2);
  members[1]->SetVisible(false);
  auto group = Group(QStringLiteral("Export"), members);
  QStringList names;
  QStringList states;
  for (const auto& member : members) {
    // Replaces the counting work, and reads the group's name and state while this member is the
    // current one.
    member->work = [&](ProbeTask& self, const Variant& value) {
      self.SetTaskInfo(QStringLiteral("state of ") + self.TaskName());
      names << group->TaskName();
      states << group->GetStates();
      return value;
    };
  }
  // Before the run the group already shows the state of its first member.
  EXPECT_EQ(group->GetStates(), members[0]->TaskInfo());
  group->Run(Variant(0));
  // An invisible member leaves the name of the last visible one.
  EXPECT_EQ(names, QStringList({"Export:M1", "Export:M1"}));
  EXPECT_EQ(states, QStringList({"state of M1", "state of M2"}));
  // Its own name once the run is over: a failure is told under it.
  EXPECT_EQ(group->TaskName(), QStringLiteral("Export"));
  // After a full run no member is current, so there is no state to show.
  EXPECT_EQ(group->GetStates(), QString());
}

TEST(TaskGroup, MembersRaiseItsPriorityAndNoneJoinDuringTheRun) {
  auto group = MakeTask<TaskGroup>();
  group->SetTaskPriority(3);
  group->AddTaskToGroup(Probe(QStringLiteral("Low"), 1));
  // A member can raise the group's priority but not lower it: 1 leaves it at 3, and 7 lifts it to
  // 7.
  EXPECT_EQ(group->TaskPriority(), 3);
  group->AddTaskToGroup(Probe(QStringLiteral("High"), 7));
  EXPECT_EQ(group->TaskPriority(), 7);
  // A null member is ignored.
  group->AddTaskToGroup(nullptr);

  // Its priority of 9 is above the group's 7, so joining during the run would show in the priority
  // as well as in the run count.
  auto late = Probe(QStringLiteral("Late"), 9);
  auto adder = Probe(QStringLiteral("Adder"));
  adder->work = [&](ProbeTask&, const Variant& value) {
    group->AddTaskToGroup(late);
    return value;
  };
  group->AddTaskToGroup(adder);
  group->Run(Variant());
  EXPECT_EQ(group->TaskPriority(), 7);
  EXPECT_EQ(late->runs.load(), 0);
}

TEST(TaskGroup, CancelAndStopReachTheCurrentMember) {
  auto members = Counters(3);
  auto group = Group(QStringLiteral("G"), members);
  // An empty group has no member to ask, so the answer is false.
  EXPECT_FALSE(MakeTask<TaskGroup>()->ReqStop());
  bool stopAnswer = false;
  members[1]->stopAnswer = [] { return true; };
  members[1]->work = [&](ProbeTask&, const Variant& value) {
    // Called while the second member is current, so the group's answer is the true that this
    // member's stopAnswer gives.
    stopAnswer = group->ReqStop();
    // The member still returns a value after this, yet it ends as cancelled, the group's result is
    // nil and the third member does not run.
    group->ReqCancel();
    return value;
  };
  EXPECT_TRUE(group->Run(Variant(0)).IsNil());
  EXPECT_TRUE(stopAnswer);
  EXPECT_TRUE(members[1]->IsCanceled());
  EXPECT_EQ(members[1]->ErrorCode(), Task::kCanceled);
  EXPECT_EQ(group->ErrorCode(), Task::kCanceled);
  EXPECT_TRUE(group->IsCanceled());
  EXPECT_EQ(members[2]->runs.load(), 0);
}

// A stop that reaches a job while its member writes what it cannot take back (the member has
// committed its run) is refused: one piece of work runs to its end, done as the disk says. A
// batch of independent files is not committed by a member: it stops before its next file. A
// stop that came before the commit stops the member there.
TEST(TaskGroup, ACommittedMemberTakesNoCancelAndCarriesItsJobOn) {
  using Kind = TaskOutcome::Kind;
  // One row sets when the stop comes and whether the group is a batch, then gives the outcome
  // expected of the first member and of the group. laterRuns is how often the second member runs:
  // 1 if the job carries on, 0 if it stops.
  struct Case {
    const char* name;
    bool batch;
    bool stopFirst;  // the stop comes before the member commits
    bool commits;
    Kind member;
    Kind group;
    int laterRuns;
  };
  const Case cases[] = {
      {"one piece of work", false, false, true, Kind::Done, Kind::Done, 1},
      {"a batch of files", true, false, true, Kind::Done, Kind::Cancelled, 0},
      {"stopped before the commit", false, true, false, Kind::Cancelled, Kind::Cancelled, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto members = Counters(2);
    auto group = Group(QStringLiteral("G"), members);
    group->SetGoesOnAfterFailure(c.batch);
    bool committed = false;
    members[0]->work = [&](ProbeTask& self, const Variant& value) {
      // A cancel that comes first makes CommitRun answer false, and the member ends cancelled
      // although it returns a value.
      if (c.stopFirst) group->ReqCancel();
      committed = self.CommitRun();
      // The member is past its commit, so it stays Done in both rows that get here. Only the batch
      // takes the cancel, and it stops before the second member.
      if (committed) group->ReqCancel();
      return value;
    };
    group->Run(Variant(0));
    EXPECT_EQ(committed, c.commits);
    EXPECT_EQ(members[0]->IsCommitted(), c.commits);
    EXPECT_EQ(members[0]->Outcome().kind, c.member);
    EXPECT_EQ(group->Outcome().kind, c.group);
    EXPECT_EQ(members[1]->runs.load(), c.laterRuns);
    EXPECT_TRUE(group->IsFinished());
  }
}

TEST(TaskGroup, TheWindowMayReadARunningGroupFromAnotherThread) {
  constexpr int kMembers = 200;
  auto group = MakeTask<TaskGroup>();
  group->SetTaskName(QStringLiteral("G"));
  std::vector<std::shared_ptr<ProbeTask>> members;
  for (int i = 0; i < kMembers; ++i) {
    auto member = Probe(QStringLiteral("M%1").arg(i));
    member->work = [](ProbeTask& self, const Variant& value) {
      // Steps from 0 to 100 in every member, so the reader meets many changes of progress and of
      // the current member.
      for (int p = 0; p <= 100; p += 10) self.SetProgress(p);
      return value;
    };
    members.push_back(member);
    group->AddTaskToGroup(member);
  }
  // Atomic because the worker sets it while this thread polls it.
  std::atomic<bool> done{false};
  int outOfRange = 0;
  std::thread worker([&] {
    group->Run(Variant());
    done = true;
  });
  // Reads without a pause while the members change. Bad values are counted and checked once after
  // the join, which keeps the loop fast. The state and name are read only to overlap with the run,
  // so their values are not checked.
  while (!done) {
    const int progress = group->GetProgress();
    if (progress < 0 || progress > 100) ++outOfRange;
    group->GetStates();
    group->TaskName();
  }
  worker.join();
  EXPECT_EQ(outOfRange, 0);
  for (const auto& member : members) EXPECT_TRUE(member->IsFinished());
}

}  // namespace
