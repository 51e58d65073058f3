/*
 * Drives viewers through their public calls on real folders on disk, with a probe window standing
 * in for the real one. The fixture installs a factory whose windows report each callback to a
 * shared Probe, and the tests compare its counters, the viewer's status and the log rows with what
 * they expect. Work requested from another thread or by a resize reaches the viewer only when the
 * main event loop runs, so those tests pump events before they check. Closing the viewers comes
 * last, while the factory and the probe still exist.
 */
#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerContentsUpdater.h"
#include "support/FakeViewerServices.h"
#include "viewer/ViewerInterface.h"

#include "ViewerTestSupport.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/InputState.h"
#include "files/OFList.h"
#include "files/OrvelFolderMng.h"
#include "tasks/Task.h"
#include "tasks/TaskMng.h"
#include "support/SyslogCapture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;
using TestSupport::PumpUntil;

namespace {

// What the test window was asked, and what it answers: 4 x 3 cells and a settable range.
struct Probe {
  // The counters only grow, so a test that cares about one step notes the value before it and
  // compares with that.
  int opens = 0;
  int statusChanges = 0;
  int redraws = 0;
  std::vector<int64_t> panelRedraws;
  // Start and count: 9 and 12 cover items 9 to 20, since 9 + 12 - 1 = 20. The 12 matches the 4 x 3
  // cells.
  Coordinates::sRange range{9, 12};
  // The hooks run inside the window callback, after its counter has gone up, so a hook can tell
  // from the count which call it is in. They may throw or call the viewer again; an empty hook is
  // skipped.
  std::function<void()> onStatusChange;
  std::function<void()> onRedraw;
};

class ViewerInterfaceTest : public ViewerTest::ViewerFixture {
 protected:
  ViewerInterfaceTest() {
    // The lambdas hold their own shared_ptr copy of the probe and not the fixture, so a window
    // that is deleted late still has a valid probe to write to.
    windows_->newWindow = [probe = probe_] {
      auto* window = new TestSupport::ProbeViewerWindow();
      window->opened = [probe](const std::shared_ptr<ViewerInterface>&) { ++probe->opens; };
      window->statusChanged = [probe](const std::shared_ptr<ViewerWindowStatus>&) {
        ++probe->statusChanges;
        if (probe->onStatusChange)
          probe->onStatusChange();
      };
      window->redrawRequired = [probe](const std::shared_ptr<ViewerWindowStatus>&) {
        ++probe->redraws;
        if (probe->onRedraw)
          probe->onRedraw();
      };
      window->viewRange = [probe] { return probe->range; };
      window->viewCount = [] { return Coordinates::sSize{4, 3}; };
      window->panelRedraw = [probe](int64_t index) { probe->panelRedraws.push_back(index); };
      return window;
    };
  }
  // The body runs before the members are destroyed, so closing viewers can still call into the
  // installed factory and the probe.
  ~ViewerInterfaceTest() override {
    ViewerTest::CloseAllViewers();
  }
  std::shared_ptr<TestSupport::FakeFolderWindows> windows_ = std::make_shared<TestSupport::FakeFolderWindows>();
  // Must stay below windows_: members are initialised in declaration order and this one reads
  // windows_. Destruction runs the other way, so the scope ends first.
  ServiceScope windowsScope_ = FolderWindowsService::Install(windows_);


  std::shared_ptr<OrvelFolder> FolderOf(const fs::path& path) { return OrvelFolderMng::NewOrvelFolderForMainView(path); }
  // Lists the history of the current tab from oldest to newest by folder name; an entry without a
  // folder shows as "-".
  static QStringList Names(const ViewerInterface& viewer) {
    QStringList names;
    for (const auto& entry : viewer.Status()->StatusTable()->CrStack()->GetStatusArr()) {
      auto status = std::dynamic_pointer_cast<ViewerStatus>(entry);
      names << (status->Folder ? QString::fromStdString(status->Folder->TrueFolderItem().filename().string()) : "-");
    }
    return names;
  }
  // A folder of count empty picture files named 01.jpg ...
  fs::path NumberedFolder(const char* name, int count) {
    const fs::path folder = MakeFolder(name);
    // The two-digit padding makes name order equal number order, so in a folder sorted by name
    // item 7 is 07.jpg. This holds up to 99 files.
    for (int i = 1; i <= count; ++i)
      QFile(QString::fromStdString((folder / (QString::asprintf("%02d.jpg", i).toStdString())).string()))
          .open(QIODevice::WriteOnly);
    return folder;
  }

  std::shared_ptr<Probe> probe_ = std::make_shared<Probe>();
  TestSupport::SyslogCapture syslog_;
};

TEST_F(ViewerInterfaceTest, CreateRegistersAndShowsNothingBeforeTheFirstRedraw) {
  auto viewer = ViewerInterface::Create();
  EXPECT_EQ(log_.Take().filter("Viewer_Interface|"),
            (QStringList{"Viewer_Interface|Open:Viewer初期化開始", "Viewer_Interface|Open:Viewer初期化完了"}));
  ASSERT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);
  EXPECT_EQ(FolderViewerMng::ViewerMng_GetViewerAtIndex(0), viewer);
  // The window exists and has been opened once, although it stays hidden until the first redraw.
  EXPECT_EQ(probe_->opens, 1);
  ASSERT_TRUE(viewer->ViewerWindow());
  EXPECT_EQ(viewer->ViewerWindow()->VIF(), viewer);
  EXPECT_FALSE(viewer->ViewerWindow()->isVisible());
  EXPECT_FALSE(viewer->IsClosed());
  EXPECT_FALSE(viewer->Background());

  // Without an argument only the status update runs, and that is enough to show the window. The
  // full redraw callback needs Redraw(true).
  viewer->Redraw();
  EXPECT_TRUE(viewer->ViewerWindow()->isVisible());
  EXPECT_EQ(probe_->statusChanges, 1);
  EXPECT_EQ(probe_->redraws, 0);
}

TEST_F(ViewerInterfaceTest, OpenPushesHistoryAndReusesEmptyOrVanishedEntries) {
  const fs::path a = MakeFolder("A"), b = MakeFolder("B"), c = MakeFolder("C");
  auto viewer = ViewerInterface::Create();
  // A new viewer starts with one entry without a folder. It is filled rather than pushed down, so
  // the history is A and not "-", A.
  EXPECT_TRUE(viewer->Open(FolderOf(a)));
  EXPECT_EQ(Names(*viewer), QStringList{"A"});
  EXPECT_EQ(viewer->Status()->GetStatus()->Icon.size(), QSize(16, 16));
  EXPECT_TRUE(viewer->Open(FolderOf(b)));
  EXPECT_EQ(Names(*viewer), (QStringList{"A", "B"}));
  EXPECT_EQ(probe_->redraws, 0);  // opening asks for the status update only

  // The step from B to A does take place, as the redraw and the current folder show; false is not
  // a sign of failure here.
  EXPECT_FALSE(viewer->History_Back());
  EXPECT_EQ(probe_->redraws, 1);
  EXPECT_EQ(viewer->Folder()->TrueFolderItem(), a);
  // Both start as the opposite of the expected answer, so the checks pass only if History_Enable
  // writes both.
  bool back = true, forward = false;
  viewer->History_Enable(back, forward);
  EXPECT_FALSE(back);
  EXPECT_TRUE(forward);

  // Opening from the middle of the history drops what lay ahead: at A in A, B, opening C gives A,
  // C.
  EXPECT_TRUE(viewer->Open(FolderOf(c)));
  EXPECT_EQ(Names(*viewer), (QStringList{"A", "C"}));

  // With C gone from disk, the current entry counts as vanished. B takes its place, giving A, B
  // and not A, C, B.
  fs::remove(c);
  EXPECT_TRUE(viewer->Open(FolderOf(b)));
  EXPECT_EQ(Names(*viewer), (QStringList{"A", "B"}));
  EXPECT_THROW(viewer->Open(nullptr), NilObjectException);
}

TEST_F(ViewerInterfaceTest, AltOpensANewViewerOnlyWhenTheCurrentFolderExists) {
  ScopedFakeInput input;
  const fs::path a = MakeFolder("A"), b = MakeFolder("B");
  auto first = ViewerInterface::Create();
  input->modifiers = Qt::AltModifier;
  EXPECT_TRUE(first->Open(FolderOf(a)));  // shows nothing yet: in place
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);

  // False means that this viewer did not take the folder: B goes to a second viewer, and the first
  // keeps its folder and history.
  EXPECT_FALSE(first->Open(FolderOf(b)));
  ASSERT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 2);
  EXPECT_EQ(FolderViewerMng::ViewerMng_GetViewerAtIndex(1)->Folder()->TrueFolderItem(), b);
  EXPECT_EQ(Names(*first), QStringList{"A"});
  EXPECT_EQ(first->Folder()->TrueFolderItem(), a);
}

TEST_F(ViewerInterfaceTest, Tabs) {
  const fs::path a = MakeFolder("A");
  auto viewer = ViewerInterface::Create();
  viewer->Open(FolderOf(a));
  auto table = viewer->Status()->StatusTable();
  EXPECT_FALSE(viewer->CloseTab(0));  // the last tab
  EXPECT_FALSE(viewer->CloseTab(-1));

  // A null folder opens the home folder in the new tab, which becomes the current one.
  EXPECT_TRUE(viewer->OpenTab(nullptr));
  ASSERT_EQ(table->StackCount(), 2);
  EXPECT_EQ(table->CrIndex(), 1);
  EXPECT_EQ(viewer->Folder()->TrueFolderItem(), FolderViewerMng::ViewerMng_HomeFolder());
  const QImage icon = viewer->Status()->GetStatus()->Icon;
  ASSERT_EQ(icon.size(), QSize(16, 16));
  EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
  EXPECT_EQ(icon.pixel(8, 8), qRgb(255, 0, 0));

  // With two tabs the valid indexes are 0 and 1, so 2 is just past the end; the call is refused
  // and nothing changes.
  EXPECT_FALSE(viewer->CloseTab(table->StackCount()));
  EXPECT_EQ(table->StackCount(), 2);
  const int redraws = probe_->redraws;
  // -1 stands for the current tab, here index 1. Closing it brings back A with exactly one full
  // redraw; earlier the same call was refused because only one tab was left.
  EXPECT_TRUE(viewer->CloseTab(-1));
  EXPECT_EQ(table->StackCount(), 1);
  EXPECT_EQ(viewer->Folder()->TrueFolderItem(), a);
  EXPECT_EQ(probe_->redraws, redraws + 1);
}

TEST_F(ViewerInterfaceTest, SelectAtNum) {
  auto viewer = ViewerInterface::Create();
  viewer->Open(FolderOf(NumberedFolder("P", 5)));
  auto folder = viewer->Folder();
  // The steps share one folder and build on each other, so their order matters. Items count from
  // 1, and the result tells whether the selection changed.
  const struct {
    int64_t n;
    bool extend;
    bool result;
    std::vector<int64_t> selection;
  } steps[] = {
      {2, false, true, {2}},       // a new selection
      {2, false, false, {2}},      // already selected: unchanged
      {3, true, true, {2, 3}},     // added
      {2, false, false, {2, 3}},   // selected, not extending: the others stay
      {2, true, true, {3}},        // extending: deselected
      {0, false, true, {}},        // no item: clears all
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.n);
    EXPECT_EQ(viewer->SelectAtNum(step.n, step.extend, true), step.result);
    EXPECT_EQ(folder->SelectionIndex(), step.selection);
  }
}

TEST_F(ViewerInterfaceTest, FocusAtNum) {
  auto viewer = ViewerInterface::Create();
  viewer->Open(FolderOf(NumberedFolder("P", 30)));
  auto entry = viewer->Status()->GetStatus();
  // The probe keeps answering 9 to 20, so each case is judged against that range and not against
  // the previous scroll. An item below it lands in the bottom row: 23 is in row 5 counting from 0,
  // the top row becomes 5 - 2 = 3, and FirstIndex is 3 * 4 = 12. An item above it lands in the top
  // row: 5 is in row 1, giving 4. Item 15 is already visible, so the 4 stays and the result is
  // false.
  const struct {
    int64_t n;
    bool result;
    int64_t firstIndex;
  } cases[] = {{23, true, 12}, {5, true, 4}, {15, false, 4}, {30, true, 20}, {1, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(viewer->FocusAtNum(c.n), c.result);
    EXPECT_EQ(entry->FirstIndex, c.firstIndex);
  }
  EXPECT_EQ(viewer->GetRange()->StartPos, 9);
  EXPECT_EQ(viewer->GetRange()->EndPos, 20);

  // A closed viewer has no window to ask, so the range is empty (0 to -1) and the view is 0 x 0
  // cells. Focusing then moves FirstIndex from 7 back to 0 instead of computing a row.
  viewer->Close();
  viewer->Open(FolderOf(NumberedFolder("Q", 30)));
  viewer->Status()->GetStatus()->FirstIndex = 7;
  EXPECT_TRUE(viewer->FocusAtNum(5));
  EXPECT_EQ(viewer->Status()->GetStatus()->FirstIndex, 0);
  EXPECT_EQ(viewer->GetRange()->StartPos, 0);
  EXPECT_EQ(viewer->GetRange()->EndPos, -1);
  EXPECT_EQ(viewer->GetViewCount(), (Coordinates::sSize{0, 0}));
}

TEST_F(ViewerInterfaceTest, RequestsFromAWorkerRunOnTheMainThread) {
  const fs::path folder = NumberedFolder("P", 8);
  auto viewer = ViewerInterface::Create();
  viewer->ViewerWindow()->Updater()->SetManualTicks(true);  // its redraws would mix in
  viewer->Open(FolderOf(folder));
  log_.Take();
  syslog_.Clear();
  const int statusBefore = probe_->statusChanges;

  // The join ensures that the worker's call has returned before the checks. By then the request is
  // logged, but the redraw is still waiting: the count stays 0 until PumpUntil runs the main loop.
  std::thread([&] { viewer->Redraw(true); }).join();
  const QString message = "バックグラウンドタスクから再描画が要求されました。メインスレッドに処理を依頼します";
  EXPECT_EQ(log_.Take(), QStringList{"!ViewerInterface|" + message});
  const std::vector<TestSupport::SyslogCapture::Entry> syslog = syslog_.Entries();
  ASSERT_EQ(syslog.size(), 1u);
  EXPECT_EQ(syslog[0].first, 1006);
  EXPECT_EQ(syslog[0].second, "[err] sender=ViewerInterface,msg=" + message);
  EXPECT_EQ(probe_->redraws, 0);
  ASSERT_TRUE(PumpUntil([&] { return probe_->redraws == 1; }));
  EXPECT_EQ(probe_->statusChanges, statusBefore + 1);

  const auto seventh = viewer->Folder()->GetContentsAtNum(7);
  log_.Take();
  // Preview loaders of earlier viewers may still log their end meanwhile.
  const auto ownRows = [this] {
    QStringList rows;
    for (const QString& row : log_.Take())
      if (!row.startsWith("TaskMng|") && !row.startsWith("TaskThread|")) rows << row;
    return rows;
  };
  // The worker itself logs nothing for a single file; the row with number 7 appears once the main
  // thread handles the request.
  std::thread([&] { viewer->RequestFileViewRedraw(seventh); }).join();
  EXPECT_EQ(ownRows(), QStringList());
  ASSERT_TRUE(PumpUntil([&] { return !probe_->panelRedraws.empty(); }));
  EXPECT_EQ(probe_->panelRedraws, std::vector<int64_t>{7});
  EXPECT_EQ(ownRows(), QStringList{"VIF|ReqRedraw: 7"});

  // A file that the folder shown does not hold.
  viewer->RequestFileViewRedraw(MakeFile<OrvelFile>(folder / "01.jpg"));
  // The folder does have a 01.jpg on disk, but this object was made apart from the folder's own
  // list, so no panel is redrawn and no row is logged.
  EXPECT_EQ(probe_->panelRedraws.size(), 1u);
  EXPECT_TRUE(log_.Take().filter("VIF|").isEmpty());
}

TEST_F(ViewerInterfaceTest, RedrawFailuresAndNesting) {
  auto viewer = ViewerInterface::Create();
  viewer->Redraw();
  log_.Take();

  // Only the first callback asks again, otherwise the recursion would not end. The nested call
  // raises the count to 2 and stops there, which also shows that a nested request is logged but
  // still carried out.
  probe_->onRedraw = [&] {
    if (probe_->redraws == 1)
      viewer->Redraw(true);
  };
  viewer->Redraw(true);
  EXPECT_EQ(probe_->redraws, 2);
  EXPECT_FALSE(viewer->IsRedrawNow);
  EXPECT_EQ(log_.Take().filter("!"), QStringList{"!ViewerInterface|再描画要求がネストしています"});

  // The exception must not leave Redraw, and IsRedrawNow must be cleared on this path too, or
  // later redraws would count as nested.
  probe_->onRedraw = [] { throw std::runtime_error("redraw"); };
  EXPECT_NO_THROW(viewer->Redraw(true));
  EXPECT_EQ(log_.Take().filter("!"), QStringList{"!ViewerInterface|再描画に失敗しました: Exception:RuntimeException;redraw"});
  EXPECT_FALSE(viewer->IsRedrawNow);

  // The failed redraw is over: the next one is not nested in it.
  probe_->onRedraw = nullptr;
  // A failure in the status update is caught one level lower, by the window, so the row carries
  // the window's name and not the viewer's.
  probe_->onStatusChange = [] { throw IOException(QStringLiteral("boom")); };
  EXPECT_NO_THROW(viewer->Redraw(true));
  EXPECT_EQ(log_.Take().filter("!"), QStringList{"!ViewerBaseWindow|Err ViewerStatusChanged : boom"});
  EXPECT_FALSE(viewer->IsRedrawNow);
}

TEST_F(ViewerInterfaceTest, WindowStatusChangesAndFrame) {
  auto viewer = ViewerInterface::Create();
  ViewerBaseWindow* window = viewer->ViewerWindow();
  window->ViewerStatusChanged(viewer->Status());
  EXPECT_TRUE(window->isVisible());
  window->ViewerStatusChanged(viewer->Status());
  ASSERT_TRUE(window->Updater());
  EXPECT_TRUE(window->Updater()->IsPending());
  EXPECT_EQ(window->Updater()->Period(), 1);
  // The 1 ms tick ran and armed the next one.
  ASSERT_TRUE(PumpUntil([&] { return window->Updater()->Period() != 1; }));
  window->Updater()->SetManualTicks(true);  // its redraws would mix in

  // The new size reaches the status through the event loop, hence the wait. Settling at 800 first
  // gives the change to 900 a known starting point.
  window->resize(800, 600);
  ASSERT_TRUE(PumpUntil([&] { return viewer->Status()->ContainerWidth == 800; }));
  const int redraws = probe_->redraws;
  window->resize(900, 700);
  ASSERT_TRUE(PumpUntil([&] { return viewer->Status()->ContainerWidth == 900; }));
  EXPECT_EQ(viewer->Status()->ContainerHeight, 700);
  EXPECT_EQ(viewer->Status()->ContainerLeft, window->geometry().x());
  EXPECT_EQ(viewer->Status()->ContainerTop, window->geometry().y());
  // The full redraw follows once resizing has paused.
  EXPECT_TRUE(PumpUntil([&] { return probe_->redraws > redraws; }));

  EXPECT_EQ(window->RequestViewCount(), (Coordinates::sSize{4, 3}));
  EXPECT_FALSE(window->RequestViewEditor());
}

TEST_F(ViewerInterfaceTest, PlainWindowAnswersNothing) {
  // Replaces the fixture's factory within this test, so the viewer gets a window without the
  // probe's handlers and must cope with its default answers.
  ServiceScope plain = FolderWindowsService::Install(nullptr);
  auto viewer = ViewerInterface::Create();
  EXPECT_EQ(viewer->GetRange()->StartPos, 0);
  EXPECT_EQ(viewer->GetRange()->EndPos, -1);
  EXPECT_EQ(viewer->GetViewCount(), (Coordinates::sSize{0, 0}));
  EXPECT_NO_THROW(viewer->ViewerWindow()->RequestFileViewRedraw(3));
}

// Does no work; it only gives PostTask something to post, so that the viewer creates its
// background.
class NoOpTask : public Task {};

TEST_F(ViewerInterfaceTest, ClosingTheWindowClosesTheViewer) {
  auto viewer = ViewerInterface::Create();
  viewer->Open(FolderOf(MakeFolder("A")));
  viewer->OpenTab(nullptr);
  viewer->PostTask(MakeTask<NoOpTask>());
  auto background = viewer->Background();
  ASSERT_TRUE(background);
  // The first post created the background; a second one must reuse it.
  viewer->PostTask(MakeTask<NoOpTask>());
  EXPECT_EQ(viewer->Background(), background);
  // A QPointer becomes null by itself when the window is deleted, so it can be checked after the
  // viewer has let go of the window.
  QPointer<ViewerBaseWindow> window = viewer->ViewerWindow();
  log_.Take();

  // Closing starts from the window here, yet it has to end the viewer as well: it leaves the
  // manager's list, drops its background and shrinks from two tabs to a single one without a
  // folder.
  window->close();
  EXPECT_TRUE(viewer->IsClosed());
  EXPECT_FALSE(viewer->ViewerWindow());
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 0);
  EXPECT_FALSE(viewer->Background());
  EXPECT_EQ(viewer->Status()->StatusTable()->StackCount(), 1);
  EXPECT_FALSE(viewer->Status()->GetStatus()->Folder);
  EXPECT_TRUE(viewer->Close());  // again: harmless
  EXPECT_FALSE(viewer->SetArchiveViewer(nullptr));

  viewer.reset();
  EXPECT_TRUE(log_.Take().contains("VIF|VIF Closed"));
  // Deferred deletions normally wait for control to return to the event loop, which does not
  // happen inside a test body. Sending them by hand destroys the window now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  EXPECT_TRUE(log_.Take().contains("ViewerBaseWindow|Closed"));
}

TEST_F(ViewerInterfaceTest, CloseFromTheViewer) {
  auto viewer = ViewerInterface::Create();
  viewer->Redraw();
  QPointer<ViewerBaseWindow> window = viewer->ViewerWindow();
  EXPECT_TRUE(viewer->Close());
  // The window may already be deleted or merely closed at this point; both are accepted.
  EXPECT_TRUE(window.isNull() || window->IsClosed());
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 0);
  EXPECT_TRUE(viewer->IsClosed());
  EXPECT_FALSE(viewer->Show());
}

TEST_F(ViewerInterfaceTest, RefleshKeepsStateInANewWindow) {
  auto viewer = ViewerInterface::Create();
  viewer->Open(FolderOf(MakeFolder("A")));
  viewer->OpenTab(nullptr);
  viewer->PostTask(MakeTask<NoOpTask>());
  const auto background = viewer->Background();
  QPointer<ViewerBaseWindow> old = viewer->ViewerWindow();
  const int redraws = probe_->redraws;

  // Only the window is exchanged. The tabs, the background and the place in the manager's list
  // carry over, and the new window is shown after one full redraw.
  viewer->Reflesh();
  EXPECT_NE(viewer->ViewerWindow(), old.data());
  EXPECT_TRUE(old.isNull() || old->IsClosed());
  EXPECT_FALSE(viewer->IsClosed());
  EXPECT_EQ(viewer->Status()->StatusTable()->StackCount(), 2);
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);
  EXPECT_EQ(viewer->Background(), background);
  EXPECT_EQ(probe_->opens, 2);
  EXPECT_EQ(probe_->redraws, redraws + 1);
  EXPECT_TRUE(viewer->ViewerWindow()->isVisible());
}

TEST_F(ViewerInterfaceTest, SetArchiveViewer) {
  auto viewer = ViewerInterface::Create();
  // With no archive to restore, the viewer falls back to the home folder.
  EXPECT_TRUE(viewer->SetArchiveViewer(nullptr));
  EXPECT_EQ(viewer->Folder()->TrueFolderItem(), FolderViewerMng::ViewerMng_HomeFolder());
  EXPECT_EQ(probe_->statusChanges, 1);

  const fs::path a = MakeFolder("A");
  auto source = ViewerInterface::Create();
  source->Open(FolderOf(a));
  // Set by hand so that the restored position can be recognised as coming from the archive.
  source->Status()->ContainerLeft = 40;
  source->Status()->ContainerTop = 60;
  EXPECT_TRUE(viewer->SetArchiveViewer(source->GetArchiveViewer(true)));
  EXPECT_EQ(viewer->Folder()->TrueFolderItem(), a);
  EXPECT_EQ(viewer->Status()->ContainerLeft, 40);
  // The flag decides whether the tabs and their history go into the archive; with false the
  // StatusTable key is left out.
  EXPECT_FALSE(viewer->GetArchiveViewer(false)->HasKey("StatusTable"));
}

}  // namespace
