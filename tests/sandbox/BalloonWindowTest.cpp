// The balloon window: where its balloon stands against the button on the offscreen screen, how
// it follows the window, and the presses that show and close it.
#include "sandbox/WinDebugSandBox_BallonWindow.h"

#include "files/OrvelFile.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "tasks/TaskWaitRun.h"
#include "widgets/BallonViewer.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

// Named, so that its helpers keep to themselves in the unity build.
namespace balloon_window_test {

using TestSupport::PumpUntil;

// Drives the balloon window through its real button and checks the balloon that a press opens,
// places or closes. The fixture shows the window in the middle of the screen, and each test feeds
// a folder to the scripted dialog through Press and reads the result from window->Viewer. Moves
// are waited for, because positions settle through the event loop. A closed balloon is freed by a
// deferred delete, which the tests deliver by hand before they check that the object has gone.
class BalloonWindowTest : public testing::Test {
 protected:
  BalloonWindowTest() {
    window = WinDebugSandBox_BallonWindow::Instance();
    window->show();
    button = window->Control<QPushButton>("PBSel");
    MoveTo(Area().center().x() - window->width() / 2, Area().center().y() - window->height() / 2);
  }
  ~BalloonWindowTest() override {
    // The balloon is a window of its own.
    if (window && window->Viewer) window->Viewer->close();
    delete window.data();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  static QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
  void MoveTo(int x, int y) {
    window->move(x, y);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(PumpUntil([&] { return window->pos() == QPoint(x, y); }));
  }
  // Moves the window so that the button's left edge is at x on the screen.
  void MoveButtonTo(int x) { MoveTo(window->x() + x - Bx(), window->y()); }
  int Bx() const { return button->mapToGlobal(QPoint(0, 0)).x(); }
  int By() const { return button->mapToGlobal(QPoint(0, 0)).y(); }
  void Press(const std::filesystem::path& answer = {}) {
    // With no answer scripted, a dialog that opens counts as cancelled, so Press() fits both a
    // closing press and a cancelled choice.
    if (!answer.empty()) dialogs->folderAnswers = {answer};
    button->click();
  }

  TestSupport::ScopedTempDir folder;
  TestSupport::ScopedDialogs dialogs;
  QPointer<WinDebugSandBox_BallonWindow> window;
  QPushButton* button = nullptr;
};

TEST_F(BalloonWindowTest, TheBalloonOpensRightOfTheButtonAndTheNextPressClosesIt) {
  EXPECT_EQ(button->geometry(), QRect(104, 102, 115, 21));
  Press(folder.Path());
  ASSERT_EQ(dialogs->folderAsks.size(), 1u);
  // A pointer of the test's own, since window->Viewer is cleared by the closing press and could
  // not show whether the object was freed.
  QPointer<BallonViewer> balloon = window->Viewer;
  ASSERT_TRUE(balloon);
  EXPECT_TRUE(balloon->isVisible());
  EXPECT_EQ(balloon->Direction, 3);
  // The balloon starts where the 115 px wide button ends. Its middle meets the button's: 10 is
  // half of 21 rounded down, 112 is half of 224.
  EXPECT_EQ(balloon->frameGeometry(), QRect(Bx() + 115, By() + 10 - 112, 284, 224));
  ASSERT_TRUE(balloon->PreviewTarget());
  EXPECT_EQ(balloon->PreviewTarget()->FolderItem(), folder.Path());

  Press();
  EXPECT_EQ(dialogs->folderAsks.size(), 1u) << "no dialog";
  EXPECT_FALSE(window->Viewer);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(balloon.isNull()) << "a closed balloon is freed";
}

TEST_F(BalloonWindowTest, WithoutRoomOnTheRightItOpensLeftAndStaysThere) {
  Press(folder.Path());
  ASSERT_TRUE(window->Viewer);
  const int middle = Bx();
  // One pixel short of the 284 the balloon needs. On an area from 0 to 799 the button goes to 402
  // and ends at 517, which leaves 800 - 517 = 283.
  MoveButtonTo(Area().right() + 1 - 115 - 283);  // 283 px left on the right
  EXPECT_TRUE(PumpUntil([&] { return window->Viewer->x() == Bx() - 284; })) << window->Viewer->x();
  EXPECT_EQ(window->Viewer->Direction, 1);
  MoveButtonTo(middle);
  EXPECT_TRUE(PumpUntil([&] { return window->Viewer->x() == middle - 284; })) << "the left side shows it whole too";
  EXPECT_EQ(window->Viewer->y(), By() + 10 - 112);
}

TEST_F(BalloonWindowTest, AMoveOrResizePlacesItAgainAndRestartsItsHide) {
  Press(folder.Path());
  BallonViewer* balloon = window->Viewer;
  ASSERT_TRUE(balloon);
  // The time to hide starts once the preview is in.
  ASSERT_TRUE(PumpUntil([&] { return balloon->AutoHideRunner != nullptr; }));
  // Holding the old runner keeps its address in use, so a different pointer below must mean a new
  // runner.
  std::shared_ptr<TaskWaitRun> hide = balloon->AutoHideRunner;

  MoveTo(window->x() + 10, window->y() + 7);
  ASSERT_TRUE(PumpUntil([&] { return balloon->AutoHideRunner != hide; }));
  EXPECT_EQ(balloon->pos(), QPoint(Bx() + 115, By() + 10 - 112));
  ASSERT_TRUE(balloon->AutoHideRunner);
  EXPECT_EQ(balloon->AutoHideRunner->Period(), 5000);

  hide = balloon->AutoHideRunner;
  window->resize(window->width() + 30, window->height() + 20);
  ASSERT_TRUE(PumpUntil([&] { return balloon->AutoHideRunner != hide; }));
  EXPECT_EQ(balloon->AutoHideRunner->Period(), 5000);
  // Bx and By are read again after the resize, so this holds wherever the button now stands.
  EXPECT_EQ(balloon->pos(), QPoint(Bx() + 115, By() + 10 - 112));
}

TEST_F(BalloonWindowTest, ACancelledDialogKeepsAnUnshownBalloonForTheNextPressToClose) {
  Press();
  ASSERT_EQ(dialogs->folderAsks.size(), 1u);
  ASSERT_TRUE(window->Viewer);
  EXPECT_FALSE(window->Viewer->isVisible());
  EXPECT_FALSE(window->Viewer->AutoHideRunner) << "never placed";
  QPointer<BallonViewer> unshown = window->Viewer;

  Press();
  EXPECT_EQ(dialogs->folderAsks.size(), 1u);
  EXPECT_FALSE(window->Viewer);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(unshown.isNull());

  MoveTo(window->x() + 5, window->y());  // nothing to place
  EXPECT_FALSE(window->Viewer);

  // With the unshown balloon closed, a press asks for a folder again, hence the second ask.
  Press(folder.Path());
  EXPECT_EQ(dialogs->folderAsks.size(), 2u);
  ASSERT_TRUE(window->Viewer);
  EXPECT_TRUE(window->Viewer->isVisible());
}

}  // namespace balloon_window_test
