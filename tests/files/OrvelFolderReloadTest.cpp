/*
 * Checks how an open folder follows changes on disk, and what the desktop folder contains. Update
 * notices a changed modification time and starts a background task, reachable through Updater; its
 * result lands later on the main thread and fires "ContentsChanged". Reload tests therefore list
 * the folder first, change files, call Touch and Update, and then run the event loop until the
 * result arrives. The desktop tests replace the user's desktop path and the mount table with
 * private ones before making a folder.
 */
#include "core/CallbackTarget.h"
#include "core/ClassRegistry.h"
#include "core/ErrMng.h"
#include "core/MivoCallback.h"
#include "files/OrvelDesktopFolder.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderLoader.h"
#include "files/OrvelTrashFolder.h"
#include "files/TReloadOrvelFolder.h"
#include "osbridge/VolumeMng.h"
#include "support/LoggedRows.h"
#include "tasks/Task.h"
#include "FilesTestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "FolderTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

namespace fs = std::filesystem;
using FilesTest::SetMTime;
using FilesTest::WriteText;
using FilesTest::Counter;
using FilesTest::HookedFolder;

using TestSupport::PumpUntil;

class ReloadTest : public FilesTest::FilesFixture {
 protected:
  void SetUp() override { ErrMng::SetSyslogSink([](int, const QString&) {}); }
  void TearDown() override { ErrMng::SetSyslogSink(nullptr); }

  // Every call uses the same folder "dir" and adds to what is already there, so a test that needs
  // a fresh start must remove it first.
  fs::path MakeDir(const std::vector<std::string>& names) {
    const fs::path dir = Work("dir");
    fs::create_directories(dir);
    for (const auto& name : names) WriteText(dir / name, name);
    return dir;
  }
  // Marks the folder as changed on disk: its modification time moves on.
  void Touch(const fs::path& dir) { SetMTime(dir, QDateTime::currentSecsSinceEpoch() + (++bump_), 0); }
  static QStringList Names(OrvelFolder& folder) {
    QStringList names;
    for (int64_t i = 1; i <= folder.Count(); ++i)
      names << QString::fromStdString(folder.GetContentsAtNum(i)->FolderItem().filename().string());
    return names;
  }
  // Seconds added to the current time, one more for each Touch. Two touches within one second
  // still differ, for example now + 101 and now + 102, and both lie after the time that writing a
  // file gave the folder.
  int bump_ = 100;
};

TEST_F(ReloadTest, AChangeReloadsInTheBackgroundKeepingItems) {
  const fs::path dir = MakeDir({"b", "d"});
  auto folder = MakeFile<OrvelFolder>(dir);
  // Setting the order does not rearrange the items by itself: the first listing is still "b", "d",
  // and only the reload sorts it descending.
  folder->SetSortOrder(OrvelFolder::kOrderDesc);
  // Counting loads the first listing, which the later change is compared with.
  ASSERT_EQ(folder->Count(), 2);
  // This is "b", which moves from place 1 to place 3 once the reload has sorted d, c, b.
  const auto kept = folder->GetContentsAtNum(1);
  folder->SetSelect(1, true);
  auto counter = std::make_shared<Counter>();
  folder->AddEventListener(MivoCallback::Create(counter, "Hit"), "ContentsChanged");

  TestSupport::LoggedRows log;
  WriteText(dir / "c", "c");
  Touch(dir);
  ASSERT_TRUE(folder->Update());
  // The log row says that a change was detected and is being loaded in the background.
  EXPECT_TRUE(log.Take().contains("OrvelFolder|更新を検出しました。バックグラウンドで更新読込みを行います"));
  ASSERT_TRUE(PumpUntil([&] { return counter->hits == 1; }));
  EXPECT_EQ(Names(*folder), (QStringList{"d", "c", "b"}));
  // The same object is expected, not an equal one; this is how the selection outlives the reload.
  EXPECT_EQ(folder->GetContentsAtNum(3), kept);
  EXPECT_TRUE(kept->IsSelected());
  EXPECT_EQ(folder->Updater()->TaskName(), QStringLiteral("フォルダの更新"));
}

// Renamed here or by another program, a file keeps its item: the selection and the focus stay
// on it under its new name. Only the very file it was counts; one changed on the way is new.
TEST_F(ReloadTest, ARenamedFileKeepsItsItemWithItsSelectionAndFocus) {
  const struct {
    const char* name;
    bool rewritten;
  } cases[] = {{"renamed", false}, {"renamed and written to", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = MakeDir({"a", "b", "c"});
    auto folder = MakeFile<OrvelFolder>(dir);
    ASSERT_EQ(folder->Count(), 3);
    const auto item = folder->GetContentsAtNum(2);
    folder->SetSelect(2, true);
    // Selecting an item also moves the focus to it.
    ASSERT_EQ(folder->GetFocusedNum(), 2);
    auto counter = std::make_shared<Counter>();
    folder->AddEventListener(MivoCallback::Create(counter, "Hit"), "ContentsChanged");

    fs::rename(dir / "b", dir / "e");
    // The file keeps its new name but its content changes after the listing, so it no longer
    // counts as the file the item stood for.
    if (c.rewritten) WriteText(dir / "e", "written again");
    Touch(dir);
    ASSERT_TRUE(folder->Update());
    ASSERT_TRUE(PumpUntil([&] { return counter->hits == 1; }));
    ASSERT_EQ(Names(*folder), (QStringList{"a", "c", "e"}));
    const auto now = folder->GetContentsAtNum(3);
    EXPECT_EQ(now == item, !c.rewritten);
    EXPECT_EQ(now->IsSelected(), !c.rewritten);
    // The kept item moves from place 2 to place 3, because "e" sorts after "c", and the focus
    // follows it. When the item is replaced, nothing has the focus and the number is 0.
    EXPECT_EQ(folder->GetFocusedNum(), c.rewritten ? 0 : 3);
    EXPECT_EQ(now->FolderItem(), dir / "e");
    EXPECT_EQ(now->DisplayName(), QStringLiteral("e"));
    // The next case uses the same folder; a leftover "e" would be listed there as a fourth file.
    fs::remove_all(dir);
  }
}

TEST_F(ReloadTest, OnlyTheLastOfTwoChangesLands) {
  const fs::path dir = MakeDir({"a"});
  auto folder = MakeFile<HookedFolder>(dir);
  ASSERT_EQ(folder->Count(), 1);
  WriteText(dir / "b", "b");
  Touch(dir);
  ASSERT_TRUE(folder->Update());
  // Held here because the second Update puts another task in its place.
  auto first = folder->Updater();
  Touch(dir);
  ASSERT_TRUE(folder->Update());
  // Each detected change gets a task of its own, even while an earlier one may still be running.
  ASSERT_NE(folder->Updater(), first);
  // The first task is cancelled, or, when it finished before the second change, its result is dropped.
  // One landing replaces the contents twice: once inside its sort, once after it.
  ASSERT_TRUE(PumpUntil([&] { return folder->changed >= 2; }));
  QElapsedTimer settle;
  // Keeps events running for another 300 ms, so that a second landing would have time to arrive
  // and raise the count from 2 to 4.
  settle.start();
  while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(folder->changed, 2);
  EXPECT_EQ(Names(*folder), (QStringList{"a", "b"}));
}

// The first reload finishes before the second change: too late to cancel, its result still
// travels to the main thread and must not land.
TEST_F(ReloadTest, AFinishedReloadReplacedBeforeItLandsIsDropped) {
  const fs::path dir = MakeDir({"a"});
  auto folder = MakeFile<HookedFolder>(dir);
  ASSERT_EQ(folder->Count(), 1);
  WriteText(dir / "b", "b");
  Touch(dir);
  ASSERT_TRUE(folder->Update());
  auto first = folder->Updater();
  // Wait without running events, so that the first result stays queued.
  for (int i = 0; i < 10000 && !first->IsFinished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The wait above gives up after roughly ten seconds; going on with an unfinished task would test
  // cancelling instead of dropping.
  ASSERT_TRUE(first->IsFinished());
  // Written after the first task finished, so "c" can only come from the second one.
  WriteText(dir / "c", "c");
  Touch(dir);
  ASSERT_TRUE(folder->Update());
  ASSERT_TRUE(PumpUntil([&] { return folder->changed >= 2; }));
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  // Two changes are one landing; if the first result had landed too, there would be four.
  EXPECT_EQ(folder->changed, 2);
  EXPECT_EQ(Names(*folder), (QStringList{"a", "b", "c"}));
}

TEST_F(ReloadTest, AVanishedFolderEmptiesWithoutAnEvent) {
  const fs::path dir = MakeDir({"a", "b"});
  auto folder = MakeFile<HookedFolder>(dir);
  ASSERT_EQ(folder->Count(), 2);
  auto counter = std::make_shared<Counter>();
  folder->AddEventListener(MivoCallback::Create(counter, "Hit"), "ContentsChanged");
  // An open descriptor keeps the removed folder's inode allocated, so no folder made meanwhile
  // (by this or another test process) can take its number and be found by the alias search.
  const int held = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Without the descriptor the inode number would be free for reuse, so the test must not go on.
  ASSERT_GE(held, 0);
  fs::remove_all(dir);
  // The result is kept and checked only after the close, since a failing ASSERT leaves the test at
  // once and would leak the descriptor.
  const bool updated = folder->Update();
  ::close(held);
  ASSERT_TRUE(updated);
  EXPECT_EQ(folder->Count(), 0);
  // No events were run since Update, so the contents were emptied within that call. The hook ran
  // once, but the listener was not told.
  EXPECT_EQ(folder->changed, 1);
  EXPECT_EQ(counter->hits, 0);
}

TEST_F(ReloadTest, AClosedFolderEndsTheTask) {
  auto folder = MakeFile<OrvelFolder>(MakeDir({"a"}));
  auto task = MakeTask<TReloadOrvelFolder>(folder, folder->Loader());
  // Drops the last reference held here. The task must not keep the folder alive, or it would never
  // find it closed.
  folder.reset();
  TestSupport::LoggedRows log;
  // Runs the task directly on this thread, so its log row is there as soon as the call returns.
  task->Run(Variant());
  EXPECT_TRUE(log.Take().contains("TReloadOrvelFolder|Target folder already closed."));
}

TEST_F(ReloadTest, ARecursiveLoaderDoesNotFollowChanges) {
  auto recursive = OrvelFolderLoader::CreateDefault();
  recursive->IsRecursive = true;
  EXPECT_FALSE(MakeFile<OrvelFolder>(MakeDir({}), recursive)->UpdateOnChange());
  EXPECT_TRUE(MakeFile<OrvelFolder>(MakeDir({}))->UpdateOnChange());
  // The third argument switches off following changes even with the default loader.
  EXPECT_FALSE(MakeFile<OrvelFolder>(MakeDir({}), nullptr, true)->UpdateOnChange());
  EXPECT_FALSE(MakeFile<OrvelDesktopFolder>(recursive)->UpdateOnChange());
}

// A Desktop named by a private user-dirs.dirs, and a mount table of two visible volumes.
class DesktopTest : public ReloadTest {
 protected:
  void SetUp() override {
    // The base part silences the log first; the rest only adds the desktop and the mount table.
    ReloadTest::SetUp();
    desktop_ = Work("My Desk");
    fs::create_directories(desktop_);
    WriteText(config_.Path() / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + desktop_.string() + "\"\n");
    volume_ = home_.Path() / "Disk";
    fs::create_directories(volume_);
    // Two mounts: the root, and a disk mounted on a folder inside the private home.
    WriteText(Work("mountinfo"), "27 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                 "47 27 8:51 / " + volume_.string() + " rw - ext4 /dev/sdf1 rw\n");
    VolumeMng::SetMountTablePath(Work("mountinfo"));
  }
  void TearDown() override {
    // The table lies in this test's work folder, so later tests must not go on using its path.
    VolumeMng::SetMountTablePath({});
    ReloadTest::TearDown();
  }
  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  TestSupport::ScopedTempDir home_{"HOME"};  // volumes mounted in the home folder are listed
  fs::path desktop_;
  fs::path volume_;
};

TEST_F(DesktopTest, VolumesComeFirstThenTheFiles) {
  // If the private path was not picked up, the checks below would look at another desktop.
  ASSERT_EQ(OrvelDesktopFolder::DesktopPath(), desktop_);
  WriteText(desktop_ / "note.txt", "n");
  auto desktop = MakeFile<OrvelDesktopFolder>();
  // Two volumes and one file: the root is 1, the disk 2 and the note 3.
  ASSERT_EQ(desktop->Count(), 3);
  EXPECT_EQ(desktop->GetContentsAtNum(1)->FolderItem(), fs::path("/"));
  EXPECT_EQ(desktop->GetContentsAtNum(2)->FolderItem(), volume_);
  EXPECT_EQ(desktop->GetContentsAtNum(3)->FolderItem(), desktop_ / "note.txt");
  EXPECT_EQ(desktop->DisplayName(), QStringLiteral("My Desk"));
}

// A volume root counts as a child although it lies outside the desktop folder. A file counts only
// if it exists and lies directly in it, so "sub/b.jpg" and the missing "gone.jpg" are refused.
TEST_F(DesktopTest, ChildrenAreItsFilesAndTheVolumeRoots) {
  fs::create_directories(desktop_ / "sub");
  WriteText(desktop_ / "a.jpg", "a");
  WriteText(desktop_ / "sub" / "b.jpg", "b");
  auto desktop = MakeFile<OrvelDesktopFolder>();
  EXPECT_TRUE(desktop->IsChild(*MakeFile<OrvelFile>(desktop_ / "a.jpg")));
  EXPECT_TRUE(desktop->IsChild(*MakeFile<OrvelFile>(volume_)));
  EXPECT_TRUE(desktop->IsChild(*MakeFile<OrvelFile>(fs::path("/"))));
  EXPECT_FALSE(desktop->IsChild(*MakeFile<OrvelFile>(desktop_ / "sub" / "b.jpg")));
  EXPECT_FALSE(desktop->IsChild(*MakeFile<OrvelFile>(desktop_ / "gone.jpg")));
  EXPECT_FALSE(desktop->IsChild(*MakeFile<OrvelFile>(Work("mountinfo"))));
}

// Both objects stand for the same directory, so the class of the object decides and not its path.
TEST_F(DesktopTest, TheTrashIsAChildButAPlainFolderOnItIsNot) {
  const fs::path trash = dataHome_.Path() / "Trash" / "files";
  fs::create_directories(trash);
  auto desktop = MakeFile<OrvelDesktopFolder>();
  EXPECT_TRUE(desktop->IsChild(*MakeFile<OrvelTrashFolder>()));
  EXPECT_FALSE(desktop->IsChild(*MakeFile<OrvelFolder>(trash)));
}

TEST_F(DesktopTest, DisplayNameFollowsTheDesktopAlsoAfterARestore) {
  auto desktop = MakeFile<OrvelDesktopFolder>();
  // Taken while the desktop is still "My Desk", so a name stored in the archive would show up as
  // outdated after the restore.
  const QByteArray archive = desktop->Archive();
  const fs::path renamed = Work("Schreibtisch");
  fs::create_directories(renamed);
  WriteText(config_.Path() / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + renamed.string() + "\"\n");
  // The existing object was made before the change, so the name must be worked out from the
  // current desktop path when asked.
  EXPECT_EQ(desktop->DisplayName(), QStringLiteral("Schreibtisch"));
  // The lookup by class id below finds a factory only for registered classes.
  OrvelDesktopFolder::RegisterClass();
  OrvelFolder::RegisterClass();
  const auto info = ClassRegistry::FindById(OrvelDesktopFolder::kClassId);
  ASSERT_TRUE(info);
  // The factory returns a base pointer; the cast checks that it really made a desktop folder.
  auto restored = std::dynamic_pointer_cast<OrvelDesktopFolder>(info->factory());
  ASSERT_TRUE(restored);
  restored->InitWithArchive(archive);
  EXPECT_TRUE(restored->IsItemLoaded());
  EXPECT_TRUE(std::dynamic_pointer_cast<OrvelFolder>(ClassRegistry::FindById(OrvelFolder::kClassId)->factory()));
  EXPECT_EQ(restored->DisplayName(), QStringLiteral("Schreibtisch"));
}

}  // namespace
