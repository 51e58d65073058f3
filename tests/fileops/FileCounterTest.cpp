/*
 * Tests the background count of files and bytes below a folder. Creating a counter queues its task
 * on the background worker, and the finish callback is recorded while the test pumps the main
 * thread's events. The callback also comes after a cancelled or failed count, so the tests read
 * IsFinished to tell a complete result from an abandoned one. Some tests block the worker first,
 * to change things between queueing and running.
 */
#include "fileops/FileCounter.h"

#include "CopyMoveTestSupport.h"
#include "support/TestSupport.h"
#include "tasks/TCall.h"
#include "tasks/TaskMng.h"
#include "tasks/TasksTestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <string>

namespace fs = std::filesystem;
using FileOpsTest::Touch;
using TestSupport::ScopedTempDir;

namespace {

class FileCounterRun : public ::testing::Test {
 protected:
  // Holds the background worker until Release, so that a count waits in the queue.
  void HoldWorker() {
    gate_ = std::make_shared<TasksTest::Gate>();
    TaskMng::BackGround()->AddTask(TasksTest::Blocker(QStringLiteral("hold"), gate_));
    // Waits until the blocker is really running. If it were merely queued, the test could go on
    // before the worker is held.
    ASSERT_TRUE(gate_->AwaitEntered(1));
  }
  void ReleaseWorker() { gate_->Open(); }

  // The count is queued at once, so a test that needs the worker held must call HoldWorker first.
  std::shared_ptr<FileCounter> Count(const fs::path& dir) { return FileCounter::Create(dir, recorder_->Callback("Hit")); }
  // Runs the main thread until the finish callback has come, then a little longer to show that
  // it comes once.
  void AwaitFinish() {
    ASSERT_TRUE(TasksTest::PumpUntil([this] { return recorder_->hits.load() > 0; }));
    TasksTest::PumpFor(30);
    // The extra pumping gives a wrong second callback time to arrive before the number is checked.
    EXPECT_EQ(recorder_->hits.load(), 1);
  }

  ScopedTempDir dir_;
  std::shared_ptr<TasksTest::Recorder> recorder_ = TasksTest::Recorder::Make();
  std::shared_ptr<TasksTest::Gate> gate_;
};


TEST_F(FileCounterRun, CountsFilesAtAnyDepthWithTheirLengths) {
  const fs::path d = dir_.Path();
  Touch(d / "a", "123");
  Touch(d / "b", "12345");
  Touch(d / "c", "1");
  fs::create_directories(d / "sub");
  Touch(d / "sub" / "d", "1234567");
  Touch(d / "sub" / "e", "12");
  auto counter = Count(d);
  AwaitFinish();
  EXPECT_TRUE(counter->IsFinished());
  EXPECT_EQ(counter->GetTotalCount(), 5);
  // The lengths add up to 18. The folder sub adds neither to the count nor to the size.
  EXPECT_EQ(counter->GetTotalSize(), 3 + 5 + 1 + 7 + 2);
}

TEST_F(FileCounterRun, HiddenFilesAndLinksAreFilesAndLoopsEnd) {
  const fs::path d = dir_.Path();
  Touch(d / ".hidden", "1234");
  // The target does not exist, so a size of 13 can only come from the link's own text.
  fs::create_symlink("a-target-name", d / "link");        // its own length: 13
  fs::create_directory_symlink(".", d / "loop");          // a link to a folder: 1, never entered
  fs::create_directories(d / "empty");
  auto counter = Count(d);
  AwaitFinish();
  EXPECT_TRUE(counter->IsFinished());
  // The hidden file and the two links make three; the empty folder is not counted.
  EXPECT_EQ(counter->GetTotalCount(), 3);
  EXPECT_EQ(counter->GetTotalSize(), 4 + 13 + 1);
}

TEST_F(FileCounterRun, EmptyFolderAndPlainFile) {
  fs::create_directories(dir_.Path() / "empty");
  Touch(dir_.Path() / "file", "12345");
  auto empty = Count(dir_.Path() / "empty");
  auto file = Count(dir_.Path() / "file");
  // Two counters share one recorder, so this waits for two hits. AwaitFinish would fail, as it
  // expects exactly one.
  ASSERT_TRUE(TasksTest::PumpUntil([this] { return recorder_->hits.load() == 2; }));
  EXPECT_TRUE(empty->IsFinished());
  EXPECT_EQ(empty->GetTotalCount(), 0);
  EXPECT_EQ(empty->GetTotalSize(), 0);
  EXPECT_TRUE(file->IsFinished());
  EXPECT_EQ(file->GetTotalCount(), 1);
  EXPECT_EQ(file->GetTotalSize(), 5);
}

TEST_F(FileCounterRun, FolderDeletedBeforeTheStartNeverFinishes) {
  fs::create_directories(dir_.Path() / "gone");
  Touch(dir_.Path() / "gone" / "a", "1");
  HoldWorker();
  auto counter = Count(dir_.Path() / "gone");
  // The worker is held, so the folder is certain to vanish after the count was queued and before
  // it starts.
  fs::remove_all(dir_.Path() / "gone");
  ReleaseWorker();
  AwaitFinish();
  EXPECT_FALSE(counter->IsFinished());
  EXPECT_EQ(counter->GetTotalCount(), 0);
  EXPECT_EQ(counter->GetTotalSize(), 0);
}

TEST_F(FileCounterRun, CancelBeforeTheStartCountsNothing) {
  Touch(dir_.Path() / "a", "1");
  HoldWorker();
  auto counter = Count(dir_.Path());
  counter->Cancel();
  ReleaseWorker();
  AwaitFinish();
  EXPECT_FALSE(counter->IsFinished());
  EXPECT_EQ(counter->GetTotalCount(), 0);
  EXPECT_EQ(counter->GetTotalSize(), 0);
}

TEST_F(FileCounterRun, CancelDuringTheCountEndsWithNothing) {
  // A thousand folders make the count last long enough to be cancelled midway.
  for (int i = 0; i < 1000; ++i) {
    const fs::path folder = dir_.Path() / ("f" + std::to_string(i));
    fs::create_directories(folder);
    Touch(folder / "x", "12");
  }
  auto counter = Count(dir_.Path());
  // Spins without running events, so that the finish callback cannot come in between.
  QElapsedTimer waited;
  waited.start();
  // The running total can be read while the worker still counts. Leaving at the first nonzero
  // value shows that counting has begun, and the 5 seconds keep a stuck count from hanging the
  // test.
  while (counter->GetTotalCount() == 0 && waited.elapsed() < 5000) {
  }
  ASSERT_FALSE(counter->IsFinished()) << "the count ended before it could be cancelled";
  counter->Cancel();
  AwaitFinish();
  EXPECT_FALSE(counter->IsFinished());
  // A cancelled count drops its partial totals and does not keep what it had found so far.
  EXPECT_EQ(counter->GetTotalCount(), 0);
  EXPECT_EQ(counter->GetTotalSize(), 0);
}

TEST_F(FileCounterRun, CancelAfterTheCountChangesNothing) {
  Touch(dir_.Path() / "a", "123");
  auto counter = Count(dir_.Path());
  AwaitFinish();
  counter->Cancel();
  EXPECT_TRUE(counter->IsFinished());
  EXPECT_EQ(counter->GetTotalCount(), 1);
  EXPECT_EQ(counter->GetTotalSize(), 3);
}

TEST_F(FileCounterRun, ReleasedBeforeItsTaskRunsCountsNothing) {
  Touch(dir_.Path() / "a", "123");
  HoldWorker();
  auto counter = Count(dir_.Path());
  std::weak_ptr<FileCounter> weak = counter;
  // The task is fetched while the counter still exists, as its end is checked after the counter is
  // gone.
  const std::shared_ptr<TCall> task = counter->CountTask();
  counter.reset();
  EXPECT_TRUE(weak.expired());  // the queued task does not keep it
  ReleaseWorker();
  // The callback comes even though its counter was released, and the task ends normally with error
  // code 0.
  AwaitFinish();
  EXPECT_TRUE(task->IsFinished());
  EXPECT_EQ(task->ErrorCode(), 0);
}

}  // namespace
