#include "fileops/VolumeWrite.h"

#include "support/HeldVolume.h"
#include "support/OwnMountTable.h"
#include "support/TestSupport.h"
#include "tasks/AppQuitLocker.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace {

namespace fs = std::filesystem;

// The quit waits, within its bound, for a change that runs, and not at all for one still
// queued behind a share that does not answer: that one holds no token.
TEST(VolumeWriteTest, OnlyAChangeThatRunsHoldsTheQuit) {
  TestSupport::ScopedTempDir root;
  const fs::path share = root.Path() / "share";
  fs::create_directories(share);
  const TestSupport::OwnMountTable table({{share, "fuse.sshfs"}});
  const int64_t before = AppQuitLocker::Count();

  // Shared with the share's thread, which may outlive the test's frame if the test fails.
  struct Gate {
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    void Open() {
      {
        std::lock_guard lock(mutex);
        open = true;
      }
      released.notify_all();
    }
  };
  const auto gate = std::make_shared<Gate>();
  TestSupport::OnExit release([gate] { gate->Open(); });
  bool landed = false;
  VolumeWrite::Run<int>(
      QStringLiteral("job"), share / "a",
      [gate] {
        std::unique_lock lock(gate->mutex);
        gate->released.wait(lock, [&] { return gate->open; });
        return 1;
      },
      [&](int) { landed = true; });
  EXPECT_FALSE(landed);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return AppQuitLocker::Count() == before + 1; }));
  gate->Open();
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return landed; }));
  EXPECT_EQ(AppQuitLocker::Count(), before);

  bool queuedLanded = false;
  {
    TestSupport::HeldVolume volume(share);
    ASSERT_TRUE(volume.Hangs());
    VolumeWrite::Run<int>(QStringLiteral("job"), share / "a", [] { return 1; }, [&](int) { queuedLanded = true; });
    TestSupport::PumpFor(50);
    EXPECT_EQ(AppQuitLocker::Count(), before);
  }
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return queuedLanded; }));
}

}  // namespace
