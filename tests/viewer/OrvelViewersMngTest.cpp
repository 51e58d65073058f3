/*
 * Opens items from a folder, one or several at a time, and checks where each kind ends up: folders
 * and pickups in viewer windows, pictures in one hand-over, a .ppref document in a viewer of its
 * own, other files with an application. The fixture records hand-overs, launches, chooser calls
 * and alerts, and the tests read these records after the calls. The records grow during a test, so
 * later counts include earlier steps unless a test clears them. The last tests cover rebuilding
 * the windows and taking the default states from a viewer.
 */
#include "viewer/OrvelViewersMng.h"
#include "viewer/ViewerRegistration.h"

#include "ViewerCommandsSupport.h"
#include "support/StoppableBindfs.h"

#include "core/Exceptions.h"
#include "core/TextFileIO.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "viewer/FolderViewerMng.h"

#include <cerrno>

namespace fs = std::filesystem;

namespace ViewerTest {

using OrvelViewersMng::OpenResult;

class OrvelViewersMngTest : public ViewerCommandsFixture {
 protected:
  // The explanations of the alerts shown so far, which each tell one item.
  QStringList ToldOnce() const {
    // The general message is checked here for every alert, so callers compare just the
    // explanations. The alerts are not cleared, and a second call returns the earlier ones again.
    QStringList told;
    for (const AlertRequest& alert : dialogs_->alerts) {
      EXPECT_EQ(alert.message, MC::FillMsg(MC::Msg_Fail(), MC::Act_OpenFile()));
      told << alert.explanation;
    }
    return told;
  }
};

TEST_F(OrvelViewersMngTest, OneItemOpensByItsKind) {
  const fs::path folder = MakeFolder("Pics", {"a.jpg", "notes.txt", "d.PPREF"});
  // A real directory with a picture's name: what is on disk has to win over the extension.
  fs::create_directory(folder / "2019.jpg");

  EXPECT_EQ(OrvelViewersMng::OpenFolderItemByKind({}), OpenResult::NothingToOpen);

  // Folders, a folder named like a picture and a missing pickup: each a new window.
  for (const fs::path& item : {folder, folder / "2019.jpg", folder / "X.PICKUP"}) {
    // The pickup does not exist and its extension is in capitals, yet it opens a window. An item
    // of this kind needs no file to be opened.
    SCOPED_TRACE(item.string());
    CloseAllViewers();
    EXPECT_EQ(OrvelViewersMng::OpenFolderItemByKind(item), OpenResult::Handled);
    EXPECT_EQ(ViewerFolders(), std::vector<fs::path>{item});
  }
  // An empty record shows that 2019.jpg was not taken for a picture on the way.
  EXPECT_TRUE(handOvers_.empty());
  CloseAllViewers();

  // A missing picture reaches no viewer: it is told.
  EXPECT_EQ(OrvelViewersMng::OpenFolderItemByKind(folder / "a.jpg"), OpenResult::Handled);
  EXPECT_EQ(OrvelViewersMng::OpenFolderItemByKind(folder / "gone.jpg"), OpenResult::HandOverFailed);
  EXPECT_EQ(handOvers_, (std::vector<std::vector<fs::path>>{{folder / "a.jpg"}}));

  EXPECT_EQ(OrvelViewersMng::OpenFolderItemByKind(folder / "d.PPREF"), OpenResult::Handled);
  EXPECT_EQ(CountPlanePrefsViewers(), 1);

  EXPECT_EQ(OrvelViewersMng::OpenFolderItemByKind(folder / "notes.txt"), OpenResult::Handled);
  EXPECT_EQ(chooserCalls_, 1);
  EXPECT_EQ(launches_, (std::vector<std::vector<fs::path>>{{folder / "notes.txt"}}));

  // A missing item of no other kind reaches no application.
  EXPECT_EQ(OrvelViewersMng::OpenFolderItemByKind(folder / "gone.txt"), OpenResult::HandOverFailed);
  // The count is still 1 from notes.txt, so the missing text file was refused before an
  // application was even asked for.
  EXPECT_EQ(chooserCalls_, 1);

  EXPECT_EQ(ViewerFolders(), std::vector<fs::path>{});
  const QString gone = TextFileIO::ErrnoText(ENOENT);
  EXPECT_EQ(ToldOnce(), QStringList({Told(folder / "gone.jpg", gone), Told(folder / "gone.txt", gone)}));
  // Each failure is told once in an alert and once in the log, in the same words, with the
  // system's own text for ENOENT as the reason.
  EXPECT_EQ(log_.Take("!"), QStringList({QStringLiteral("!ファイルの展開|") + Told(folder / "gone.jpg", gone),
                                         QStringLiteral("!ファイルの展開|") + Told(folder / "gone.txt", gone)}));
}

// Items handed over on a volume whose server stopped answering are not waited for: what the volume
// has not answered for is not refused; once it answers, a missing item is told. A chosen home
// folder there stays chosen.
TEST_F(OrvelViewersMngTest, ItemsOnAVolumeThatDoesNotAnswerAreNotWaitedFor) {
  // The share is a mount that shows this folder. Stop makes it hold back its answers and Go lets
  // it answer again.
  const fs::path served = MakeFolder("served", {"a.jpg"});
  fs::create_directory(served / "sub");
  const fs::path share = home_.Path() / "share";
  TestSupport::StoppableBindfs fuse(served, share);
  if (!fuse.Mounted()) GTEST_SKIP() << fuse.WhyNot();
  // Setting the home folder is repeated until it reads back, because a folder on the share may not
  // be accepted at the first try.
  ASSERT_TRUE(TestSupport::PumpUntil([&] {
    FolderViewerMng::SetHomeFolder(share / "sub");
    return FolderViewerMng::ViewerMng_HomeFolder() == share / "sub";
  }));
  fuse.Stop();
  fs::path home;
  {
    // If the main thread does wait on the stopped volume, the watchdog lets the volume go after 30
    // seconds, so the test fails at the check below instead of hanging.
    TestSupport::Watchdog dog([&] { fuse.Go(); }, std::chrono::seconds(30));
    EXPECT_EQ(OrvelViewersMng::OpenFolderItems({share / "a.jpg", share / "gone.jpg"}), OpenResult::Handled);
    // Not knowing is not a failure: the missing file is not refused as long as the volume has not
    // answered for it.
    EXPECT_FALSE(OrvelViewersMng::WhyCannotOpen(share / "gone.jpg").IsFailed());
    home = FolderViewerMng::ViewerMng_HomeFolder();
    dog.End();
    ASSERT_FALSE(dog.Fired()) << "the main thread waited on the volume that does not answer";
  }
  EXPECT_EQ(home, share / "sub");
  EXPECT_TRUE(ToldOnce().isEmpty());
  // Not answered for, the pictures go to the viewer, which finds out what each is.
  EXPECT_EQ(handOvers_, (std::vector<std::vector<fs::path>>{{share / "a.jpg", share / "gone.jpg"}}));

  fuse.Go();
  // The answer arrives some time after the volume goes on, so the question is repeated until the
  // missing file is known to be missing.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return OrvelViewersMng::WhyCannotOpen(share / "gone.jpg").IsFailed(); }));
  EXPECT_EQ(OrvelViewersMng::OpenFolderItemByKind(share / "gone.jpg"), OpenResult::HandOverFailed);
  EXPECT_EQ(ToldOnce(), QStringList{Told(share / "gone.jpg", TextFileIO::ErrnoText(ENOENT))});
  EXPECT_FALSE(OrvelViewersMng::WhyCannotOpen(share / "a.jpg").IsFailed());
  // The home folder is put back because the one chosen above lies on this test's mount.
  FolderViewerMng::SetHomeFolder(SpFolders::HomeFolder());
}

TEST_F(OrvelViewersMngTest, AThrowIsLoggedToldOnceAndNothingOpened) {
  const fs::path folder = MakeFolder("Pics", {"a.jpg"});
  // The exception comes out of the picture hand-over itself, so it is the opening call that has to
  // catch it.
  pictureWindows_->openBackground = [](const FList&) { throw IOException(QStringLiteral("disk gone")); };
  log_.Take();
  // A throw gives NotOpened, unlike a missing file or a refused launch, which give HandOverFailed.
  EXPECT_EQ(OrvelViewersMng::OpenFolderItemByKind(folder / "a.jpg"), OpenResult::NotOpened);
  EXPECT_EQ(log_.Take("!"), QStringList({"!OrvelViewersMng.OpenFolderItem|disk gone",
                                         QStringLiteral("!ファイルの展開|") + Told(folder / "a.jpg", "disk gone")}));
  EXPECT_EQ(ToldOnce(), QStringList{Told(folder / "a.jpg", "disk gone")});
}

TEST_F(OrvelViewersMngTest, SeveralItemsGoOutByKindInOneHandOverEach) {
  const fs::path f = MakeFolder("F");
  const fs::path folder = MakeFolder("Pics", {"A.jpg", "T.txt", "B.png", "D.ppref"});
  const fs::path a = folder / "A.jpg", t = folder / "T.txt", b = folder / "B.png", d = folder / "D.ppref";

  EXPECT_EQ(OrvelViewersMng::OpenFolderItems({}), OpenResult::NothingToOpen);

  // A missing item is told; a missing pickup is passed over.
  EXPECT_EQ(OrvelViewersMng::OpenFolderItems({a, t, folder / "gone.jpg", b, folder / "Y.pickup", f}), OpenResult::Handled);
  EXPECT_EQ(ViewerFolders(), std::vector<fs::path>{f});
  EXPECT_EQ(handOvers_, (std::vector<std::vector<fs::path>>{{a, b}}));
  EXPECT_EQ(viewersAtHandOver_, std::vector<int64_t>{1});  // the folder's window came first
  EXPECT_EQ(chooserCalls_, 1);
  EXPECT_EQ(launches_, (std::vector<std::vector<fs::path>>{{t}}));
  EXPECT_EQ(ToldOnce(), QStringList{Told(folder / "gone.jpg", ENOENT)});

  // A refused hand-over is told with the launcher's words; one item or several read the same.
  dialogs_->alerts.clear();
  launchSucceeds_ = false;
  EXPECT_EQ(OrvelViewersMng::OpenFolderItems({t}), OpenResult::HandOverFailed);
  EXPECT_EQ(OrvelViewersMng::OpenFolderItemByKind(t), OpenResult::HandOverFailed);
  // One launch from the mixed list and the two refused ones: an attempt is recorded even when it
  // fails.
  EXPECT_EQ(launches_.size(), 3u);
  EXPECT_EQ(ToldOnce(), QStringList({Told(t, "launch refused"), Told(t, "launch refused")}));
  dialogs_->alerts.clear();

  // A document opens alone: nothing gathered before or after it.
  CloseAllViewers();
  handOvers_.clear();
  // The document is third in the list, and still neither the picture and folder before it nor the
  // picture and text after it are opened. The chooser count of 3 is the first launch plus the two
  // refused ones, so t was not asked about here.
  EXPECT_EQ(OrvelViewersMng::OpenFolderItems({a, f, d, b, t}), OpenResult::Handled);
  EXPECT_EQ(CountPlanePrefsViewers(), 1);
  EXPECT_TRUE(ViewerFolders().empty());
  EXPECT_TRUE(handOvers_.empty());
  EXPECT_EQ(chooserCalls_, 3);
}

TEST_F(OrvelViewersMngTest, TheRegisteredHandlerOpensByKind) {
  const fs::path folder = MakeFolder("Pics", {"a.jpg"});
  // OpenFolderItem goes through the handler that this call installs, while the tests above call
  // the function by kind directly. The scope has to be held as long as items are opened.
  const ServiceScope services = ViewerRegistration::InstallServices();
  EXPECT_EQ(OrvelViewersMng::OpenFolderItem({}), OpenResult::NothingToOpen);
  EXPECT_EQ(OrvelViewersMng::OpenFolderItem(folder), OpenResult::Handled);
  EXPECT_EQ(OrvelViewersMng::OpenFolderItem(folder / "a.jpg"), OpenResult::Handled);
  EXPECT_EQ(ViewerFolders(), std::vector<fs::path>{folder});
  EXPECT_EQ(handOvers_, (std::vector<std::vector<fs::path>>{{folder / "a.jpg"}}));
}

TEST_F(OrvelViewersMngTest, RefreshAllRebuildsEveryWindow) {
  const fs::path one = MakeFolder("One");
  const fs::path two = MakeFolder("Two");
  OrvelViewersMng::OpenFolderItems({one, two});
  // A QPointer turns null when its window is deleted, so these can be checked after the rebuild
  // without touching a dead window.
  std::vector<QPointer<ViewerBaseWindow>> before;
  for (int64_t i = 0; i < FolderViewerMng::ViewerMng_CountViewer(); ++i)
    before.emplace_back(FolderViewerMng::ViewerMng_GetViewerAtIndex(i)->ViewerWindow());
  ASSERT_EQ(before.size(), 2u);
  log_.Take();

  OrvelViewersMng::RefreshAllViewers();
  // Windows released with deleteLater go away when the event loop gets to them. None runs here, so
  // their deletion is carried out by hand before the pointers are checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // The folders must come back in the same order, not just in the same number.
  EXPECT_EQ(ViewerFolders(), (std::vector<fs::path>{one, two}));
  for (int64_t i = 0; i < 2; ++i) {
    ViewerBaseWindow* window = FolderViewerMng::ViewerMng_GetViewerAtIndex(i)->ViewerWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(before[static_cast<size_t>(i)].isNull());  // the old window is gone
  }
  const QStringList rows = log_.Take();
  EXPECT_TRUE(rows.contains("OrvelViewersMng|全てのビューアを強制的に再描画します"));
  EXPECT_TRUE(rows.contains("FolderViewersMng|全ての一覧ビューアを強制的に再描画します"));
}

TEST_F(OrvelViewersMngTest, DefaultViewerStatesComeFromTheViewer) {
  const fs::path folder = MakeFolder("Pics");
  OrvelViewersMng::OpenFolderItemByKind(folder);
  const auto viewer = FolderViewerMng::ViewerMng_GetViewerAtIndex(0);
  viewer->Status()->SidebarWidth = 333;
  viewer->Status()->GetStatus()->IconSize = 64;
  // Without a viewer there is nothing to take, so the default stays at 240 although the open
  // viewer's sidebar is already 333 wide.
  FolderViewerMng::ViewerMng_SetDefaultViewerStates(nullptr);
  EXPECT_EQ(ViewerWindowStatus::DefaultSidebarWidth, 240);

  FolderViewerMng::ViewerMng_SetDefaultViewerStates(viewer);
  EXPECT_EQ(ViewerWindowStatus::DefaultSidebarWidth, 333);
  EXPECT_EQ(ViewerStatus::DefaultIconSize, 64);
  const std::shared_ptr<Dictionary> kept = FolderViewerMng::DefaultViewerStates();
  ASSERT_TRUE(kept);
  // What is kept restores the same defaults.
  ViewerWindowStatus::DefaultSidebarWidth = 240;
  // Both defaults are moved away from the kept 333 and 64 first, so that finding these values
  // again can only come from the kept dictionary.
  ViewerStatus::DefaultIconSize = 100;
  ViewerWindowStatus::SetDefaults(kept);
  EXPECT_EQ(ViewerWindowStatus::DefaultSidebarWidth, 333);
  EXPECT_EQ(ViewerStatus::DefaultIconSize, 64);
}

}  // namespace ViewerTest
