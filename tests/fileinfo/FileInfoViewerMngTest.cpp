/*
 * Drives the file information window through its manager and checks the window itself, the
 * manager's visible flag, the stored preferences and the log rows. The flag says that the window
 * is open, not that it is on screen: without a usable target an open window stays hidden. The
 * target belongs to the manager, so it can be set before a window exists and is handed over on
 * opening. Taking the log rows also empties them, so a check sees only what was logged since the
 * last take.
 */
#include "InfoViewerTestSupport.h"

#include "core/RbExWinMng.h"

#include <QApplication>

using namespace InfoViewerTest;

namespace {

const QString kVisible = QStringLiteral("FInfoViewer:Visible");
const QString kPrefs = QStringLiteral("FInfoViewer:Prefs");
// Logged when an open window is given its target, even an empty one; a target set while no window
// is open logs nothing.
const QString kTargetRow = QStringLiteral("FInfoV|ターゲットファイルを変更します");

QString VisibleRow(const char* value) {
  return QStringLiteral("FInfoV|ファイル情報ウインドウの表示を%1にセットしました").arg(QLatin1String(value));
}

class FileInfoViewerMngTest : public InfoViewerFixture {};

TEST_F(FileInfoViewerMngTest, ATargetSetWhileClosedIsKeptQuietlyAndShownWhenTheWindowOpens) {
  const fs::path a = WriteFile("a.txt");
  const auto file = ::MakeFile<OrvelFile>(a);
  FileInfoViewerMng::FInfoViewer_SetTarget(file);
  EXPECT_EQ(FileInfoViewerMng::FInfoViewer_GetTarget(), file);
  EXPECT_FALSE(FileInfoViewerMng::FInfoViewer_GetVisible());
  EXPECT_EQ(log_.Take(), QStringList());

  FileInfoViewerMng::FInfoViewer_SetVisible(true);
  ASSERT_TRUE(Window());
  EXPECT_TRUE(Window()->isVisible());
  EXPECT_EQ(Window()->TargetF(), a);
  EXPECT_EQ(Window()->windowTitle(), QStringLiteral("a.txtの情報"));
  const QStringList rows = log_.Take();
  // Must hold before the order is compared: indexOf gives -1 for a missing row, which would count
  // as earlier than the other.
  ASSERT_TRUE(rows.contains(kTargetRow));
  EXPECT_LT(rows.indexOf(kTargetRow), rows.indexOf(VisibleRow("True")));
}

TEST_F(FileInfoViewerMngTest, OpeningWithoutATargetMakesAHiddenWindowAndClosingWhenClosedStillStoresAndLogs) {
  FileInfoViewerMng::FInfoViewer_SetVisible(true);
  ASSERT_TRUE(Window());
  EXPECT_FALSE(Window()->isVisible());
  EXPECT_TRUE(FileInfoViewerMng::FInfoViewer_GetVisible());
  EXPECT_EQ(AppPref::AppPref_GetPref(kVisible), QStringLiteral("True"));
  QStringList rows = log_.Take();
  EXPECT_TRUE(rows.contains(kTargetRow));
  EXPECT_TRUE(rows.contains(VisibleRow("True")));

  FileInfoViewerMng::FInfoViewer_SetVisible(false);
  EXPECT_FALSE(FileInfoViewerMng::FInfoViewer_GetVisible());
  EXPECT_EQ(AppPref::AppPref_GetPref(kVisible), QStringLiteral("False"));
  EXPECT_EQ(log_.Take(), QStringList{VisibleRow("False")});

  // Changed behind the manager's back, so that False afterwards proves the second close stored it
  // again although no window was open.
  AppPref::AppPref_SetPref(kVisible, QStringLiteral("True"));
  FileInfoViewerMng::FInfoViewer_SetVisible(false);
  EXPECT_EQ(AppPref::AppPref_GetPref(kVisible), QStringLiteral("False"));
  EXPECT_EQ(log_.Take(), QStringList{VisibleRow("False")});
}

TEST_F(FileInfoViewerMngTest, AtStartOnlyTrueInAnyCaseMakesTheWindowHidden) {
  const struct {
    const char* stored;
    bool opens;
  } cases[] = {{"TRUE", true}, {"true", true}, {"1", false}, {"", false}, {"False", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    AppPref::AppPref_SetPref(kVisible, QString::fromLatin1(c.stored));
    FileInfoService::Get()->InitFInfoViewer();
    EXPECT_EQ(FileInfoViewerMng::FInfoViewer_GetVisible(), c.opens);
    if (c.opens) {
      ASSERT_TRUE(Window());
      EXPECT_FALSE(Window()->isVisible());
      EXPECT_TRUE(Window()->IsInited());
    }
    EXPECT_TRUE(log_.Take().contains(QStringLiteral("FInfoV|初期化が完了しました")));
    FileInfoViewerMng::FinfoViewer_CloseViewer();
    // Deferred deletes wait for an event loop, and none is running here. Sending them by hand
    // removes the old window before the next case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(FileInfoViewerMngTest, QuittingClosesTheWindowButKeepsItOpenForTheNextStart) {
  FileInfoViewerMng::FInfoViewer_SetTarget(::MakeFile<OrvelFile>(WriteFile("a.txt")));
  FileInfoViewerMng::FInfoViewer_SetVisible(true);
  ASSERT_TRUE(Window());
  {
    RbExWinMng::SetAppQuitting(true);
    // The quitting flag is shared by the process. Tying its reset to the block clears it however
    // the block is left, before later tests close windows.
    TestSupport::OnExit notQuitting([] { RbExWinMng::SetAppQuitting(false); });
    // With the flag set, the close leaves the preference at True, unlike a close by the user,
    // which stores False.
    QApplication::closeAllWindows();
  }
  EXPECT_FALSE(FileInfoViewerMng::FInfoViewer_GetVisible());
  EXPECT_EQ(AppPref::AppPref_GetPref(kVisible), QStringLiteral("True"));
}

TEST_F(FileInfoViewerMngTest, TheUsersCloseGoesThroughTheManager) {
  FileInfoViewerMng::FInfoViewer_SetTarget(::MakeFile<OrvelFile>(WriteFile("a.txt")));
  FileInfoViewerMng::FInfoViewer_SetVisible(true);
  ASSERT_TRUE(Window());
  log_.Take();
  // A QPointer turns null when its object is deleted, so it can show below that the closed window
  // is really gone and not just hidden.
  QPointer<WinInfoViewer> old = Window();
  EXPECT_TRUE(old->close());
  EXPECT_FALSE(FileInfoViewerMng::FInfoViewer_GetVisible());
  EXPECT_EQ(AppPref::AppPref_GetPref(kVisible), QStringLiteral("False"));
  EXPECT_EQ(log_.Take(), QStringList{VisibleRow("False")});
  // Closed for good: a new open makes a new window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(old);
  FileInfoViewerMng::FInfoViewer_SetVisible(true);
  EXPECT_TRUE(Window());
}

TEST_F(FileInfoViewerMngTest, ANewTargetRefillsTheOpenWindowAndNoneOrAMissingOneHidesIt) {
  const auto a = ::MakeFile<OrvelFile>(WriteFile("a.txt"));
  const auto b = ::MakeFile<OrvelFile>(WriteFile("b.txt"));
  FileInfoViewerMng::FInfoViewer_SetTarget(a);
  FileInfoViewerMng::FInfoViewer_SetVisible(true);
  ASSERT_TRUE(Window());
  FileInfoViewerMng::FInfoViewer_SetTarget(b);
  EXPECT_EQ(Window()->windowTitle(), QStringLiteral("b.txtの情報"));
  FileInfoViewerMng::FInfoViewer_SetTarget(nullptr);
  ASSERT_TRUE(Window());
  EXPECT_FALSE(Window()->isVisible());
  FileInfoViewerMng::FInfoViewer_SetTarget(a);
  EXPECT_TRUE(Window()->isVisible());
  // The object for b.txt outlives its file, so the manager is given a target that is not null but
  // no longer exists.
  fs::remove(home_.Path() / "b.txt");
  FileInfoViewerMng::FInfoViewer_SetTarget(b);
  ASSERT_TRUE(Window());
  EXPECT_FALSE(Window()->isVisible());
  // Still the title of a.txt: a missing file hides the window without refilling it.
  EXPECT_EQ(Window()->windowTitle(), QStringLiteral("a.txtの情報"));
}

TEST_F(FileInfoViewerMngTest, TheFrameIsClampedToThePrimaryScreenAndAMoveStoresIt) {
  // The text holds left, top, a third number that has no effect here, and width. On a 1440 x 900
  // screen left is kept within 20 to 1240, top within 0 to 700 and width within 220 to 400, so
  // 5000/5000/0/9999 becomes 1240, 700 and 400. Text that is no number ends at the lower limits,
  // and fractions are cut: 300.7 gives 300.
  const struct {
    const char* text;
    int left, top, width;
  } cases[] = {{"100/50/600/350", 100, 50, 350},
               {"5000/5000/0/9999", 1240, 700, 400},
               {"-300/-20/379/100", 20, 0, 220},
               {"abc", 20, 0, 220},
               {"100.9/50.5/0/300.7", 100, 50, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const WinInfoViewer::Frame frame = WinInfoViewer::RestoredFrame(QString::fromLatin1(c.text), QSize(1440, 900));
    EXPECT_EQ(frame.left, c.left);
    EXPECT_EQ(frame.top, c.top);
    EXPECT_EQ(frame.width, c.width);
  }

  AppPref::AppPref_SetPref(kPrefs, QStringLiteral("100/50/600/350"));
  FileInfoViewerMng::FInfoViewer_SetTarget(::MakeFile<OrvelFile>(WriteFile("a.txt")));
  FileInfoViewerMng::FInfoViewer_SetVisible(true);
  ASSERT_TRUE(Window());
  // The stored 600 is ignored: the height is the design height, and only the width of 350 comes
  // from the text.
  EXPECT_EQ(Window()->size(), QSize(350, WinInfoViewer::kDesignHeight));
  Window()->move(120, 80);
  // The move has to be delivered as an event before the stored text can be expected to follow it.
  QCoreApplication::processEvents();
  // The text describes the content area, inside the frame that was moved.
  const QRect content = Window()->geometry();
  EXPECT_EQ(Window()->frameGeometry().topLeft(), QPoint(120, 80));
  EXPECT_EQ(AppPref::AppPref_GetPref(kPrefs), QStringLiteral("%1/%2/379/350").arg(content.left()).arg(content.top()));
}

}  // namespace
