/*
 * Drives picture viewers through their controller, from opening on small generated JPEGs to
 * closing, and checks what the window, the tab bar, the log and the list of open viewers then
 * show. The controller owns the tabs and their entries, while the window is a replaceable front
 * that reports through callbacks in `events`; the tests set those callbacks to count calls, refuse
 * a close or throw. `Rows(prefix)` takes the matching log rows away, so a call with an empty
 * prefix drops what the set-up logged before the step under test. Windows are deleted later by Qt,
 * so tests that look at a closed window's end first send the deferred deletes.
 */
#include "PicViewerWindowFixture.h"

#include "app/AppLifeCycle.h"
#include "core/Exceptions.h"
#include "messages/MC.h"
#include "picwindows/PicViewRegistration.h"
#include "viewer/ViewerServices.h"

#include "picwindows/PictureViewerBaseWindow.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureViewerTabBar.h"
#include "picview/MivoImgViewEdit.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/ItemStatusStack.h"
#include "widgets/AdjustableSlider.h"
#include "widgets/EventProvideWindow.h"
#include "widgets/MivoTabItem.h"

#include <QLabel>
#include <QRegularExpression>

#include <thread>

namespace PicwindowsTest {

class PictureViewerInterfaceTest : public ViewerWindowFixture {};

TEST_F(PictureViewerInterfaceTest, ATurnedPictureOpensFittedInANewRegisteredWindow) {
  const auto viewer = PictureViewerInterface::Create(Jpeg("name.jpg", true));
  // Both rows are there as soon as Create returns, so opening has run to its end without the event
  // loop.
  EXPECT_EQ(Rows(QStringLiteral("PictureViewer_Interface|")),
            QStringList({QStringLiteral("PictureViewer_Interface|Open:Viewer初期化開始"),
                         QStringLiteral("PictureViewer_Interface|Open:Viewer初期化完了")}));
  ASSERT_EQ(PictureViewerMng::CountViewer(), 1);
  EXPECT_EQ(PictureViewerMng::GetViewerAtIndex(0), viewer);

  WinPictureViewer* window = Window(viewer);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("オルベル name.jpg"));
  EXPECT_EQ(window->Content()->size(), QSize(720, 580));
  // The content is 580 high and the view starts at 48, which leaves it 532.
  EXPECT_EQ(window->MView()->geometry(), QRect(0, 48, 720, 532));
  EXPECT_EQ(window->MView()->Image().size(), QSize(480, 640));
  const auto entry = viewer->Status()->GetStatus();
  // The 480x640 picture meets a 720x532 view: the width would allow 1.5, the height just 532/640 =
  // 0.83125. The smaller factor wins so that the whole picture shows, and the label rounds it to
  // 83%.
  EXPECT_DOUBLE_EQ(window->MView()->ResizeScale(), 532.0 / 640.0);
  // The fitted factor is also stored in the entry, which is where the tab's text takes its
  // percentage from at the next redraw.
  EXPECT_DOUBLE_EQ(entry->Scale, 532.0 / 640.0);
  EXPECT_EQ(window->MScale()->value(), 164);
  EXPECT_EQ(window->LbScale()->text(), QStringLiteral("83%"));
  EXPECT_EQ(window->LbScale()->textFormat(), Qt::PlainText);

  // The tab bar was filled before the fit was written into the tab.
  const auto items = window->MTab()->GetTabArr();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->Title, QStringLiteral("name.jpg"));
  EXPECT_EQ(items[0]->InfoText, QStringLiteral("480*640"));
  viewer->Redraw();
  // `items` was fetched before the redraw, so the new text appearing in it means Redraw updates
  // the existing tab object instead of putting another in its place.
  EXPECT_EQ(items[0]->InfoText, QStringLiteral("480*640@83%"));
}

// A tab never shown tells its size from the picture's header, also under a name that is not UTF-8.
TEST_F(PictureViewerInterfaceTest, AnUnshownTabTellsItsSizeFromTheHeaderWhateverItsName) {
  const std::filesystem::path plain = Jpeg("plain.jpg", true)->FolderItem();
  // The bytes 0xFF and 0xFE occur in no valid UTF-8 text. The space after them also ends the hex
  // escape, which would otherwise swallow any hex digit that followed.
  const std::filesystem::path odd = plain.parent_path() / "\xff\xfe name.jpg";
  std::filesystem::copy_file(plain, odd);  // the fixture writes by a text name: copied by bytes
  for (const std::filesystem::path& item : {plain, odd}) {
    SCOPED_TRACE(item);
    // The entry is built by hand and belongs to no viewer, so no window has loaded or fitted its
    // picture.
    auto st = std::make_shared<PictureViewerStatus>();
    st->File = std::make_shared<OrvelFile>(item);
    // The size is the turned one, as the window shows it, so the picture's orientation counts here
    // too. There is no "@83%" part because this entry has no zoom yet.
    EXPECT_EQ(WinPictureViewer::MakeStatusInfoText(st), QStringLiteral("480*640"));
  }
}

// A line break in a file name shows as a space in the window title, as in the tabs.
TEST_F(PictureViewerInterfaceTest, ALineBreakInTheNameIsASpaceInTheTitle) {
  // The name holds a lone "\n" and a "\r\n" pair; the pair becomes one space, not two.
  const auto viewer = PictureViewerInterface::Create(Jpeg("two\nlines\r\n.jpg"));
  EXPECT_EQ(Window(viewer)->windowTitle(), QStringLiteral("オルベル two lines .jpg"));
}

TEST_F(PictureViewerInterfaceTest, AViewerWithoutFileHasOneEmptyTab) {
  const auto viewer = PictureViewerInterface::Create(nullptr);
  EXPECT_EQ(viewer->Status()->StatusTable()->StackCount(), 1);
  // Creating with a null file still gives the tab a file object, with an empty path. Files()
  // leaves such a tab out, so its size can be smaller than the number of tabs.
  ASSERT_NE(viewer->File(), nullptr);
  EXPECT_TRUE(viewer->File()->FolderItem().empty());
  EXPECT_TRUE(viewer->Files().empty());
  // Redrawing a tab without file is no failure.
  viewer->Redraw(true);
  // Redraw catches exceptions and logs them under this prefix, so a failure would show here and
  // not as a throw.
  EXPECT_TRUE(Rows(QStringLiteral("!ViewerInterface|")).isEmpty());
}

TEST_F(PictureViewerInterfaceTest, TabsOpenAtTheEndAndOpenKeepsTheView) {
  const auto viewer = PictureViewerInterface::Create(Jpeg("a.jpg"));
  const auto b = Jpeg("b.jpg");
  viewer->OpenTab(b);
  viewer->OpenTab(Jpeg("c.jpg"));
  // With the first tab current, inserting beside it would give index 1; the index 3 expected below
  // shows that a new tab goes to the end.
  viewer->Status()->StatusTable()->ChangeStack(0);
  const auto d = Jpeg("d.jpg");
  viewer->OpenTab(d);
  const auto table = viewer->Status()->StatusTable();
  ASSERT_EQ(table->StackCount(), 4);
  EXPECT_EQ(table->CrIndex(), 3);
  EXPECT_EQ(viewer->Status()->GetStatus()->File, d);
  EXPECT_EQ(viewer->Status()->GetStatus()->ImgSize, 0);
  EXPECT_EQ(viewer->Files().size(), 4u);

  // A null file means something else here than in Create: the new tab opens on the home folder,
  // not on an empty path.
  viewer->OpenTab(nullptr);
  EXPECT_EQ(viewer->File()->FolderItem(), FolderViewerMng::ViewerMng_HomeFolder());

  // Open changes the file in place: the entry's zoom, scroll and selection stay.
  table->ChangeStack(1);
  const auto entry = viewer->Status()->GetStatus();
  entry->Scale = 2.0;
  entry->ScrollPosition = {7, -3};
  entry->Selection = {1, 2, 30, 40};
  // Counted before Open, to show that the tab's history gains no entry. The pointer comparison
  // below shows that the current entry is the same object with another file in it.
  const int64_t entries = static_cast<int64_t>(table->CrStack()->GetStatusArr().size());
  viewer->Open(Jpeg("e.jpg"));
  EXPECT_EQ(viewer->Status()->GetStatus(), entry);
  EXPECT_EQ(static_cast<int64_t>(table->CrStack()->GetStatusArr().size()), entries);
  EXPECT_DOUBLE_EQ(entry->Scale, 2.0);
  EXPECT_EQ(entry->ScrollPosition, (Coordinates::sPoint{7, -3}));
  EXPECT_EQ(entry->Selection, (Coordinates::sRect{1, 2, 30, 40}));
}

TEST_F(PictureViewerInterfaceTest, AStateFindsTheViewerWhoseTabShowsItNow) {
  const auto first = PictureViewerInterface::Create(Jpeg("a.jpg"));
  first->OpenTab(Jpeg("b.jpg"));
  const auto second = PictureViewerInterface::Create(Jpeg("c.jpg"));
  const auto shownInFirst = first->Status()->GetStatus();
  const auto shownInSecond = second->Status()->GetStatus();
  EXPECT_EQ(PictureViewerMng::GetViewerFromStatus(shownInFirst), first);
  EXPECT_EQ(PictureViewerMng::GetViewerFromStatus(shownInSecond), second);
  // Another tab than the current one still counts: the tab's current entry is what matters.
  first->Status()->StatusTable()->ChangeStack(0);
  EXPECT_EQ(PictureViewerMng::GetViewerFromStatus(shownInFirst), first);

  // An older entry of a tab's history is not shown.
  second->Status()->StatusTable()->CrStack()->NewStatus();
  // NewStatus made a fresh entry current, so the one for c.jpg is now history and the lookup gives
  // null, as it does for a null entry.
  EXPECT_EQ(PictureViewerMng::GetViewerFromStatus(shownInSecond), nullptr);
  EXPECT_EQ(PictureViewerMng::GetViewerFromStatus(nullptr), nullptr);
  EXPECT_TRUE(Rows(QStringLiteral("PictureViewerMng|")).isEmpty());
}

TEST_F(PictureViewerInterfaceTest, ClosingTheOnlyTabClosesTheViewer) {
  auto viewer = PictureViewerInterface::Create(Jpeg("a.jpg"));
  viewer->OpenTab(Jpeg("b.jpg"));
  viewer->OpenTab(Jpeg("c.jpg"));
  viewer->Status()->StatusTable()->ChangeStack(1);
  // The three tabs have indices 0 to 2; an index past the end is refused and closes nothing.
  EXPECT_FALSE(viewer->CloseTab(3));
  // -1 stands for the current tab, here b.jpg, which leaves a.jpg and c.jpg.
  EXPECT_TRUE(viewer->CloseTab(-1));
  ASSERT_EQ(viewer->Files().size(), 2u);
  EXPECT_EQ(viewer->Files()[1]->DisplayName(), QStringLiteral("c.jpg"));
  EXPECT_TRUE(viewer->CloseTab(0));
  Rows({});

  EXPECT_TRUE(viewer->CloseTab(0));
  EXPECT_EQ(PictureViewerMng::CountViewer(), 0);
  EXPECT_TRUE(viewer->IsClosed());
  // The controller lets go of its window at once, although Qt deletes the window itself later.
  EXPECT_EQ(viewer->ViewerWindow(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Rows(QStringLiteral("PictureViewerBaseWindow|")),
            QStringList(QStringLiteral("PictureViewerBaseWindow|Closed")));
  // The list of viewers has dropped this one, so the test's pointer is the last reference;
  // releasing it ends the controller, which logs its row.
  viewer.reset();
  EXPECT_EQ(Rows(QStringLiteral("PVIF|")), QStringList(QStringLiteral("PVIF|VIF Closed")));
}

TEST_F(PictureViewerInterfaceTest, ATabThatRefusesStopsClosingAll) {
  const auto viewer = PictureViewerInterface::Create(Jpeg("a.jpg"));
  viewer->OpenTab(Jpeg("b.jpg"));
  viewer->OpenTab(Jpeg("c.jpg"));
  const auto table = viewer->Status()->StatusTable();
  const auto refused = table->GetAt(1);
  // Returning true from this callback vetoes the closing of the tab passed in.
  viewer->ViewerWindow()->events.ViewerCancelCloseTab = [&](const std::shared_ptr<ItemStatusStack>& stack) {
    return stack == refused;
  };
  EXPECT_FALSE(viewer->Close(true));
  // Tabs close from the end: c.jpg goes, b.jpg refuses and a.jpg is not reached. What closed
  // before the refusal stays closed.
  ASSERT_EQ(table->StackCount(), 2);
  EXPECT_EQ(table->GetAt(1), refused);
  EXPECT_FALSE(viewer->IsClosed());

  // The window's close box asks the same way and stays open.
  EXPECT_FALSE(viewer->ViewerWindow()->close());
  EXPECT_FALSE(viewer->IsClosed());
  EXPECT_EQ(PictureViewerMng::CountViewer(), 1);

  // An empty callback counts as no objection, so the same close now goes through.
  viewer->ViewerWindow()->events.ViewerCancelCloseTab = nullptr;
  EXPECT_TRUE(viewer->ViewerWindow()->close());
  EXPECT_TRUE(viewer->IsClosed());
  EXPECT_EQ(PictureViewerMng::CountViewer(), 0);
}

TEST_F(PictureViewerInterfaceTest, RefleshReplacesTheWindowOnly) {
  const auto viewer = PictureViewerInterface::Create(Jpeg("a.jpg"));
  viewer->OpenTab(Jpeg("b.jpg"));
  // A QPointer turns null when its object is deleted, so the old window can be checked after its
  // end without touching freed memory.
  const QPointer<PictureViewerBaseWindow> old = viewer->ViewerWindow();
  int asked = 0;
  // This would veto a close if it were asked. Replacing the window must not put the closing
  // question, so the count has to stay 0.
  old->events.ViewerCancelCloseAllTabs = [&] { return ++asked, true; };
  old->WindowFullScreen_Action();
  ASSERT_TRUE(old->isFullScreen());
  viewer->Reflesh();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(old.isNull());
  EXPECT_EQ(asked, 0);
  ASSERT_NE(viewer->ViewerWindow(), nullptr);
  EXPECT_TRUE(viewer->ViewerWindow()->isVisible());
  // The tabs live in the controller's table, not in the window, and the new window fills its tab
  // bar from there.
  EXPECT_EQ(viewer->Status()->StatusTable()->StackCount(), 2);
  EXPECT_EQ(Window(viewer)->MTab()->TabCount(), 2);
  EXPECT_EQ(PictureViewerMng::CountViewer(), 1);
  // Full screen again (where it comes back to out of it, ThemeRebuildX11 sees on a real screen).
  EXPECT_TRUE(viewer->ViewerWindow()->isFullScreen());
}

TEST_F(PictureViewerInterfaceTest, ARedrawFromAWorkerRunsOnceOnTheMainThread) {
  auto viewer = PictureViewerInterface::Create(Jpeg("a.jpg"));
  int redraws = 0;
  viewer->ViewerWindow()->events.ViewerRedrawReqired = [&](const auto&) { ++redraws; };
  Rows({});
  // The main thread sits in join() while the worker calls Redraw, so the hand-over must be queued
  // without waiting for the main thread; a blocking one would deadlock here.
  std::thread([&] { viewer->Redraw(true); }).join();
  EXPECT_EQ(Rows(QStringLiteral("!ViewerInterface|")),
            QStringList(QStringLiteral(
                "!ViewerInterface|バックグラウンドタスクから再描画が要求されました。メインスレッドに処理を依頼します")));
  // Nothing has run the event loop yet, so the queued redraw is still pending.
  EXPECT_EQ(redraws, 0);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return redraws > 0; }));
  EXPECT_EQ(redraws, 1);

  // A controller released before the hand-over runs is not called.
  std::thread([&] { viewer->Redraw(true); }).join();
  viewer->Close(false);
  viewer.reset();
  // This delivers deferred deletes alone and leaves the queued redraw waiting. The row below then
  // shows that the pending call does not keep the controller alive.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Rows(QStringLiteral("PVIF|")), QStringList(QStringLiteral("PVIF|VIF Closed")));
  // The condition is never true, so the loop is pumped for the full limit, giving a leftover
  // redraw its chance to run.
  TestSupport::PumpUntil([] { return false; }, 50);
  EXPECT_EQ(redraws, 1);
}

TEST_F(PictureViewerInterfaceTest, NestedRedrawIsLoggedAndStillRunsAndAFailedOneEnds) {
  const auto viewer = PictureViewerInterface::Create(Jpeg("a.jpg"));
  int redraws = 0;
  viewer->ViewerWindow()->events.ViewerRedrawReqired = [&](const auto&) {
    // Only the first call redraws again; without this condition the nesting would not end. The
    // outer and the inner redraw make the two calls counted below.
    if (++redraws == 1)
      viewer->Redraw(true);
  };
  Rows({});
  viewer->Redraw(true);
  EXPECT_EQ(redraws, 2);
  EXPECT_EQ(Rows(QStringLiteral("!ViewerInterface|")),
            QStringList(QStringLiteral("!ViewerInterface|再描画要求がネストしています")));
  EXPECT_FALSE(viewer->IsRedrawNow);

  // A redraw that throws is over too: the next one is not nested in it.
  viewer->ViewerWindow()->events.ViewerRedrawReqired = [](const auto&) { throw IOException(QStringLiteral("boom")); };
  viewer->Redraw(true);
  EXPECT_FALSE(viewer->IsRedrawNow);
  viewer->ViewerWindow()->events.ViewerRedrawReqired = nullptr;
  // If the failed redraw had left IsRedrawNow set, this one would add a nesting row to the failure
  // row expected below.
  viewer->Redraw(true);
  EXPECT_EQ(Rows(QStringLiteral("!ViewerInterface|")),
            QStringList(QStringLiteral("!ViewerInterface|再描画に失敗しました: Exception:IOException;boom")));
}

TEST_F(PictureViewerInterfaceTest, RedrawTimesAreLogged) {
  const auto viewer = PictureViewerInterface::Create(Jpeg("a.jpg"));
  int64_t took = 0;
  // The redraw takes exactly as long as the test's clock is moved on here. `took` is captured by
  // reference, so each case sets its own duration.
  viewer->ViewerWindow()->events.ViewerRedrawReqired = [&](const auto&) { clock_->Advance(took); };
  // Durations go in as microseconds and come out as milliseconds: 12500 gives 12.5, 3000 keeps one
  // decimal as 3.0, and 250 gives .25 without a leading zero. The slow redraw of 150 ms is marked
  // with a leading "!", the one of 12.5 ms is not.
  const struct {
    int64_t micros;
    const char* row;
  } cases[] = {
      {12500, "PVI|Redraw:12.5ms"},
      {250, "PVI|Redraw:.25ms"},
      {3000, "PVI|Redraw:3.0ms"},
      {150000, "!PVI|Redraw:150.0ms"},
  };
  for (const auto& c : cases) {
    took = c.micros;
    Rows({});
    viewer->Redraw(true);
    // The pattern takes the row with or without its "!" mark; the "|" after PVI keeps rows that
    // begin with PVIF out.
    const QStringList rows = log_.Take().filter(QRegularExpression(QStringLiteral("^!?PVI\\|")));
    EXPECT_EQ(rows, QStringList(QString::fromUtf8(c.row))) << c.micros;
  }
}

TEST_F(PictureViewerInterfaceTest, QuittingClosesFromTheLastViewerAndStopsAtARefusal) {
  const auto first = PictureViewerInterface::Create(Jpeg("a.jpg"));
  const auto second = PictureViewerInterface::Create(Jpeg("b.jpg"));
  const auto third = PictureViewerInterface::Create(Jpeg("c.jpg"));
  second->ViewerWindow()->events.ViewerCancelCloseAllTabs = [] { return true; };
  // Viewers are asked from the newest back: the third closes, the second refuses, and the first is
  // left alone. The third is not reopened.
  EXPECT_FALSE(PictureViewerMng::CloseAllViewers(true));
  EXPECT_TRUE(third->IsClosed());
  EXPECT_FALSE(second->IsClosed());
  EXPECT_FALSE(first->IsClosed());
  EXPECT_EQ(PictureViewerMng::CountViewer(), 2);

  second->ViewerWindow()->events.ViewerCancelCloseAllTabs = nullptr;
  EXPECT_TRUE(PictureViewerMng::CloseAllViewers(true));
  EXPECT_EQ(PictureViewerMng::CountViewer(), 0);
  EXPECT_TRUE(first->IsClosed());
}

// The same refusal as in the test before, reached through the application's quit. The results read
// the opposite way: CloseAllViewers returns false when refused, while Event_CancelClose returns
// true to cancel the quit.
TEST_F(PictureViewerInterfaceTest, TheApplicationsQuitAsksTheRegisteredViewers) {
  // The services in use now come back when the test ends, over the registration's install.
  ServiceScope windowsBefore = PictureWindowsService::Install(PictureWindowsService::Get());
  ServiceScope editsBefore = PictureEditService::Install(PictureEditService::Get());
  PicViewRegistration::Register();
  const auto first = PictureViewerInterface::Create(Jpeg("a.jpg"));
  const auto second = PictureViewerInterface::Create(Jpeg("b.jpg"));
  const auto third = PictureViewerInterface::Create(Jpeg("c.jpg"));
  second->ViewerWindow()->events.ViewerCancelCloseAllTabs = [] { return true; };
  AppLifeCycle::InitOrvel();
  // The refusal cancels the quit, after the newest viewer has closed.
  EXPECT_TRUE(AppLifeCycle::Event_CancelClose());
  EXPECT_TRUE(third->IsClosed());
  EXPECT_FALSE(second->IsClosed());
  EXPECT_FALSE(first->IsClosed());
  // The life cycle is reached through static calls, so its state would otherwise carry over into
  // later tests.
  AppLifeCycle::ResetForTesting();
}

TEST_F(PictureViewerInterfaceTest, TheTabsOfAFileRenamedOnDiskTakeItsNewName) {
  ServiceScope windowsBefore = PictureWindowsService::Install(PictureWindowsService::Get());
  ServiceScope editsBefore = PictureEditService::Install(PictureEditService::Get());
  PicViewRegistration::Register();
  const auto viewer = PictureViewerInterface::Create(Jpeg("camera.jpg"));
  // Copied before the rename, because the viewer's file takes the new name and could no longer
  // supply the old path.
  const std::filesystem::path item = viewer->File()->FolderItem();
  std::filesystem::rename(item, item.parent_path() / "renamed.jpg");
  // The file has already moved on disk; this call just tells the viewers. No redraw is asked for
  // here, so title and tab must follow from the notice itself.
  PictureWindowsService::Get()->FileRenamed(item, item.parent_path() / "renamed.jpg");
  EXPECT_EQ(Window(viewer)->windowTitle(), MC::Orvel() + QStringLiteral(" renamed.jpg"));
  const auto items = Window(viewer)->MTab()->GetTabArr();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->Title, QStringLiteral("renamed.jpg"));
}

TEST_F(PictureViewerInterfaceTest, SwitchEventsNameWhatWasCurrentBefore) {
  const auto viewer = PictureViewerInterface::Create(Jpeg("a.jpg"));
  PictureViewerBaseWindow* window = viewer->ViewerWindow();
  QStringList events;
  // The handler already in place is kept and called from the replacement, so that the window still
  // does its own work on a tab switch.
  const auto onStack = window->events.CurrentStackSwitched;
  window->events.CurrentStackSwitched = [&](const std::shared_ptr<ItemStatusStack>& stack) {
    events << QStringLiteral("stack ") + std::dynamic_pointer_cast<PictureViewerStatus>(stack->CrStatus())->GetDisplayName();
    onStack(stack);
  };
  window->events.CurrentStatusSwitched = [&](const std::shared_ptr<PictureViewerStatus>& entry) {
    events << QStringLiteral("entry ") + entry->GetDisplayName();
  };
  viewer->Redraw();
  EXPECT_TRUE(events.isEmpty());

  viewer->OpenTab(Jpeg("b.jpg"));
  // Both events carry what was current before the switch, a.jpg and not b.jpg, and the entry's
  // event comes before the tab's.
  EXPECT_EQ(events, QStringList({QStringLiteral("entry a.jpg"), QStringLiteral("stack a.jpg")}));
  events.clear();

  // Another entry of the same tab's history.
  const auto stack = viewer->Status()->StatusTable()->CrStack();
  stack->NewStatus();
  viewer->Status()->GetStatus()->File = Jpeg("c.jpg");
  viewer->Redraw();
  // The tab stayed the same, so there is no "stack" event, just the entry's, naming b.jpg as the
  // one left behind.
  EXPECT_EQ(events, QStringList(QStringLiteral("entry b.jpg")));
}

}  // namespace PicwindowsTest

