/*
 * Exercises a list of shared pointers as a stack and as a queue, then under concurrent appends.
 * Most checks drain the list through Values and compare the numbers, so they test content and
 * order together. The last test lets four writers append while the main thread keeps taking
 * batches away, then accounts for every value.
 */
#include "core/BlockingList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Item {
  int value;
};

// Empties the list from the front. A null element would end the loop early, so lists holding one
// are checked by length instead.
std::vector<int> Values(BlockingList<Item>& list) {
  std::vector<int> values;
  while (auto item = list.Shift()) values.push_back(item->value);
  return values;
}

std::shared_ptr<Item> Make(int value) { return std::make_shared<Item>(Item{value}); }

TEST(BlockingList, StackAndQueueOperations) {
  BlockingList<Item> list;
  EXPECT_EQ(list.Pop(), nullptr);
  EXPECT_EQ(list.Shift(), nullptr);
  list.Push(Make(1));
  list.Push(Make(2));
  list.Push(Make(3));
  EXPECT_EQ(list.Pop()->value, 3);
  EXPECT_EQ(list.Shift()->value, 1);
  list.Unshift(Make(4));
  EXPECT_EQ(list.Length(), 2);
  EXPECT_EQ(Values(list), (std::vector<int>{4, 2}));

  list.Push(nullptr);  // null is an element like any other
  EXPECT_EQ(list.Length(), 1);
  list.Push(Make(5));
  list.Clear();
  EXPECT_EQ(list.Length(), 0);
  EXPECT_EQ(list.Pop(), nullptr);
}

TEST(BlockingList, RemoveTakesTheFirstOccurrenceOnly) {
  BlockingList<Item> list;
  // The same pointer goes in twice, giving a, 2, a; removing the first leaves 2, a, which the two
  // shifts below confirm.
  auto a = Make(1);
  list.Append(a);
  list.Append(Make(2));
  list.Append(a);
  EXPECT_EQ(list.Remove(a), a);
  EXPECT_EQ(list.Length(), 2);
  EXPECT_EQ(list.Shift()->value, 2);
  EXPECT_EQ(list.Shift(), a);
}

TEST(BlockingList, CloneCopiesAndLeavesTheListAlone) {
  BlockingList<Item> list;
  for (int i = 1; i <= 3; ++i) list.Append(Make(i));
  auto copy = list.Clone();
  EXPECT_EQ(list.Length(), 3);
  EXPECT_EQ(Values(*copy), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
}

TEST(BlockingList, CloneAndClearWhileFourThreadsAppendLosesAndRepeatsNothing) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 20000;
  BlockingList<Item> list;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    // The writer number is captured by value, because the loop changes it while the threads run.
    writers.emplace_back([&list, t] {
      for (int i = 0; i < kPerThread; ++i) list.Append(Make(t * kPerThread + i));
    });
  }
  std::vector<int> taken;
  auto takeAll = [&] {
    auto batch = list.CloneAndClear();
    for (int value : Values(*batch)) taken.push_back(value);
  };
  for (int round = 0; round < 200; ++round) takeAll();
  for (auto& writer : writers) writer.join();
  // With the writers joined, this collects what was appended after the last round.
  takeAll();

  ASSERT_EQ(taken.size(), size_t(kThreads * kPerThread));
  // Every value once, and each writer's values in the order it appended them.
  std::vector<int> seen(kThreads * kPerThread, 0);
  std::map<int, int> lastOfWriter;
  int outOfOrder = 0;
  for (int value : taken) {
    ++seen[value];
    // Values encode their writer: 45000 / 20000 is writer 2, at its item 5000.
    const int writer = value / kPerThread;
    auto last = lastOfWriter.find(writer);
    if (last != lastOfWriter.end() && last->second > value) ++outOfOrder;
    lastOfWriter[writer] = value;
  }
  // Counting the entries equal to 1 rules out losses and repeats alike.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), kThreads * kPerThread);
  EXPECT_EQ(outOfOrder, 0);
  EXPECT_EQ(list.Length(), 0);
}

}  // namespace
