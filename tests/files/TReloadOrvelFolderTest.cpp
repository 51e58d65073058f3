/*
 * Checks the reload of a folder's listing on a worker thread and its handover to the folder on the
 * main thread. A task is made from a folder and a loader, Run lists the directory, and the result
 * lands only once the main thread processes its events. The tests therefore join the worker before
 * they pump, which lets them look at the folder between listing and handover. Where the moment
 * matters, a loader that waits halfway lets a test cancel the task or drop the folder during the
 * listing.
 */
#include "core/ErrMng.h"
#include "core/MivoCallback.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderLoader.h"
#include "files/TReloadOrvelFolder.h"
#include "support/LoggedRows.h"
#include "FilesTestSupport.h"
#include "FolderTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <future>
#include <fcntl.h>
#include <unistd.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using FilesTest::WriteText;

// For tests in which nothing may happen: there is no condition to wait for, so a late handover
// gets a fixed time to show itself.
void Pump(int ms) { TestSupport::PumpFor(ms); }

// Records the thread on which it was destroyed.
class ProbeFolder : public FilesTest::HookedFolder {
 public:
  ProbeFolder(Path item, std::thread::id* destroyedOn) : HookedFolder(std::move(item)), destroyedOn_(destroyedOn) {}
  ~ProbeFolder() override { *destroyedOn_ = std::this_thread::get_id(); }

 private:
  // Points outside the folder, because the value is read after the folder is gone.
  std::thread::id* destroyedOn_;
};

// Holds its listing until the test lets it go on.
class GatedLoader : public OrvelFolderLoader {
 public:
  // A promise can be set only once, so each loader serves a single listing; a second one would
  // throw.
  std::promise<void> entered;
  std::promise<void> proceed;
  FileList ReloadAsOrvelFile(const Path& folder, const FileList& oldItems) override {
    entered.set_value();
    proceed.get_future().wait();
    return OrvelFolderLoader::ReloadAsOrvelFile(folder, oldItems);
  }
};

class ReloadTaskTest : public FilesTest::FilesFixture {
 protected:
  void SetUp() override {
    ErrMng::SetSyslogSink([](int, const QString&) {});
    dir_ = Work("dir");
    fs::create_directories(dir_);
    WriteText(dir_ / "a", "a");
  }
  void TearDown() override { ErrMng::SetSyslogSink(nullptr); }
  fs::path dir_;
};

TEST_F(ReloadTaskTest, ARunHandsTheNewListingOverOnTheMainThread) {
  auto folder = MakeFile<FilesTest::HookedFolder>(dir_);
  ASSERT_EQ(folder->Count(), 1);
  // The entry object itself is remembered, to show later that a reload keeps it for an unchanged
  // file instead of making an equal one.
  const auto kept = folder->GetContentsAtNum(1);
  auto task = MakeTask<TReloadOrvelFolder>(folder, folder->Loader());
  EXPECT_EQ(task->TaskName(), QStringLiteral("フォルダの更新"));
  WriteText(dir_ / "b", "b");

  std::thread worker([&task] { task->Run(Variant()); });
  worker.join();
  EXPECT_EQ(task->TaskInfo(), QStringLiteral("処理中..."));
  // The worker is joined but no events have been processed since, so the result is still waiting.
  EXPECT_EQ(folder->Count(), 1) << "nothing changes before the main thread takes the result";
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return folder->Count() == 2; }));
  EXPECT_EQ(folder->GetContentsAtNum(1), kept);
  EXPECT_GT(folder->changed, 0);

  // Called again by name it has nothing more to give.
  const int changes = folder->changed;
  // The waiting result was used up by the first handover, so a second call must neither change the
  // folder nor report a change.
  MivoCallback::Create(task, QStringLiteral("SetNewContentsToOrvelFolder"))->Execute(true);
  EXPECT_EQ(folder->changed, changes);
  EXPECT_EQ(folder->Count(), 2);
}

TEST_F(ReloadTaskTest, AnEntryThatFollowedItsFileWhileTheListingRanKeepsItsSelectionAndFocus) {
  auto folder = MakeFile<FilesTest::HookedFolder>(dir_);
  ASSERT_EQ(folder->Count(), 1);
  folder->SetSelect(1, true);
  auto task = MakeTask<TReloadOrvelFolder>(folder, folder->Loader());
  // After the task took its copy, the file gets a new name and its entry follows it there.
  fs::rename(dir_ / "a", dir_ / "b");
  // The task still knows the entry as "a", while the listing will find "b" and "c". The handover
  // has to match "b" with the entry now in the folder, or a new, unselected one would replace it.
  ASSERT_TRUE(folder->FollowItem(folder->GetContentsAtNum(1), dir_ / "b"));
  const auto follower = folder->GetContentsAtNum(1);
  WriteText(dir_ / "c", "c");

  std::thread worker([&task] { task->Run(Variant()); });
  worker.join();
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return folder->changed > 0; }));
  ASSERT_EQ(folder->Count(), 2);  // the listing landed
  EXPECT_EQ(folder->GetContentsAtNum(1), follower);
  EXPECT_TRUE(folder->GetContentsAtNum(1)->IsSelected());
  EXPECT_FALSE(folder->GetContentsAtNum(2)->IsSelected());
  EXPECT_EQ(folder->GetFocusedNum(), 1);
}

TEST_F(ReloadTaskTest, AFolderClosedBeforeTheRunOnlyLogsOneLine) {
  auto folder = MakeFile<OrvelFolder>(dir_);
  auto task = MakeTask<TReloadOrvelFolder>(folder, folder->Loader());
  // Drops the last reference, which shows that a task not yet running does not keep its folder
  // alive.
  folder.reset();
  TestSupport::LoggedRows log;
  task->Run(Variant());
  const QStringList rows = log.Take().filter(QStringLiteral("TReloadOrvelFolder"));  // before a drain
  EXPECT_EQ(rows, QStringList{"TReloadOrvelFolder|Target folder already closed."});
}

TEST_F(ReloadTaskTest, AFolderDeletedOnDiskKeepsItsContents) {
  auto folder = MakeFile<FilesTest::HookedFolder>(dir_);
  ASSERT_EQ(folder->Count(), 1);
  auto task = MakeTask<TReloadOrvelFolder>(folder, folder->Loader());
  // Held open, the deleted folder keeps its inode: no new file elsewhere can take it over and
  // be found again through the folder's alias record.
  const int held = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
  fs::remove_all(dir_);
  TestSupport::LoggedRows log;
  task->Run(Variant());
  // The folder object still lives, so the row about a closed folder must not appear. The missing
  // directory must not be taken for an empty one either: the count stays 1, not 0.
  EXPECT_TRUE(log.Take().filter(QStringLiteral("TReloadOrvelFolder")).isEmpty());
  Pump(20);
  EXPECT_EQ(folder->Count(), 1);
  EXPECT_EQ(folder->changed, 0);
  ::close(held);
}

TEST_F(ReloadTaskTest, ACancelledTaskHandsNothingOver) {
  auto folder = MakeFile<FilesTest::HookedFolder>(dir_);
  ASSERT_EQ(folder->Count(), 1);
  auto loader = std::make_shared<GatedLoader>();
  auto task = MakeTask<TReloadOrvelFolder>(folder, loader);
  // Makes the listing differ from the folder: a handover despite the cancel would show as a count
  // of 2.
  WriteText(dir_ / "b", "b");
  std::thread worker([&task] { task->Run(Variant()); });
  // Waits until the worker is inside the listing, so the cancel cannot come before the run has
  // begun.
  loader->entered.get_future().wait();
  task->ReqCancel();  // while it lists
  loader->proceed.set_value();
  worker.join();
  Pump(50);
  EXPECT_EQ(folder->Count(), 1);
  EXPECT_EQ(folder->changed, 0);
}

TEST_F(ReloadTaskTest, AFolderLeftOnlyToTheWorkerIsDestroyedOnTheMainThread) {
  // Declared before the folder, so it outlives it. The default value stands for no thread, meaning
  // not destroyed yet.
  std::thread::id destroyedOn;
  auto folder = MakeFile<ProbeFolder>(dir_, &destroyedOn);
  ASSERT_EQ(folder->Count(), 1);
  auto loader = std::make_shared<GatedLoader>();
  auto task = MakeTask<TReloadOrvelFolder>(folder, loader);
  std::thread worker([&task] { task->Run(Variant()); });
  loader->entered.get_future().wait();
  folder.reset();  // the window closes while the worker lists: the worker holds the last reference
  loader->proceed.set_value();
  worker.join();
  EXPECT_EQ(destroyedOn, std::thread::id()) << "not destroyed on the worker";
  // The worker has ended and the folder still exists, so its destruction has to arrive through the
  // main thread's events.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return destroyedOn != std::thread::id(); }));
  EXPECT_EQ(destroyedOn, std::this_thread::get_id());
}

}  // namespace
