/*
 * Ticks a viewer's contents updater by hand and checks what each tick decided from the log rows,
 * the previews asked for and the cells redrawn. The fake window answers with the range held in a
 * shared probe, and the folder's items pass each preview request to a shared record whose gate can
 * hold loader threads in mid-work. A typical test settles the updater, changes one thing, ticks
 * once, waits for the loader and then compares. Loader tasks run on other threads and their
 * redraws arrive as posted events, so results are read after the loader is idle and those events
 * are delivered. A held gate has to be opened before waiting for the loader, or its tasks cannot
 * end.
 */
#include "viewer/FolderViewerMng.h"
#include "viewer/TLoadFilePreview.h"
#include "viewer/ViewerContentsUpdater.h"
#include "support/FakeViewerServices.h"
#include "viewer/ViewerInterface.h"

#include "ViewerTestSupport.h"
#include "support/ScopedBindfs.h"
#include "support/StoppableBindfs.h"

#include "core/DecodeStop.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "files/FileTypeMng.h"
#include "files/OrvelFolderMng.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "tasks/TaskMng.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

namespace UpdaterTest {

namespace fs = std::filesystem;
using TestSupport::PumpUntil;

// The previews asked for, in order, from any thread; a held gate keeps each asker waiting.
class PreviewRecord {
 public:
  // Runs on the asking thread. The name is recorded before the wait, so a test can tell that a
  // task has begun while the gate still keeps it from finishing.
  void Enter(const QString& name, int size) {
    std::unique_lock lock(mutex_);
    names_ << name;
    sizes_.push_back(size);
    changed_.notify_all();
    // The wait gives up the mutex, so the test can still read the names, and more askers can
    // enter, while this one is held.
    changed_.wait(lock, [this] { return !held_; });
    // What a decoder would see at its next row once let go: its work was cancelled.
    if (DecodeStop::Requested()) stopped_ << name;
  }
  // The names whose work had been cancelled by the time they left the gate. A cancellation that
  // comes after that is not seen here.
  QStringList Stopped() {
    std::lock_guard lock(mutex_);
    return stopped_;
  }
  // Counts the entries since the last Clear, not since this call, and returns false if they have
  // not come within ten seconds.
  bool WaitForEntries(qsizetype count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return names_.size() >= count; });
  }
  // Holds askers that enter from now on. One that already passed the gate is not stopped, so tests
  // call this before the tick that queues the tasks.
  void Hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void Release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    // Several loader threads may be waiting at the gate, and a single wake-up would leave the
    // others there.
    changed_.notify_all();
  }
  // Forgets names and sizes, but leaves the gate as it is and keeps the list of stopped names.
  void Clear() {
    std::lock_guard lock(mutex_);
    names_.clear();
    sizes_.clear();
  }
  QStringList Names() {
    std::lock_guard lock(mutex_);
    return names_;
  }
  std::vector<int> Sizes() {
    std::lock_guard lock(mutex_);
    return sizes_;
  }

 private:
  std::mutex mutex_;
  // Serves two kinds of waiters, the test waiting for entries and the askers waiting for the gate,
  // so both sides use notify_all and check their own condition.
  std::condition_variable changed_;
  QStringList names_;
  QStringList stopped_;
  std::vector<int> sizes_;
  bool held_ = false;
};

// An item whose thumbnail comes from the record: a plain square picture, or an exception.
class RecordingFile : public OrvelFile {
 public:
  RecordingFile(Path target, std::shared_ptr<PreviewRecord> record, bool fails)
      : OrvelFile(target), name_(QString::fromStdString(target.filename().string())), record_(std::move(record)),
        fails_(fails) {}
  using OrvelFile::Preview;
  using OrvelFile::PreviewFolder;

  // The request is recorded before the failure, so a failing item still counts as asked for.
  // Throwing ahead of SetPicPreview leaves it without a picture, while a successful call stores
  // one that IsPreviewLoaded then reports.
  QImage Preview(int size, bool, bool) override {
    record_->Enter(name_, size);
    if (fails_) throw IOException(QStringLiteral("thumbnailer gone"));
    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::blue);
    SetPicPreview(picture);
    return picture;
  }
  // Records the width as the size, and returns the picture without storing it in the item.
  QImage PreviewFolder(int width, int height) override {
    record_->Enter(name_, width);
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::green);
    return picture;
  }
  // Gives the item a picture without passing through the record, so a test can start with a loaded
  // item and still find the record empty.
  void CachePreview(int size) { SetPicPreview(QImage(size, size, QImage::Format_ARGB32_Premultiplied)); }

 private:
  const QString name_;
  const std::shared_ptr<PreviewRecord> record_;
  const bool fails_;
};

// What the test window was asked; it answers a settable range.
struct WindowProbe {
  // First position, counted from 1, and number of cells: {3, 6} covers positions 3 to 8. {0, 0} is
  // a window that shows nothing.
  Coordinates::sRange range{0, 0};
  // Positions in the order their redraws arrived, which is the order the previews were finished
  // when there is one loader thread.
  std::vector<int64_t> cells;
  int fullRedraws = 0;
  bool cellOffMainThread = false;
  // Makes the window throw when asked for its range, which fails the tick from inside.
  bool failRange = false;
};

// Missing is listed in the folder but has no file on disk. Failing has a file, and its preview
// throws.
enum class Kind { File, Folder, Missing, Failing };
struct Entry {
  const char* name;
  Kind kind;
};

class ContentsUpdaterTest : public ViewerTest::ViewerFixture {
 protected:
  ContentsUpdaterTest() {
    FileTypeMng::InstallImageFileTest();
    // The hooks hold their own reference to the probe, so a window that is deleted late still has
    // something valid to write to.
    windows_->newWindow = [probe = probe_] {
      auto* window = new TestSupport::ProbeViewerWindow();
      window->redrawRequired = [probe](const std::shared_ptr<ViewerWindowStatus>&) { ++probe->fullRedraws; };
      window->viewRange = [probe] {
        if (probe->failRange) throw OutOfBoundsException(QStringLiteral("no grid"));
        return probe->range;
      };
      window->panelRedraw = [probe](int64_t index) {
        probe->cells.push_back(index);
        // Redraws have to reach the widget on the main thread although the previews are made on
        // loader threads. The flag stays set once one came from elsewhere.
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) probe->cellOffMainThread = true;
      };
      return window;
    };
  }
  ~ContentsUpdaterTest() override {
    // Comes first because a test that failed early may have left the gate held. The loaders waited
    // for below would then never become idle.
    record_->Release();
    for (const auto& viewer : viewers_) {
      // A test may have closed its viewer already, so both the window and its loader can be gone
      // by now.
      if (auto loader = viewer->ViewerWindow() ? viewer->ViewerWindow()->Updater()->LoaderTM() : nullptr)
        PumpUntil([&] { return !loader->IsRunning(); });
      viewer->Close();
    }
    viewers_.clear();
    // Windows are deleted through posted events. Delivering these now ends them while the
    // fixture's members still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    BasicFileInfo::SetImageFileTest(nullptr);
    // These settings are shared by the whole process, so they are put back for the tests that
    // follow.
    OrvelFolderMng::SetLoadPreviewWithGCDMaxThread(8);
    FolderViewerMng::ShouldSkipViewNonImgThumb = false;
    FolderViewerMng::ShouldLoadPreviewFolder = true;
  }
  std::shared_ptr<TestSupport::FakeFolderWindows> windows_ = std::make_shared<TestSupport::FakeFolderWindows>();
  ServiceScope windowsScope_ = FolderWindowsService::Install(windows_);


  // A folder below the home whose contents are the entries at positions 1, 2, ... in order.
  std::shared_ptr<OrvelFolder> FolderWith(const char* name, std::initializer_list<Entry> entries) {
    const fs::path path = MakeFolder(name);
    for (const Entry& entry : entries) {
      if (entry.kind == Kind::Folder)
        fs::create_directory(path / entry.name);
      else if (entry.kind != Kind::Missing)
        QFile(QString::fromUtf8((path / entry.name).c_str())).open(QIODevice::WriteOnly);
    }
    auto folder = OrvelFolderMng::NewOrvelFolderForMainView(path);
    folder->Count();  // listed now, so that the contents set below stay
    // Positions count from 1, so index 0 holds a null placeholder. With a.jpg and b.jpg the list
    // is {null, a, b}, and GetContentsAtNum(2) gives b.jpg.
    auto items = std::make_shared<OrvelFolder::FileList>(OrvelFolder::FileList{nullptr});
    for (const Entry& entry : entries)
      items->push_back(MakeFile<RecordingFile>(path / entry.name, record_, entry.kind == Kind::Failing));
    // Replaces the items listed from disk with recording ones at the same paths, including those
    // of Missing entries, which a listing from disk would not contain.
    folder->SetContents(items, false);
    return folder;
  }

  // A viewer showing the folder whose updater ticks only when the test says so.
  std::shared_ptr<ViewerInterface> ViewerOn(const std::shared_ptr<OrvelFolder>& folder) {
    auto viewer = ViewerInterface::Create();
    // Set before the folder is opened, so that no timer tick can start an update ahead of the
    // test's first one.
    viewer->ViewerWindow()->Updater()->SetManualTicks(true);
    viewer->Open(folder);
    viewers_.push_back(viewer);
    return viewer;
  }
  // Needs a viewer that still has its window, so tests take the reference before closing and do
  // not use it afterwards.
  static ViewerContentsUpdater& UpdaterOf(const std::shared_ptr<ViewerInterface>& viewer) {
    return *viewer->ViewerWindow()->Updater();
  }
  // Waits until the loader has nothing left, then delivers what its tasks handed over.
  static bool WaitForLoader(ViewerContentsUpdater& updater) {
    // The reference keeps the task manager alive during the wait. The updater must still have a
    // loader, which it no longer has once it has noticed that its viewer closed.
    const std::shared_ptr<TaskMng> loader = updater.LoaderTM();
    const bool idle = PumpUntil([&] { return !loader->IsRunning(); });
    // Tasks post their redraw requests to the main thread. Without this a test could compare the
    // cells before the last request was carried out.
    QCoreApplication::sendPostedEvents();
    return idle;
  }
  // One update that has run to its end, then the rows logged so far dropped.
  void Settle(ViewerContentsUpdater& updater) {
    // The first tick sees the newly opened folder and starts an update. The second finds nothing
    // changed and ends it, so the test begins from the quiet state. A failed assertion here leaves
    // this helper, not the calling test.
    updater.Event_Action();
    ASSERT_TRUE(WaitForLoader(updater));
    updater.Event_Action();
    log_.Take();
  }
  QStringList Rows(const QString& prefix) { return log_.Take(prefix); }
  // Keeps the rows the updater itself writes, so that exact comparisons are not upset by rows from
  // the viewer or the folder.
  static QStringList UpdaterRows(const QStringList& rows) {
    QStringList kept;
    for (const QString& row : rows)
      if (row.startsWith("VCU|") || row.startsWith("ViewerContentsUpdater|")) kept << row;
    return kept;
  }

  std::shared_ptr<WindowProbe> probe_ = std::make_shared<WindowProbe>();
  std::shared_ptr<PreviewRecord> record_ = std::make_shared<PreviewRecord>();
  // Keeps the viewers alive until the destructor has waited for their loaders, including those a
  // test closed itself.
  std::vector<std::shared_ptr<ViewerInterface>> viewers_;
};

// A setting outside 1 to 16 gives the default of 4 instead of the nearest limit: 17 gives 4
// threads, not 16.
TEST_F(ContentsUpdaterTest, LoaderThreadsFollowTheSettingWithinOneToSixteen) {
  const struct {
    int64_t setting;
    int threads;
  } cases[] = {{0, 4}, {-3, 4}, {17, 4}, {1, 1}, {16, 16}, {8, 8}};
  for (const auto& c : cases) {
    // Set before the viewer is made, since the updater under test comes with the viewer's window.
    OrvelFolderMng::SetLoadPreviewWithGCDMaxThread(c.setting);
    auto viewer = ViewerOn(FolderWith("threads", {}));
    EXPECT_EQ(UpdaterOf(viewer).LoaderThreadCount(), c.threads) << "setting " << c.setting;
  }
}

TEST_F(ContentsUpdaterTest, EmptyRangePostsNothingButRedrawsWhole) {
  auto viewer = ViewerOn(FolderWith("empty", {{"a.jpg", Kind::File}}));
  ViewerContentsUpdater& updater = UpdaterOf(viewer);
  probe_->range = {0, 0};
  // Opening the folder may have redrawn the window already, so the test counts from here.
  const int redraws = probe_->fullRedraws;
  updater.Event_Action();
  EXPECT_EQ(UpdaterRows(log_.Take()),
            (QStringList{"VCU|フォルダ変更検出", "ViewerContentsUpdater|StartUpdate", "VCU|StartUpdate", "VCU|AddTasks : 0"}));
  EXPECT_EQ(probe_->fullRedraws, redraws + 1);
  // The updater's period shows its state in these tests: 250 while an update is under way, 700
  // when quiet, and 1 after a restart.
  EXPECT_EQ(updater.Period(), 250);
  ASSERT_TRUE(WaitForLoader(updater));
  EXPECT_TRUE(record_->Names().isEmpty());
}

TEST_F(ContentsUpdaterTest, FilesComeBeforeFoldersAndSkipKeepsPictureFilesOnly) {
  // With a single loader thread the tasks run one after another in queue order, so the recorded
  // order can be compared exactly.
  OrvelFolderMng::SetLoadPreviewWithGCDMaxThread(1);
  const struct {
    bool skip;
    QStringList previews;
    std::vector<int64_t> cells;
  } cases[] = {
      {false, {"c.jpg", "e.txt", "h.png", "d", "g"}, {3, 5, 8, 4, 7}},
      {true, {"c.jpg", "h.png"}, {3, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.skip ? "skip on" : "skip off");
    FolderViewerMng::ShouldSkipViewNonImgThumb = c.skip;
    record_->Clear();
    probe_->cells.clear();
    auto viewer = ViewerOn(FolderWith(c.skip ? "skip" : "all", {{"a.jpg", Kind::File},
                                                                 {"b.jpg", Kind::File},
                                                                 {"c.jpg", Kind::File},
                                                                 {"d", Kind::Folder},
                                                                 {"e.txt", Kind::File},
                                                                 {"f.jpg", Kind::Missing},
                                                                 {"g", Kind::Folder},
                                                                 {"h.png", Kind::File},
                                                                 {"i.jpg", Kind::File}}));
    // Positions 3 to 8, c.jpg to h.png. Files come first (3, 5, 8), then folders (4, 7). f.jpg at
    // 6 has no file and gets no task, and a, b and i lie outside the range. With skipping on,
    // c.jpg and h.png remain.
    probe_->range = {3, 6};
    log_.Take();
    UpdaterOf(viewer).Event_Action();
    ASSERT_TRUE(WaitForLoader(UpdaterOf(viewer)));
    EXPECT_EQ(record_->Names(), c.previews);
    EXPECT_EQ(probe_->cells, c.cells);
    EXPECT_FALSE(probe_->cellOffMainThread);
    // The logged count is of tasks queued, so it shows that the missing file was left out before
    // queuing and not merely cancelled later.
    EXPECT_EQ(Rows("VCU|AddTasks"), QStringList{"VCU|AddTasks : " + QString::number(c.previews.size())});
  }
}

TEST_F(ContentsUpdaterTest, EachKindOfChangeStartsAnUpdateNamedByItsRow) {
  // The rows name the change found: アイコンサイズ is the icon size, スクロール a scroll, 更新日付 the folder's
  // load time and フォルダ another folder. The first row of the tick has to be the one for the change
  // made.
  const struct {
    const char* name;
    std::function<void(ViewerInterface&, OrvelFolder&)> change;
    QString row;
  } cases[] = {
      {"icon size", [](ViewerInterface& v, OrvelFolder&) { v.Status()->GetStatus()->IconSize = 64; },
       "VCU|アイコンサイズ変更検出"},
      {"range", [this](ViewerInterface&, OrvelFolder&) { probe_->range = {2, 1}; }, "VCU|スクロール検出"},
      {"load time",
       [](ViewerInterface&, OrvelFolder& f) {
         const double before = f.GetLastLoadTime();
         // Two loads within one step of the clock would carry the same time, and the updater would
         // see no change. The contents are set again until the time differs.
         while (f.GetLastLoadTime() == before)
           f.SetContents(std::make_shared<OrvelFolder::FileList>(f.GetContentsCopy()), false);
       },
       "VCU|更新日付変更検出"},
      // Two folders on a case-sensitive file system.
      {"folder differing in case",
       [this](ViewerInterface& v, OrvelFolder&) { v.Open(OrvelFolderMng::NewOrvelFolderForMainView(MakeFolder("photos"))); },
       "VCU|フォルダ変更検出"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for each case, because the range case leaves {2, 1} behind.
    probe_->range = {1, 1};
    auto folder = FolderWith("Photos", {{"a.jpg", Kind::File}, {"b.jpg", Kind::File}});
    auto viewer = ViewerOn(folder);
    ViewerContentsUpdater& updater = UpdaterOf(viewer);
    Settle(updater);
    updater.Event_Action();
    EXPECT_EQ(UpdaterRows(log_.Take()), QStringList{}) << "nothing changed yet";
    EXPECT_EQ(updater.Period(), 700);

    c.change(*viewer, *folder);
    updater.Event_Action();
    const QStringList rows = UpdaterRows(log_.Take());
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first(), c.row);
    EXPECT_TRUE(rows.contains("ViewerContentsUpdater|StartUpdate"));
    EXPECT_EQ(updater.Period(), 250);
    ASSERT_TRUE(WaitForLoader(updater));
    viewer->Close();
    // Both spellings are removed, since one case makes a second folder that differs from the first
    // in case alone.
    fs::remove_all(home_.Path() / "Photos");
    fs::remove_all(home_.Path() / "photos");
  }
}

// A file rewritten in place leaves its folder as it was: the updater itself looks at the files
// the window shows (the page and the focused item), and only at those.
TEST_F(ContentsUpdaterTest, AShownFileRewrittenInPlaceIsMadeAgain) {
  const struct {
    const char* name;
    int64_t rewritten;
    bool updates;
  } cases[] = {{"on the page", 2, true}, {"focused, scrolled off the page", 4, true}, {"off the page", 3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The page shows positions 1 and 2 and the focus is on 4, so position 3 is neither shown nor
    // focused and its rewriting has to go unnoticed.
    probe_->range = {1, 2};
    auto folder = FolderWith("rewritten", {{"a.jpg", Kind::File}, {"b.jpg", Kind::File}, {"c.jpg", Kind::File},
                                           {"d.jpg", Kind::File}});
    folder->SetSelect(4, true);
    ASSERT_EQ(folder->GetFocusedNum(), 4);
    // All four items start with a picture, so a later IsPreviewLoaded of false means that the
    // updater dropped it.
    for (int64_t n = 1; n <= 4; ++n) std::static_pointer_cast<RecordingFile>(folder->GetContentsAtNum(n))->CachePreview(100);
    auto viewer = ViewerOn(folder);
    ViewerContentsUpdater& updater = UpdaterOf(viewer);
    Settle(updater);
    record_->Clear();
    const double listed = folder->GetLastLoadTime();

    const std::shared_ptr<OrvelFile> item = folder->GetContentsAtNum(c.rewritten);
    {
      // The block closes the file, so the new bytes are on disk before the test waits for the
      // report. Opening for writing truncates the same file and leaves the folder's entries
      // unchanged.
      QFile file(QString::fromStdString(item->FolderItem().native()));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("another picture");
    }
    // The folder's watch reports it: the updater is restarted.
    ASSERT_TRUE(PumpUntil([&] { return updater.Period() == 1; }));
    updater.Event_Action();
    const QStringList rows = UpdaterRows(log_.Take());
    if (c.updates) {
      ASSERT_FALSE(rows.isEmpty());
      EXPECT_EQ(rows.first(), "VCU|ファイル変更検出");
      EXPECT_TRUE(rows.contains("ViewerContentsUpdater|StartUpdate"));
      EXPECT_EQ(item->Changes(), 1u);
    } else {
      // The report restarted the updater for this file too, but the tick compared the shown and
      // focused items and found them unchanged.
      EXPECT_EQ(rows, QStringList{});
    }
    ASSERT_TRUE(WaitForLoader(updater));
    // The changed file's old picture is dropped: on the page it is made again, the focused one
    // off the page is the side bar's to make.
    EXPECT_EQ(record_->Names(), c.rewritten == 2 ? QStringList{"b.jpg"} : QStringList{});
    // Item 2 lost its picture and got a new one, item 3 never lost its own, and item 4 lost it
    // with no task to replace it.
    EXPECT_EQ(item->IsPreviewLoaded(), c.rewritten != 4);
    EXPECT_EQ(folder->GetLastLoadTime(), listed) << "the folder was not listed again";
    viewer->Close();
    fs::remove_all(home_.Path() / "rewritten");
  }
}

// A window left open on a folder asks the disk nothing at its ticks while nothing changes there
// (its folder is watched): a change the system reports is looked at once, then it is quiet again.
TEST_F(ContentsUpdaterTest, AnIdleWindowLeavesTheDiskAloneUntilItsFolderReportsAChange) {
  probe_->range = {1, 3};
  auto folder = FolderWith("idle", {{"a.jpg", Kind::File}, {"b.jpg", Kind::File}, {"c.jpg", Kind::File},
                                    {"d", Kind::Folder}});
  auto viewer = ViewerOn(folder);
  ViewerContentsUpdater& updater = UpdaterOf(viewer);
  Settle(updater);
  // The counter of disk looks only has meaning as a difference, so the ten ticks are measured from
  // its value just before them.
  const auto idleTicks = [&updater] {
    const uint64_t before = FileFacts::Looks();
    for (int tick = 0; tick < 10; ++tick) updater.Event_Action();
    return FileFacts::Looks() - before;
  };
  EXPECT_EQ(idleTicks(), 0u);

  {
    QFile file(QString::fromStdString((home_.Path() / "idle" / "b.jpg").native()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("another picture");
  }
  ASSERT_TRUE(PumpUntil([&] { return updater.Period() == 1; }));
  // Read after the wait and before the tick, so looks made while the report was on its way do not
  // count as the tick's own.
  const uint64_t before = FileFacts::Looks();
  updater.Event_Action();
  EXPECT_GT(FileFacts::Looks(), before);
  EXPECT_EQ(UpdaterRows(log_.Take()).value(0), "VCU|ファイル変更検出");
  ASSERT_TRUE(WaitForLoader(updater));
  // The update's own look at what changed meanwhile, then nothing.
  updater.Event_Action();
  EXPECT_EQ(idleTicks(), 0u);
  viewer->Close();
}

// A folder on a FUSE volume (or a network share) is written behind its watch's back: the window
// looks at it at every tick, and what was added there shows without any report.
TEST_F(ContentsUpdaterTest, AFolderOnAFuseVolumeIsLookedAtAtEveryTick) {
  TestSupport::ScopedBindfs fuse;
  if (!fuse.Mounted()) GTEST_SKIP() << fuse.WhyNot();
  // Writes into the backing folder and not through the mount, so the watch on the mounted folder
  // is told nothing.
  const auto add = [&fuse](const char* name) { std::ofstream(fuse.Backing() / "shared" / name) << "picture"; };
  fs::create_directory(fuse.Backing() / "shared");
  add("a.jpg");
  add("b.jpg");
  auto folder = OrvelFolderMng::NewOrvelFolderForMainView(fuse.Path() / "shared");
  ASSERT_EQ(folder->Count(), 2);
  auto viewer = ViewerOn(folder);
  ViewerContentsUpdater& updater = UpdaterOf(viewer);
  Settle(updater);
  const uint64_t before = FileFacts::Looks();
  updater.Event_Action();
  EXPECT_GT(FileFacts::Looks(), before) << "a quiet tick looks at the folder";
  // Looking at the folder is not an update: the tick asked the disk, found no difference and left
  // the updater quiet.
  EXPECT_TRUE(updater.IsQuiet());

  add("c.jpg");
  add("d.jpg");
  add("e.jpg");
  // The new files may not all be visible through the mount at the first look, so ticks are
  // repeated until the five are listed.
  ASSERT_TRUE(PumpUntil([&] {
    updater.Event_Action();
    return folder->Count() == 5;
  })) << "the window never saw the files added";
  EXPECT_TRUE(UpdaterRows(log_.Take()).contains("VCU|更新日付変更検出"));
  // Seen once, then quiet again.
  ASSERT_TRUE(WaitForLoader(updater));
  // The first of these ticks may still have the update to end, and the second shows that looking
  // at an unchanged folder starts no new one.
  updater.Event_Action();
  updater.Event_Action();
  EXPECT_TRUE(updater.IsQuiet());
  viewer->Close();
}

// A folder on a volume whose server stopped answering lists nothing, the window going on without
// its listing; once the server answers, the window lists it, though nothing changed there.
TEST_F(ContentsUpdaterTest, AListingThatCameLateIsShownOnceItCame) {
  const fs::path served = home_.Path() / "served";
  fs::create_directories(served / "shared");
  std::ofstream(served / "shared" / "a.jpg") << "picture";
  std::ofstream(served / "shared" / "b.jpg") << "picture";
  TestSupport::StoppableBindfs fuse(served, home_.Path() / "share");
  if (!fuse.Mounted()) GTEST_SKIP() << fuse.WhyNot();
  auto folder = OrvelFolderMng::NewOrvelFolderForMainView(home_.Path() / "share" / "shared");
  // The folder itself is known before the server stops; its listing is not.
  ASSERT_TRUE(PumpUntil([&] { return folder->Exists(); }));
  fuse.Stop();
  std::shared_ptr<ViewerInterface> viewer;
  // Starts at a value no listing can give, so the 0 expected below has to come from the call.
  int64_t stoppedCount = -1;
  {
    // If a call blocks on the stopped server, it is started again after 30 seconds. The call can
    // then return and the test fails instead of hanging.
    TestSupport::Watchdog dog([&] { fuse.Go(); }, std::chrono::seconds(30));
    stoppedCount = folder->Count();
    viewer = ViewerOn(folder);
    UpdaterOf(viewer).Event_Action();
    UpdaterOf(viewer).Event_Action();
    dog.End();
    ASSERT_FALSE(dog.Fired()) << "the window waited on the volume that does not answer";
  }
  EXPECT_EQ(stoppedCount, 0);

  fuse.Go();
  ViewerContentsUpdater& updater = UpdaterOf(viewer);
  // Nothing on the volume changes after the restart, so the ticks have to notice the late listing
  // itself. Pumping between them lets it arrive.
  EXPECT_TRUE(PumpUntil([&] {
    updater.Event_Action();
    return folder->Count() == 2;
  })) << "the window never showed the listing that came late";
  viewer->Close();
}

// A renamed file that sorted elsewhere stayed selected but out of view: a reload that moved the
// focused item off the page brings the page to it, unless the user had scrolled it off before.
TEST_F(ContentsUpdaterTest, AReloadThatMovedTheFocusedItemScrollsToIt) {
  // Positions count from 1 and FirstIndex from 0. An item moved to 6 on a page of two needs
  // FirstIndex 4, which shows positions 5 and 6. Moved to 2 it is still in view, and an item at 4
  // was already off the page, so both leave FirstIndex at 0.
  const struct {
    const char* name;
    int64_t focused, movedTo;
    int64_t firstIndex;  // after the reload
  } cases[] = {
      {"moved past the page", 1, 6, 4},
      {"moved within the page", 1, 2, 0},
      {"scrolled off the page before", 4, 6, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    probe_->range = {1, 2};
    auto folder = FolderWith("moved", {{"a.jpg", Kind::File}, {"b.jpg", Kind::File}, {"c.jpg", Kind::File},
                                       {"d.jpg", Kind::File}, {"e.jpg", Kind::File}, {"f.jpg", Kind::File}});
    folder->SetSelect(c.focused, true);
    auto viewer = ViewerOn(folder);
    // Gives the page room for two items, in agreement with the range of two set above, so that the
    // updater can work out how far to scroll.
    static_cast<TestSupport::ProbeViewerWindow*>(viewer->ViewerWindow())->viewCount = [] {
      return Coordinates::sSize{1, 2};
    };
    ViewerContentsUpdater& updater = UpdaterOf(viewer);
    Settle(updater);
    ASSERT_EQ(viewer->Status()->GetStatus()->FirstIndex, 0);

    // The listing after the rename: the same item at its new place, still focused.
    const std::shared_ptr<OrvelFile> item = folder->GetContentsAtNum(c.focused);
    OrvelFolder::FileList items = folder->GetContentsCopy();
    // The null at index 0 makes list index and position the same. For focused 1 and movedTo 6,
    // a.jpg is erased from index 1 and, with six entries left, inserted at the end as index 6.
    items.erase(items.begin() + c.focused);
    items.insert(items.begin() + c.movedTo, item);
    const double before = folder->GetLastLoadTime();
    while (folder->GetLastLoadTime() == before)
      folder->SetContents(std::make_shared<OrvelFolder::FileList>(items), false);
    ASSERT_EQ(folder->GetFocusedNum(), c.movedTo);
    updater.Event_Action();
    EXPECT_EQ(viewer->Status()->GetStatus()->FirstIndex, c.firstIndex);
    ASSERT_TRUE(WaitForLoader(updater));
    viewer->Close();
    fs::remove_all(home_.Path() / "moved");
  }
}

TEST_F(ContentsUpdaterTest, QuietTicksEndTheBurstOnceAndAForcedTickUpdates) {
  probe_->range = {1, 2};
  auto viewer = ViewerOn(FolderWith("quiet", {{"a.jpg", Kind::File}, {"b.jpg", Kind::File}}));
  ViewerContentsUpdater& updater = UpdaterOf(viewer);
  updater.Event_Action();
  EXPECT_TRUE(updater.IsRunning());
  EXPECT_FALSE(updater.IsQuiet());
  ASSERT_TRUE(WaitForLoader(updater));
  log_.Take();
  updater.Event_Action();
  // The second quiet tick adds no row: the end of an update is logged once, not at each tick that
  // finds nothing.
  updater.Event_Action();
  EXPECT_EQ(UpdaterRows(log_.Take()), QStringList{"ViewerContentsUpdater|EndUpdate"});
  EXPECT_FALSE(updater.IsRunning());
  EXPECT_TRUE(updater.IsQuiet());
  // A status change leaves a tick pending that may update: not quiet until it has run.
  updater.Restart();
  EXPECT_FALSE(updater.IsQuiet());
  updater.Event_Action();
  EXPECT_TRUE(updater.IsQuiet());

  viewer->ViewerWindow()->ForeceUpdateContents();
  updater.Event_Action();
  // A forced update has no row naming a change. Both items are queued again although their
  // previews were made by the first update.
  EXPECT_EQ(UpdaterRows(log_.Take()),
            (QStringList{"ViewerContentsUpdater|StartUpdate", "VCU|StartUpdate", "VCU|AddTasks : 2"}));
  // The tick uses up the request, so the one after it goes back to comparing.
  EXPECT_FALSE(updater.ForceUpdateNext);
}

TEST_F(ContentsUpdaterTest, DeletedFolderSendsTheViewerHomeThenUpdates) {
  const fs::path gone = home_.Path() / "gone";
  auto viewer = ViewerOn(FolderWith("gone", {{"a.jpg", Kind::File}}));
  ViewerContentsUpdater& updater = UpdaterOf(viewer);
  Settle(updater);
  fs::remove_all(gone);
  ASSERT_TRUE(PumpUntil([&] { return updater.Period() == 1; }));

  updater.Event_Action();
  // This tick just moves the viewer home and stays at the quiet period. The new folder is noticed
  // as a change by the next tick, which starts the update.
  EXPECT_EQ(viewer->Folder()->FolderItem(), FolderViewerMng::ViewerMng_HomeFolder());
  EXPECT_EQ(UpdaterRows(log_.Take()), QStringList{}) << "no change reported";
  EXPECT_EQ(updater.Period(), 700);

  updater.Event_Action();
  const QStringList rows = UpdaterRows(log_.Take());
  ASSERT_FALSE(rows.isEmpty());
  EXPECT_EQ(rows.first(), "VCU|フォルダ変更検出");
  EXPECT_TRUE(rows.contains("VCU|StartUpdate"));
}

TEST_F(ContentsUpdaterTest, TaskAsksForScaledTruncatedSize) {
  // The pixel size is cut off, not rounded: 75 x 1.5 = 112.5 gives 112, and 33 x 0.5 = 16.5 gives
  // 16.
  const struct {
    int64_t icon;
    double scale;
    int64_t pixels;
  } cases[] = {{128, 2.0, 256}, {75, 1.5, 112}, {100, 1.0, 100}, {33, 0.5, 16}};
  for (const auto& c : cases) {
    EXPECT_EQ(TLoadFilePreview::PixelSize(c.icon, c.scale), c.pixels) << c.icon << " x " << c.scale;
    record_->Clear();
    auto folder = FolderWith("scaled", {{"a.jpg", Kind::File}});
    // Without a viewer the task has no cell to redraw, so the test sees just the size it asks for
    // and the texts it reports.
    auto task = MakeTask<TLoadFilePreview>(folder->GetContentsAtNum(1), c.icon, nullptr, false, c.scale);
    std::thread([&] { task->Run(Variant()); }).join();
    EXPECT_EQ(record_->Sizes(), std::vector<int>{int(c.pixels)});
    EXPECT_EQ(task->TaskName(), MC::Act_LoadPreview());
    EXPECT_EQ(task->TaskInfo(), MC::Finished());
  }
}

TEST_F(ContentsUpdaterTest, TaskRedrawsItsCellOnlyWhenItMadeAPreview) {
  auto folder = FolderWith("cells", {{"a.jpg", Kind::File}, {"b.jpg", Kind::File}, {"c.jpg", Kind::File}});
  auto viewer = ViewerOn(folder);
  auto made = folder->GetContentsAtNum(1);
  auto cached = std::static_pointer_cast<RecordingFile>(folder->GetContentsAtNum(2));
  // The task wants 128 x 2.0 = 256 pixels, so a cached picture of 300 is large enough and nothing
  // has to be made.
  cached->CachePreview(300);
  auto deleted = folder->GetContentsAtNum(3);
  // The item stays in the folder's list while its file is gone, so the task has to find that out
  // when it runs, and ends as cancelled.
  fs::remove(deleted->FolderItem());

  std::vector<std::shared_ptr<Task>> tasks;
  for (const auto& item : {made, std::static_pointer_cast<OrvelFile>(cached), deleted})
    tasks.push_back(MakeTask<TLoadFilePreview>(item, 128, viewer, false, 2.0));
  // Run away from the main thread as the loader would, so that the redraw has to be handed over.
  // The join makes sure it has been posted before the events are delivered below.
  std::thread([&] {
    for (const auto& task : tasks) task->Run(Variant());
  }).join();
  QCoreApplication::sendPostedEvents();

  EXPECT_EQ(probe_->cells, std::vector<int64_t>{1});
  EXPECT_FALSE(probe_->cellOffMainThread);
  EXPECT_EQ(log_.Take("VIF|ReqRedraw"), QStringList{"VIF|ReqRedraw: 1"});
  EXPECT_EQ(record_->Names(), QStringList{"a.jpg"});
  EXPECT_EQ(tasks[1]->TaskInfo(), MC::Finished());
  EXPECT_EQ(tasks[2]->TaskInfo(), MC::CancelStop());
  EXPECT_TRUE(made->IsPreviewLoaded(256, false));
}

TEST_F(ContentsUpdaterTest, ItemThatLeftTheFolderGetsNoRedraw) {
  OrvelFolderMng::SetLoadPreviewWithGCDMaxThread(1);
  probe_->range = {1, 1};
  auto folder = FolderWith("left", {{"a.jpg", Kind::File}, {"b.jpg", Kind::File}});
  auto viewer = ViewerOn(folder);
  ViewerContentsUpdater& updater = UpdaterOf(viewer);
  // Held before the tick, so the task for a.jpg is caught in mid-work while its item is taken out
  // of the folder.
  record_->Hold();
  updater.Event_Action();
  ASSERT_TRUE(record_->WaitForEntries(1));
  // b.jpg moves up to position 1, where a.jpg was. A redraw by the old position would hit the
  // wrong item, so the late task must not ask for one.
  folder->SetContents(std::make_shared<OrvelFolder::FileList>(OrvelFolder::FileList{nullptr, folder->GetContentsAtNum(2)}),
                      false);
  log_.Take();
  record_->Release();
  ASSERT_TRUE(WaitForLoader(updater));
  EXPECT_EQ(record_->Names(), QStringList{"a.jpg"});
  EXPECT_TRUE(probe_->cells.empty());
  EXPECT_EQ(log_.Take("VIF|ReqRedraw"), QStringList{});
}

TEST_F(ContentsUpdaterTest, ScrollingDropsTheQueuedTasksOfThePageLeft) {
  OrvelFolderMng::SetLoadPreviewWithGCDMaxThread(1);
  probe_->range = {1, 4};
  auto folder = FolderWith("pages", {{"1.jpg", Kind::File}, {"2.jpg", Kind::File}, {"3.jpg", Kind::File},
                                     {"4.jpg", Kind::File}, {"5.jpg", Kind::File}, {"6.jpg", Kind::File},
                                     {"7.jpg", Kind::File}, {"8.jpg", Kind::File}});
  auto viewer = ViewerOn(folder);
  ViewerContentsUpdater& updater = UpdaterOf(viewer);
  // The one loader thread stops inside 1.jpg, which leaves 2 to 4 waiting in the queue when the
  // page changes.
  record_->Hold();
  updater.Event_Action();
  ASSERT_TRUE(record_->WaitForEntries(1));
  probe_->range = {5, 4};
  updater.Event_Action();
  EXPECT_EQ(Rows("VCU|スクロール検出"), QStringList{"VCU|スクロール検出"});
  record_->Release();
  ASSERT_TRUE(WaitForLoader(updater));

  // The task already running is finished, the three queued ones are gone, and positions 5 to 8
  // follow in order.
  EXPECT_EQ(record_->Names(), (QStringList{"1.jpg", "5.jpg", "6.jpg", "7.jpg", "8.jpg"}));
  EXPECT_TRUE(folder->GetContentsAtNum(1)->IsPreviewLoaded(100, false)) << "the running task completes";
  for (int64_t dropped : {2, 3, 4}) EXPECT_FALSE(folder->GetContentsAtNum(dropped)->IsPreviewLoaded());
}

// A scroll by a row: the preview under way for the item that left the page is stopped (its
// decode ends at its next row, the plug-in's too), the one for an item still shown goes on and
// is not asked for again.
TEST_F(ContentsUpdaterTest, ScrollingStopsTheWorkOfItemsThatLeftAndKeepsTheWorkOfThoseStillShown) {
  // Two threads, so that both items of the page are being worked on when the scroll comes.
  OrvelFolderMng::SetLoadPreviewWithGCDMaxThread(2);
  probe_->range = {1, 2};
  auto folder = FolderWith("rows", {{"1.jpg", Kind::File}, {"2.jpg", Kind::File}, {"3.jpg", Kind::File}});
  auto viewer = ViewerOn(folder);
  ViewerContentsUpdater& updater = UpdaterOf(viewer);
  record_->Hold();
  updater.Event_Action();
  ASSERT_TRUE(record_->WaitForEntries(2));
  // Positions 2 and 3: item 1 has left, 2 is still shown and 3 is new.
  probe_->range = {2, 2};
  updater.Event_Action();
  // Opened after the tick, because the record notes a cancellation at the moment an asker leaves
  // the gate.
  record_->Release();
  ASSERT_TRUE(WaitForLoader(updater));

  EXPECT_EQ(record_->Stopped(), QStringList{"1.jpg"});
  QStringList names = record_->Names();
  // Two threads may enter in either order. Sorting keeps duplicates, so the comparison still shows
  // that 2.jpg was asked for once.
  names.sort();
  EXPECT_EQ(names, (QStringList{"1.jpg", "2.jpg", "3.jpg"}));
  for (int64_t shown : {2, 3}) EXPECT_TRUE(folder->GetContentsAtNum(shown)->IsPreviewLoaded(100, false)) << shown;
}

TEST_F(ContentsUpdaterTest, FailingPreviewIsLoggedAndTheOthersRun) {
  probe_->range = {1, 3};
  auto viewer = ViewerOn(FolderWith("failing", {{"a.jpg", Kind::File}, {"b.jpg", Kind::Failing}, {"c.jpg", Kind::File}}));
  ViewerContentsUpdater& updater = UpdaterOf(viewer);
  updater.Event_Action();
  ASSERT_TRUE(WaitForLoader(updater));
  EXPECT_EQ(Rows("!"), QStringList{"!TLoadPreview|読み込み処理においてエラーが発生しました：thumbnailer gone"});
  // Several loader threads finish in no fixed order. Position 2 is absent because its preview
  // failed and there was nothing new to draw.
  std::sort(probe_->cells.begin(), probe_->cells.end());
  EXPECT_EQ(probe_->cells, (std::vector<int64_t>{1, 3}));
}

TEST_F(ContentsUpdaterTest, ClosedViewerStopsTheUpdaterAndLateTasksFindNoViewer) {
  OrvelFolderMng::SetLoadPreviewWithGCDMaxThread(1);
  probe_->range = {1, 3};
  // Made without the fixture's helper, whose list would keep the viewer alive and stop it from
  // expiring below.
  auto viewer = ViewerInterface::Create();
  viewer->ViewerWindow()->Updater()->SetManualTicks(true);
  viewer->Open(FolderWith("closing", {{"a.jpg", Kind::File}, {"b.jpg", Kind::File}, {"c.jpg", Kind::File}}));
  // An updater of the test's own, apart from the window's, so it is still there to be ticked after
  // the viewer has closed.
  ViewerContentsUpdater updater(viewer);
  updater.SetManualTicks(true);
  record_->Hold();
  updater.Event_Action();
  ASSERT_TRUE(record_->WaitForEntries(1));
  // Kept here because the updater lets go of its loader when it finds the viewer closed, while the
  // test still has to wait for the running task.
  const std::shared_ptr<TaskMng> loader = updater.LoaderTM();

  viewer->Close();
  // The tick is what notices the closed viewer: it arms no further tick and empties the queue,
  // while a.jpg is still held at the gate.
  updater.Event_Action();
  EXPECT_FALSE(updater.LoaderTM());
  EXPECT_FALSE(updater.IsPending());
  EXPECT_EQ(loader->TaskCount(), 0);

  const std::weak_ptr<ViewerInterface> weak = viewer;
  viewer.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The task at the gate is still unfinished, so this also shows that a running task does not keep
  // its viewer alive.
  ASSERT_TRUE(weak.expired());
  record_->Release();
  ASSERT_TRUE(PumpUntil([&] { return !loader->IsRunning(); }));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(record_->Names(), QStringList{"a.jpg"});
  EXPECT_TRUE(probe_->cells.empty());
}

TEST_F(ContentsUpdaterTest, FailingTickArmsTheQuietTickAndReachesTheGuard) {
  auto viewer = ViewerOn(FolderWith("guard", {{"a.jpg", Kind::File}}));
  ViewerContentsUpdater& updater = UpdaterOf(viewer);
  probe_->failRange = true;
  // The exception leaves the tick, yet the next tick is already set at the quiet period, so one
  // failure does not end the updating.
  EXPECT_THROW(updater.Event_Action(), OutOfBoundsException);
  EXPECT_EQ(updater.Period(), 700);

  int reported = 0;
  ErrMng::SetExceptionReportHook([&](const std::exception_ptr&) {
    ++reported;
    // The range still fails, so each further timer tick would report again. Going back to manual
    // ticks keeps the count at one.
    updater.SetManualTicks(true);
    return false;
  });
  // The hook refers to local variables. Declared after them, this removes it before they go, even
  // if the test ends early.
  TestSupport::OnExit restore([] { ErrMng::SetExceptionReportHook(nullptr); });
  // The timer now runs the tick, so the exception passes through the application's guard instead
  // of reaching the test.
  updater.SetManualTicks(false);
  updater.Restart();
  EXPECT_TRUE(PumpUntil([&] { return reported > 0; }));
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(updater.Period(), 700);
}

// Runs with Qt's scale factor 2 (ctest's second run of the binary).
class ContentsUpdaterSf2 : public ContentsUpdaterTest {};

TEST_F(ContentsUpdaterSf2, PreviewsFollowTheWindowsScaleFactor) {
  probe_->range = {1, 1};
  auto viewer = ViewerOn(FolderWith("retina", {{"a.jpg", Kind::File}}));
  if (viewer->ViewerWindow()->devicePixelRatioF() != 2.0)
    GTEST_SKIP() << "needs a display of device scale 2 (QT_SCALE_FACTOR=2)";
  // Set before the first tick, so the one preview is asked for at 128 x 2 = 256 pixels and no
  // request at another size comes before it.
  viewer->Status()->GetStatus()->IconSize = 128;
  UpdaterOf(viewer).Event_Action();
  ASSERT_TRUE(WaitForLoader(UpdaterOf(viewer)));
  EXPECT_EQ(record_->Sizes(), std::vector<int>{256});
}

}  // namespace UpdaterTest
