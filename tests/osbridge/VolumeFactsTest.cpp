#include "osbridge/VolumeFacts.h"

#include "core/Clock.h"
#include "osbridge/FileFacts.h"
#include "support/HeldVolume.h"
#include "support/OwnMountTable.h"
#include "support/StoppableBindfs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

namespace VolumeFactsTesting {

namespace fs = std::filesystem;

// A disk of this machine holding a folder, a share mounted on it, a disk mounted inside the
// share, and links from the disk into the share. The table is the test's own: no volume here
// really stops, so every path can be looked at.
class VolumeFactsTest : public testing::Test {
 protected:
  VolumeFactsTest() {
    fs::create_directories(Disk() / "folder");
    fs::create_directories(Share() / "sub" / "inner");
    fs::create_symlink(Share() / "sub", Disk() / "to-share");
    fs::create_symlink("../share", Disk() / "relative-to-share");
    fs::create_symlink(Disk() / "folder", Disk() / "to-folder");
    table_.Set({{Disk(), "ext4"}, {Share(), "fuse.sshfs"}, {Share() / "sub" / "inner", "xfs"}});
  }
  fs::path Disk() const { return root_.Path() / "disk"; }
  fs::path Share() const { return root_.Path() / "share"; }

  TestSupport::ScopedTempDir root_;
  TestSupport::OwnMountTable table_;
};

// Whether an item may not answer is told by the table and the links on the way, never by
// asking the volume.
TEST_F(VolumeFactsTest, TheVolumeOfAnItemIsToldByTheMountTableAndTheLinksOnTheWay) {
  const struct {
    const char* name;
    fs::path item;
    fs::path slowVolume;
  } cases[] = {
      {"a folder on the disk", Disk() / "folder" / "x.jpg", {}},
      {"a link on the disk to the disk", Disk() / "to-folder" / "x.jpg", {}},
      {"the share's mount point", Share(), Share()},
      {"an item on the share", Share() / "sub" / "x.jpg", Share()},
      {"an item in a link into the share", Disk() / "to-share" / "x.jpg", Share()},
      {"a relative link into the share", Disk() / "relative-to-share", Share()},
      // Reached only through the share, whose server looks up the way there.
      {"a disk mounted inside the share", Share() / "sub" / "inner" / "x.jpg", Share()},
      {"a path with dots leading into the share", Disk() / "folder" / ".." / ".." / "share" / "a", Share()},
  };
  const VolumeFacts::MountTable table;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(table.SlowVolumeOf(c.item), c.slowVolume);
  }
  EXPECT_TRUE(table.IsSlowMountPoint(Share()));
  EXPECT_FALSE(table.IsSlowMountPoint(Share() / "sub"));
  EXPECT_FALSE(table.IsSlowMountPoint(Disk()));
}

// A look that does not come back holds the caller no longer than the bound, once: later
// questions to the same volume queue behind it, the same question is not asked twice, and the
// answer, once it comes, is told on the main thread and given at the next call.
TEST_F(VolumeFactsTest, AVolumeThatDoesNotAnswerHoldsNoCallerAndItsLateAnswerIsTold) {
  // Shared with the volume's thread, which may outlive the test's frame if the test fails.
  struct Gate {
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    std::atomic<int> looks{0};
    std::atomic<bool> lookedOnCaller{false};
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
  const std::thread::id caller = std::this_thread::get_id();
  const auto blockedLook = [gate, caller] {
    ++gate->looks;
    gate->lookedOnCaller = std::this_thread::get_id() == caller;
    std::unique_lock lock(gate->mutex);
    gate->released.wait(lock, [&] { return gate->open; });
    return 42;
  };
  const fs::path item = Share() / "sub" / "x.jpg";
  const VolumeFacts::MountTable table;
  // Tellings that bring this question's answer: late answers of what ran before this test (in
  // the same process) are told too, and would be counted without it.
  int told = 0;
  VolumeFacts::Listener listener([&] {
    if (VolumeFacts::Ask<int>(item, "blocked", [] { return 42; }, table).has_value()) ++told;
  });
  EXPECT_FALSE(VolumeFacts::Hangs(Share()));
  EXPECT_FALSE(VolumeFacts::Ask<int>(item, "blocked", blockedLook, table, std::chrono::milliseconds(1)).has_value());
  // Known to hang from the first caller that went on without its answer, however short its wait:
  // the next questions of one pass are not waited for, each in turn. Were this one waited for, the
  // gate would open first and its answer come.
  EXPECT_TRUE(VolumeFacts::Hangs(Share()));
  {
    TestSupport::Watchdog dog([gate] { gate->Open(); }, std::chrono::seconds(20));
    EXPECT_FALSE(VolumeFacts::Ask<int>(item, "blocked", blockedLook, table, std::chrono::minutes(1)).has_value());
    EXPECT_FALSE(VolumeFacts::Ask<int>(Share() / "other", "queued", [] { return 1; }, table, std::chrono::minutes(1))
                     .has_value());
    dog.End();
    EXPECT_FALSE(dog.Fired()) << "a caller waited on a volume known to hang";
  }
  EXPECT_EQ(told, 0);

  gate->Open();
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return told > 0; })) << "the late answer was never told";
  EXPECT_EQ(gate->looks.load(), 1) << "a question still being looked at was asked again";
  EXPECT_FALSE(gate->lookedOnCaller.load());
  // The answer kept, or the new look's when it came within the bound.
  const std::optional<int> kept = VolumeFacts::Ask<int>(item, "blocked", [] { return 43; });
  ASSERT_TRUE(kept.has_value());
  EXPECT_TRUE(*kept == 42 || *kept == 43) << *kept;
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return VolumeFacts::Ask<int>(item, "blocked", [] { return 43; }) == 43; }));
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return VolumeFacts::Ask<int>(Share() / "other", "queued", [] { return 2; }) == 2; }));

  // A disk that answers is looked at at once, on the caller's thread.
  std::thread::id lookedOn;
  EXPECT_EQ(VolumeFacts::Ask<int>(Disk() / "folder", "local", [&] {
              lookedOn = std::this_thread::get_id();
              return 7;
            }),
            7);
  EXPECT_EQ(lookedOn, caller);
}

// The answers kept are bounded by their bytes: the one used longest ago goes first, and one used
// since is kept. What is kept is what a caller gets once the volume stops answering.
TEST_F(VolumeFactsTest, TheAnswersKeptAreBoundedAndTheOneUsedLongestAgoGoesFirst) {
  // Each answer a picture of 4 MiB: more of them than the bound holds.
  constexpr int kPictures = int(VolumeFacts::kKeptAnswerBytes / (4 << 20)) + 8;
  const auto item = [&](int i) { return Share() / "sub" / ("p" + std::to_string(i) + ".jpg"); };
  const auto ask = [&](int i) {
    return VolumeFacts::Ask<QImage>(item(i), "kept picture", [] { return QImage(1024, 1024, QImage::Format_ARGB32); });
  };
  for (int i = 0; i < kPictures; ++i) {
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return ask(i).has_value(); })) << i;
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return ask(1).has_value(); })) << "the second is used at every step";
  }
  const VolumeFacts::Kept kept = VolumeFacts::KeptAnswers();
  EXPECT_LE(kept.bytes, VolumeFacts::kKeptAnswerBytes);
  EXPECT_GE(kept.bytes, VolumeFacts::kKeptAnswerBytes / 2);
  EXPECT_LE(kept.answers, VolumeFacts::kKeptAnswers);

  TestSupport::HeldVolume held(Share());
  ASSERT_TRUE(held.Hangs());
  EXPECT_FALSE(ask(0).has_value()) << "the answer used longest ago was kept";
  EXPECT_TRUE(ask(1).has_value()) << "an answer used since went";
  EXPECT_TRUE(ask(kPictures - 1).has_value()) << "the answer given last went";
}

// A volume is its mount: one mounted again at the same place while a look into the one before
// is stuck answers on a thread of its own, and is not taken as hanging.
TEST_F(VolumeFactsTest, AVolumeMountedAgainAtItsPlaceDoesNotInheritTheStuckLook) {
  const fs::path item = Share() / "sub" / "again.jpg";
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return VolumeFacts::Ask<int>(item, "mount", [] { return 1; }) == 1; }));
  TestSupport::HeldVolume held(Share());
  ASSERT_TRUE(held.Hangs());
  table_.Set({{Disk(), "ext4"}, {Share(), "fuse.sshfs", 90}, {Share() / "sub" / "inner", "xfs"}});
  EXPECT_FALSE(VolumeFacts::Hangs(Share()));
  // The answer of the mount before is not the new one's.
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return VolumeFacts::Ask<int>(item, "mount", [] { return 2; }) == 2; }));
}

// A volume's thread waits for the next question rather than ending: the questions a window asks
// at each tick are answered by the same thread.
TEST_F(VolumeFactsTest, AVolumesThreadStaysForTheNextQuestion) {
  // No thread of an earlier test waits: each would take a place among the few that may.
  ASSERT_TRUE(VolumeFacts::Close(std::chrono::seconds(20)));
  VolumeFacts::Reopen();
  std::atomic<pid_t> first{0}, second{0};
  const fs::path item = Share() / "sub" / "linger.jpg";
  ASSERT_TRUE(TestSupport::PumpUntil([&] {
    return VolumeFacts::Ask<int>(item, "linger 1", [&] {
             first = ::gettid();
             return 1;
           }).has_value();
  }));
  // Once the thread is done with the question it either ended or waits.
  const fs::path task = "/proc/self/task/" + std::to_string(first.load());
  const auto state = [&] {
    std::ifstream in(task / "stat");
    std::string line;
    std::getline(in, line);
    const size_t name = line.rfind(')');
    return name == std::string::npos || name + 2 >= line.size() ? '\0' : line[name + 2];
  };
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return state() == '\0' || state() == 'S'; }));
  ASSERT_TRUE(TestSupport::PumpUntil([&] {
    return VolumeFacts::Ask<int>(item, "linger 2", [&] {
             second = ::gettid();
             return 2;
           }).has_value();
  }));
  EXPECT_EQ(second.load(), first.load()) << "the thread ended after its question";
}

// A window opened while many shares hang waits for them once, not once each: the first waits of
// one pass share one budget, however long each caller would wait.
TEST_F(VolumeFactsTest, TheFirstWaitsOfOnePassOverManyHangingVolumesDoNotAddUp) {
  constexpr int kVolumes = 40;
  std::vector<TestSupport::OwnMountTable::Mount> mounts;
  for (int i = 0; i < kVolumes; ++i) {
    fs::create_directories(Disk() / ("share" + std::to_string(i)));
    mounts.push_back({Disk() / ("share" + std::to_string(i)), "fuse.sshfs"});
  }
  table_.Set(mounts);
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
  const auto held = [gate] {
    std::unique_lock lock(gate->mutex);
    gate->released.wait(lock, [&] { return gate->open; });
    return 0;
  };
  {
    // Each caller would wait a minute: together they would wait far longer than the dog.
    TestSupport::Watchdog dog([gate] { gate->Open(); }, std::chrono::seconds(20));
    for (const auto& mount : mounts)
      EXPECT_FALSE(VolumeFacts::Ask<int>(mount.at / "x.jpg", "pass", held, VolumeFacts::MountTable(),
                                         std::chrono::minutes(1))
                       .has_value());
    dog.End();
    EXPECT_FALSE(dog.Fired()) << "the first waits of the pass added up";
  }
  for (const auto& mount : mounts) EXPECT_TRUE(VolumeFacts::Hangs(mount.at)) << mount.at;
}

// An ask of the user waiting for answers acts once they come, once for each key however often it
// was asked meanwhile; one whose answer does not come in time gives up, and acts no more.
TEST_F(VolumeFactsTest, AnAskWaitingForAnswersActsOnceWhenTheyComeOrGivesUp) {
  TestSupport::HeldVolume held(Share());
  const fs::path waited = Share() / "sub" / "waited.jpg", late = Share() / "sub" / "late.jpg";
  const auto answered = [](const fs::path& item) {
    return [item] { return VolumeFacts::Ask<int>(item, "kind", [] { return 1; }).has_value(); };
  };
  ASSERT_FALSE(answered(waited)());
  ASSERT_FALSE(answered(late)());
  int acted = 0, lateActed = 0, gaveUp = 0, lateGaveUp = 0;
  for (int i = 0; i < 2; ++i)
    VolumeFacts::WhenAnswered(
        "open:" + waited.native(), answered(waited), [&] { ++acted; }, [&] { ++gaveUp; }, std::chrono::minutes(1));
  VolumeFacts::WhenAnswered(
      "open:" + late.native(), answered(late), [&] { ++lateActed; }, [&] { ++lateGaveUp; },
      std::chrono::milliseconds(1));
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return lateGaveUp == 1; })) << "the ask without an answer never gave up";

  held.Release();
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return acted > 0; })) << "the answer came, and the ask did not act";
  // Both answers are in: no later answer acts again, and the given-up ask never acts.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return answered(late)(); }));
  TestSupport::PumpFor(50);
  EXPECT_EQ(acted, 1);
  EXPECT_EQ(gaveUp, 0);
  EXPECT_EQ(lateActed, 0);
  EXPECT_EQ(lateGaveUp, 1);
}

// At the program's end nothing more is looked at: a question gets what was answered before, or
// none, without a look; the end waits for a look under way within its bound, and says when one
// is still held then.
TEST_F(VolumeFactsTest, AClosedServiceLooksAtNothingAndTellsWhetherALookIsStillUnderWay) {
  const fs::path known = Share() / "sub" / "known.jpg", unknown = Share() / "sub" / "unknown.jpg";
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return VolumeFacts::Ask<int>(known, "closing", [] { return 1; }) == 1; }));
  TestSupport::HeldVolume held(Share());
  ASSERT_TRUE(held.Hangs());
  TestSupport::OnExit reopen([] { VolumeFacts::Reopen(); });
  EXPECT_FALSE(VolumeFacts::Close(std::chrono::milliseconds(1))) << "the held look was not seen";
  std::atomic<int> looks{0};
  const auto look = [&looks] { return ++looks; };
  EXPECT_EQ(VolumeFacts::Ask<int>(known, "closing", look), 1);
  EXPECT_EQ(VolumeFacts::Ask<int>(unknown, "closing", look), std::nullopt);
  held.Release();
  EXPECT_TRUE(VolumeFacts::Close(std::chrono::minutes(1)));
  EXPECT_EQ(looks.load(), 0) << "a volume was looked at after the end";
  VolumeFacts::Reopen();
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return VolumeFacts::Ask<int>(unknown, "closing", look).has_value(); }));
}

// A change asked by the main thread: made at once on a disk that answers; on a share, on the
// share's thread, landing later with its result; on a share that does not answer, withdrawn
// unbegun once it has waited its bound on the program's clock, landing with none, and never made
// after.
TEST_F(VolumeFactsTest, AChangeToAVolumeThatMayNotAnswerIsMadeOnItsThreadOrWithdrawnUnbegun) {
  const auto clock = std::make_shared<Clock::FakeClock>(1000000);
  const Clock::ScopedClock scoped(clock);
  const std::thread::id caller = std::this_thread::get_id();
  struct Landing {
    bool landed = false;
    std::optional<int> result;
  };
  const auto write = [](const std::shared_ptr<std::atomic<int>>& made, std::thread::id* on = nullptr) {
    return std::function<int()>([made, on] {
      if (on) *on = std::this_thread::get_id();
      return ++*made;
    });
  };
  const auto landing = [](Landing& into) {
    return std::function<void(std::optional<int>)>([&into](std::optional<int> result) {
      into.landed = true;
      into.result = result;
    });
  };

  const auto local = std::make_shared<std::atomic<int>>(0);
  std::thread::id localOn;
  Landing onDisk;
  VolumeFacts::Write<int>(Disk() / "folder", write(local, &localOn), landing(onDisk));
  EXPECT_TRUE(onDisk.landed);
  EXPECT_EQ(onDisk.result, 1);
  EXPECT_EQ(localOn, caller);

  const auto shared = std::make_shared<std::atomic<int>>(0);
  std::thread::id sharedOn;
  Landing onShare;
  VolumeFacts::Write<int>(Share() / "sub", write(shared, &sharedOn), landing(onShare));
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return onShare.landed; }));
  EXPECT_EQ(onShare.result, 1);
  EXPECT_NE(sharedOn, caller);

  const auto held = std::make_shared<std::atomic<int>>(0);
  Landing behindHeld, withdrawn;
  {
    TestSupport::HeldVolume volume(Share());
    ASSERT_TRUE(volume.Hangs());
    VolumeFacts::Write<int>(Share() / "sub", write(held), landing(withdrawn));
    clock->Advance(std::chrono::microseconds(VolumeFacts::kWriteWait).count() / 2);
    VolumeFacts::Write<int>(Share() / "sub", write(held), landing(behindHeld));
    // Only the first has waited its bound.
    clock->Advance(std::chrono::microseconds(VolumeFacts::kWriteWait).count() / 2 + 1);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return withdrawn.landed; }));
    EXPECT_FALSE(withdrawn.result.has_value());
    EXPECT_FALSE(behindHeld.landed);
  }
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return behindHeld.landed; }));
  EXPECT_EQ(behindHeld.result, 1);
  EXPECT_EQ(held->load(), 1) << "the withdrawn change was made";
}

// On the main thread the file facts of an item on a FUSE volume whose server stopped are what
// the volume said last, given at once; once the server goes on, a change is seen.
TEST(VolumeFactsFuseTest, TheMainThreadsFileFactsOfAStoppedVolumeAreItsLastAnswer) {
  TestSupport::ScopedTempDir dir;
  fs::create_directories(dir.Path() / "served");
  TestSupport::StoppableBindfs fuse(dir.Path() / "served", dir.Path() / "volume");
  if (!fuse.Mounted()) GTEST_SKIP() << fuse.WhyNot();
  std::ofstream(dir.Path() / "served" / "a.jpg") << "picture";
  const fs::path item = dir.Path() / "volume" / "a.jpg";
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return FileFacts::Exists(item) && FileFacts::Length(item) == 7; }));

  fuse.Stop();
  {
    TestSupport::Watchdog dog([&] { fuse.Go(); }, std::chrono::seconds(30));
    EXPECT_TRUE(FileFacts::Exists(item));
    EXPECT_EQ(FileFacts::Length(item), 7);
    EXPECT_EQ(FileFacts::DisplayName(item), QStringLiteral("a.jpg"));
    dog.End();
    ASSERT_FALSE(dog.Fired()) << "the main thread waited on the stopped volume";
  }
  fs::remove(dir.Path() / "served" / "a.jpg");
  fuse.Go();
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return !FileFacts::Exists(item); }));
}

}  // namespace VolumeFactsTesting
