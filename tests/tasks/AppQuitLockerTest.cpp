/*
 * Checks that the count AppQuitLocker keeps for the whole process equals the number of live
 * tokens: Create() adds one, and the end of the last shared_ptr to a token takes one away. Each
 * case calls Init() first and drops its tokens before it ends, so that the next case finds zero.
 */
#include "tasks/AppQuitLocker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Other tests of this binary may hold tokens of their own only while they run, so each case
// starts from no live token.
TEST(AppQuitLockerTest, CountsEachLiveTokenOnceAndReleasesOnlyItsOwn) {
  AppQuitLocker::Init();
  ASSERT_EQ(AppQuitLocker::Count(), 0);
  auto first = AppQuitLocker::Create();
  EXPECT_EQ(AppQuitLocker::Count(), 1);
  auto second = AppQuitLocker::Create(QStringLiteral("x"));
  EXPECT_EQ(AppQuitLocker::Count(), 2);
  EXPECT_TRUE(first->Name.isEmpty());
  EXPECT_EQ(second->Name, QStringLiteral("x"));

  // Copies the pointer, not the token, so the count stays 2 until shared goes as well.
  auto shared = first;
  first.reset();
  EXPECT_EQ(AppQuitLocker::Count(), 2) << "still held";
  shared.reset();
  EXPECT_EQ(AppQuitLocker::Count(), 1);
  EXPECT_EQ(second->Name, QStringLiteral("x")) << "the other token is untouched";
  second.reset();
  EXPECT_EQ(AppQuitLocker::Count(), 0);
}

TEST(AppQuitLockerTest, InitAgainKeepsLiveTokensCounted) {
  AppQuitLocker::Init();
  auto token = AppQuitLocker::Create();
  // If this second call set the count back to 0, dropping the token below would leave -1.
  AppQuitLocker::Init();
  EXPECT_EQ(AppQuitLocker::Count(), 1);
  token.reset();
  EXPECT_EQ(AppQuitLocker::Count(), 0);
}

TEST(AppQuitLockerTest, ThreadsMakingAndDroppingTokensEndAtZero) {
  AppQuitLocker::Init();
  constexpr int kThreads = 8;
  constexpr int kTokensEach = 10000;
  std::atomic<int> running = kThreads;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&running] {
      std::vector<std::shared_ptr<AppQuitLocker>> held;
      for (int i = 0; i < kTokensEach; ++i) {
        held.push_back(AppQuitLocker::Create());
        // No worker holds more than four tokens, so eight workers hold at most 8 x 4 = 32, the
        // upper bound below.
        if (held.size() == 4) held.clear();
      }
      held.clear();
      --running;
    });
  }
  int64_t lowest = 0;
  int64_t highest = 0;
  while (running > 0) {
    const int64_t count = AppQuitLocker::Count();
    lowest = std::min(lowest, count);
    highest = std::max(highest, count);
  }
  for (auto& worker : workers) worker.join();
  EXPECT_GE(lowest, 0);
  EXPECT_LE(highest, kThreads * 4);
  EXPECT_EQ(AppQuitLocker::Count(), 0);
}
