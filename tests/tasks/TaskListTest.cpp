/*
 * Checks the order, null handling, removal and cloning of the task queue. A typical test fills a
 * TaskList and then empties it through Drain, which turns the order of removal into a list of
 * names to compare. Draining uses the queue up, so checks on a filled queue come before it. No
 * worker or event loop takes part, except that one case also posts a null to a TaskMng.
 */
#include "TasksTestSupport.h"
#include "tasks/TaskList.h"
#include "tasks/TaskMng.h"

#include <gtest/gtest.h>

namespace {

using namespace TasksTest;

QStringList Drain(TaskList& queue) {
  QStringList names;
  while (std::shared_ptr<Task> task = queue.NextTask()) names << task->TaskName();
  return names;
}

TEST(TaskList, HigherPriorityFirstAndFirstInFirstOutAmongEquals) {
  TaskList queue;
  queue.AddTask(Probe("a", 5));
  queue.AddTask(Probe("b", 5));
  queue.AddTask(Probe("c", 3));
  queue.AddTask(Probe("d", 5));
  queue.AddTask(Probe("e", 7));
  EXPECT_EQ(queue.Length(), 5);
  // The three tasks of priority 5 stay in the order a, b, d although c was added between them.
  EXPECT_EQ(Drain(queue), QStringList({"e", "a", "b", "d", "c"}));
  EXPECT_EQ(queue.NextTask(), nullptr);
  EXPECT_EQ(queue.Length(), 0);
}

TEST(TaskList, ABatchKeepsItsOrderAmongEqualPriorities) {
  TaskList queue;
  queue.AddTask(Probe("x", 4));
  queue.AddTask(Probe("y", 2));
  // The null is skipped without ending the batch: 2 tasks before plus 3 from here make 5.
  queue.AddTasks({Probe("p1", 4), nullptr, Probe("p2", 4), Probe("p3", 4)});
  EXPECT_EQ(queue.Length(), 5);
  EXPECT_EQ(Drain(queue), QStringList({"x", "p1", "p2", "p3", "y"}));
}

TEST(TaskList, NullTasksAreNeverQueued) {
  TaskList queue;
  queue.AddTask(Probe("only", 1));
  queue.AddTask(nullptr);
  queue.AddTasks({});
  EXPECT_EQ(queue.Length(), 1);
  EXPECT_EQ(Drain(queue), QStringList({"only"}));

  TaskMng manager;
  manager.AddTask(nullptr);
  EXPECT_EQ(manager.TaskCount(), 0);
}

TEST(TaskList, RemoveTakesTheIdenticalTaskOnly) {
  TaskList queue;
  auto a = Probe("a", 1);
  auto twin = Probe("a", 1);
  queue.AddTask(a);
  queue.AddTask(Probe("b", 1));
  // The twin has the same name and priority, so a comparison by anything but identity would remove
  // a.
  EXPECT_EQ(queue.Remove(twin), nullptr);
  EXPECT_EQ(queue.Length(), 2);
  EXPECT_EQ(queue.Remove(a), a);
  EXPECT_EQ(Drain(queue), QStringList({"b"}));
}

TEST(TaskList, ACloneIsAPlainListOfTheSameTasks) {
  TaskList queue;
  queue.AddTasks({Probe("a", 2), Probe("b", 1)});
  std::shared_ptr<BlockingList<Task>> copy = queue.Clone();
  EXPECT_EQ(dynamic_cast<TaskList*>(copy.get()), nullptr);
  EXPECT_EQ(copy->Length(), 2);
  EXPECT_EQ(copy->Shift()->TaskName(), QStringLiteral("a"));
  EXPECT_EQ(Drain(queue), QStringList({"a", "b"}));
}

}  // namespace
