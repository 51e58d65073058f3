/*
 * Services are installed into a per-type slot and read back to show how long each install lasts.
 * Install returns a scope whose end puts back what the slot held before, so nested scopes unwind
 * in reverse order, as blocks do. KeepForRun gives up that restoration, and Join ties several
 * installs to one scope. The slots outlast the tests, so each test leaves them as it found them.
 */
#include "core/ServiceSlot.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A service whose default answers 0 and is unavailable.
class CountService : public InstallableService<CountService> {
 public:
  virtual ~CountService() = default;
  virtual bool IsAvailable() const { return false; }
  virtual int Count() const { return 0; }
};

class FixedCount : public CountService {
 public:
  explicit FixedCount(int count) : count_(count) {}
  bool IsAvailable() const override { return true; }
  int Count() const override { return count_; }

 private:
  int count_;
};

TEST(ServiceSlotTest, ScopesPutBackWhatTheyReplacedAndAKeptInstallStays) {
  EXPECT_FALSE(ServiceAvailable<CountService>());
  EXPECT_FALSE(CountService::IsInstalled());
  EXPECT_EQ(CountService::Get()->Count(), 0);
  {
    ServiceScope outer = CountService::Install(std::make_shared<FixedCount>(1));
    EXPECT_TRUE(ServiceAvailable<CountService>());
    EXPECT_TRUE(CountService::IsInstalled());
    {
      ServiceScope inner = CountService::Install(std::make_shared<FixedCount>(2));
      EXPECT_EQ(CountService::Get()->Count(), 2);
      // Null installs the declared default for the scope.
      ServiceScope none = CountService::Install(nullptr);
      EXPECT_FALSE(ServiceAvailable<CountService>());
      EXPECT_FALSE(CountService::IsInstalled());
    }
    // The null install was declared last and ends first, putting back 2; then the inner scope puts
    // back 1.
    EXPECT_EQ(CountService::Get()->Count(), 1);
    EXPECT_TRUE(CountService::IsInstalled());

    // A moved scope ends once, where its last owner ends.
    ServiceScope moved;
    {
      ServiceScope third = CountService::Install(std::make_shared<FixedCount>(3));
      // After the move, third ends without restoring anything, so 3 stays installed past its block
      // until moved ends; a second End does nothing.
      moved = std::move(third);
    }
    EXPECT_EQ(CountService::Get()->Count(), 3);
    moved.End();
    moved.End();
    EXPECT_EQ(CountService::Get()->Count(), 1);
  }
  EXPECT_EQ(CountService::Get()->Count(), 0);

  // A call keeps its service alive when the slot changes under it.
  const std::shared_ptr<CountService> running = CountService::Get();
  {
    // This scope remembers the present service. When it ends it puts that back even over the 4,
    // whose own scope was told not to.
    ServiceScope before = CountService::Install(CountService::Get());
    CountService::Install(std::make_shared<FixedCount>(4)).KeepForRun();
    EXPECT_EQ(CountService::Get()->Count(), 4);
    EXPECT_EQ(running->Count(), 0);
  }
  // Installing the current service first lets a test undo an install kept for the run.
  EXPECT_EQ(CountService::Get(), running);
}

// A second service, to see two installs joined in one scope.
class NameService : public InstallableService<NameService> {
 public:
  virtual ~NameService() = default;
  virtual bool IsAvailable() const { return false; }
};

class OfferedName : public NameService {
 public:
  bool IsAvailable() const override { return true; }
};

TEST(ServiceSlotTest, AJoinedScopeEndsBothInstallsAndKeepsBothForTheRun) {
  {
    ServiceScope both = CountService::Install(std::make_shared<FixedCount>(5));
    both.Join(NameService::Install(std::make_shared<OfferedName>()));
    EXPECT_EQ(CountService::Get()->Count(), 5);
    EXPECT_TRUE(ServiceAvailable<NameService>());
  }
  EXPECT_EQ(CountService::Get()->Count(), 0);
  EXPECT_FALSE(ServiceAvailable<NameService>());

  const std::shared_ptr<CountService> countBefore = CountService::Get();
  const std::shared_ptr<NameService> nameBefore = NameService::Get();
  {
    // Declared outside the block that keeps its installs, this scope ends later and returns both
    // slots to their starting services.
    ServiceScope undo = CountService::Install(countBefore);
    undo.Join(NameService::Install(nameBefore));
    {
      ServiceScope kept = CountService::Install(std::make_shared<FixedCount>(6));
      kept.Join(NameService::Install(std::make_shared<OfferedName>()));
      // Called once on the joined scope, this covers both installs: 6 and the offered name outlive
      // the block.
      kept.KeepForRun();
    }
    EXPECT_EQ(CountService::Get()->Count(), 6);
    EXPECT_TRUE(ServiceAvailable<NameService>());
  }
  EXPECT_EQ(CountService::Get(), countBefore);
  EXPECT_EQ(NameService::Get(), nameBefore);
}

}  // namespace
