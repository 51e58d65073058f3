#include "fileops/VolumeWrite.h"

#include "core/TextFileIO.h"
#include "support/HeldVolume.h"
#include "support/LoggedRows.h"
#include "support/OwnMountTable.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "tasks/AppQuitLocker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace {

namespace fs = std::filesystem;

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
  void Wait() {
    std::unique_lock lock(mutex);
    released.wait(lock, [&] { return open; });
  }
};

// The quit waits, within its bound, for a change that runs, and not at all for one still
// queued behind a share that does not answer: that one holds no token.
TEST(VolumeWriteTest, OnlyAChangeThatRunsHoldsTheQuit) {
  TestSupport::ScopedTempDir root;
  const fs::path share = root.Path() / "share";
  fs::create_directories(share);
  const TestSupport::OwnMountTable table({{share, "fuse.sshfs"}});
  const int64_t before = AppQuitLocker::Count();

  const auto gate = std::make_shared<Gate>();
  TestSupport::OnExit release([gate] { gate->Open(); });
  bool landed = false;
  VolumeWrite::Run<int>(
      QStringLiteral("job"), share / "a",
      [gate] {
        gate->Wait();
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

// At the program's end a change a share never began is withdrawn and told, and one that began
// there and has not ended is told as cut: none is dropped without a word, and the withdrawn one
// never runs, even once the share answers again.
TEST(VolumeWriteTest, TheQuitTellsEveryChangeLeftOnAShareAndWithdrawsThoseNotBegun) {
  TestSupport::ScopedTempDir root;
  const fs::path share = root.Path() / "share";
  fs::create_directories(share);
  const TestSupport::OwnMountTable table({{share, "fuse.sshfs"}});
  TestSupport::ScopedDialogs dialogs;
  TestSupport::LoggedRows log;
  const int64_t before = AppQuitLocker::Count();
  const auto gate = std::make_shared<Gate>();
  TestSupport::OnExit release([gate] { gate->Open(); });
  const auto queuedRan = std::make_shared<std::atomic<bool>>(false);
  int landed = 0;
  VolumeWrite::Run<int>(QStringLiteral("新規フォルダ"), share / "made", [gate] {
    gate->Wait();
    return 1;
  }, [&](int) { ++landed; });
  // Begun: it holds the quit, and what is asked next queues behind it.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return AppQuitLocker::Count() == before + 1; }));
  VolumeWrite::Run<int>(QStringLiteral("複製"), share / "b.jpg", [queuedRan] {
    *queuedRan = true;
    return 1;
  }, [&](int) { ++landed; });

  EXPECT_EQ(VolumeWrite::TellLeftAtQuit(), 2);
  const QString made = TextFileIO::PathText(share / "made"), copied = TextFileIO::PathText(share / "b.jpg");
  EXPECT_EQ(log.Take(), (QStringList{
                            "VolumeWrite|The quit cut a change that had begun and did not end: 新規フォルダ: " + made,
                            "VolumeWrite|The quit withdrew a change its volume never began: 複製: " + copied,
                        }));
  // Told once: a second look finds nothing new.
  EXPECT_EQ(VolumeWrite::TellLeftAtQuit(), 0);

  gate->Open();
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return landed == 1 && dialogs->alerts.size() == 1; }));
  EXPECT_FALSE(queuedRan->load());
  EXPECT_EQ(AppQuitLocker::Count(), before);
}

}  // namespace
