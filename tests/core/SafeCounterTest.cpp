/*
 * A shared counter is checked for the value each change returns, first on one thread and then
 * under contention from eight.
 */
#include "core/SafeCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

TEST(SafeCounter, UpDownAddSet) {
  SafeCounter c(10);
  EXPECT_EQ(c.Up(), 11);
  EXPECT_EQ(c.Down(), 10);
  EXPECT_EQ(c.Add(-15), -5);
  c.SetValue(42);
  EXPECT_EQ(c.GetValue(), 42);
}

TEST(SafeCounter, ConcurrentUpsGetEveryValueOnce) {
  constexpr int kThreads = 8;
  constexpr int kCalls = 100000;
  SafeCounter c(1000);
  std::vector<std::vector<int64_t>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      seen[t].reserve(kCalls);
      for (int i = 0; i < kCalls; ++i) seen[t].push_back(c.Up());
    });
  }
  for (auto& thread : threads) thread.join();
  std::vector<int64_t> all;
  for (const auto& values : seen) all.insert(all.end(), values.begin(), values.end());
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), size_t{kThreads * kCalls});
  // Eight threads make 800000 calls, so the sorted results must run from 1001 to 801000; a lost or
  // repeated step would break the run at its place.
  for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], 1001 + static_cast<int64_t>(i));
  EXPECT_EQ(c.GetValue(), 1000 + kThreads * kCalls);
}

}  // namespace
