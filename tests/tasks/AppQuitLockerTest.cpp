#include "tasks/AppQuitLocker.h"

#include <gtest/gtest.h>

TEST(AppQuitLockerTest, CountsTheTokensAlive) {
  const int before = AppQuitLocker::Count();
  auto first = AppQuitLocker::Create();
  auto second = AppQuitLocker::Create();
  EXPECT_TRUE(first->Name.isEmpty());
  EXPECT_EQ(AppQuitLocker::Count(), before + 2);
  auto shared = first;
  first.reset();
  EXPECT_EQ(AppQuitLocker::Count(), before + 2);  // still referenced
  shared.reset();
  EXPECT_EQ(AppQuitLocker::Count(), before + 1);
  second.reset();
  EXPECT_EQ(AppQuitLocker::Count(), before);
}
