/*
 * Checks when a click on a file name turns into opening the name editor. A checker is made at the
 * click and then ticks through Event_Action, comparing clock and pointer with how they were at the
 * start, until it calls the edit-name hook once or gives up because the viewer has closed. Most
 * tests advance a fake clock and call the tick by hand; one lets the checker's own timer do it.
 */
#include "fileops/PanelNameEditorChecker.h"
#include "fileops/ViewerOptionalFuncsInterface.h"
#include "fileops/WinFileNameEdit.h"
#include "core/Clock.h"
#include "core/InputState.h"
#include "files/OrvelFile.h"

#include "RenameTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

struct EditCall {
  std::shared_ptr<ViewerWindowIF> viewer;
  std::shared_ptr<OrvelFile> item;
  QString head;
};

// A clock and a pointer of the test's own, and a recording edit-name hook.
class PanelNameEditorCheckerTest : public RenameTest::RenameFixture {
 protected:
  PanelNameEditorCheckerTest() {
    RenameTest::Touch(Work("photo.jpg"));
    input_->MoveTo(100, 200);
    // The hook writes into calls_, which is declared before editName_ and so outlives it.
    editName_ = ViewerOptionalFuncsInterface::ReplaceEditName(
        [this](const std::shared_ptr<ViewerWindowIF>& viewer, const std::shared_ptr<OrvelFile>& item,
               const QString& head) { calls_.push_back({viewer, item, head}); });
  }
  // The hook ends first. Widgets given to deleteLater are then deleted here, while the viewer is
  // still alive, because no event loop is running to do it.
  ~PanelNameEditorCheckerTest() override {
    editName_.End();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::unique_ptr<PanelNameEditorChecker> Click() {
    return std::make_unique<PanelNameEditorChecker>(viewer_, item_);
  }

  // The clock counts microseconds: it starts at 5 s, and a step of 100'000 is a tenth of a second.
  std::shared_ptr<Clock::FakeClock> clock_ = std::make_shared<Clock::FakeClock>(5'000'000);
  Clock::ScopedClock scopedClock_{clock_};
  ScopedFakeInput input_;
  std::shared_ptr<RenameTest::FakeViewer> viewer_ = std::make_shared<RenameTest::FakeViewer>();
  std::shared_ptr<OrvelFile> item_ = MakeFile<OrvelFile>(Work("photo.jpg"));
  std::vector<EditCall> calls_;
  ServiceScope editName_;
};

TEST_F(PanelNameEditorCheckerTest, StillPointerOpensAtTheFirstTickAfterSevenTenthsOfASecond) {
  auto checker = Click();
  EXPECT_TRUE(checker->IsWaiting());
  // No events are processed in this test, so the checker's timer stays silent and these calls are
  // the only ticks. The seventh lands on exactly 0.7 s, which is not yet enough; the eighth, at
  // 0.8 s, opens.
  for (int tick = 1; tick <= 7; ++tick) {  // up to exactly 0.7 s
    clock_->Advance(100'000);
    checker->Event_Action();
  }
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(checker->IsWaiting());
  clock_->Advance(100'000);
  checker->Event_Action();
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].viewer, viewer_);
  EXPECT_EQ(calls_[0].item, item_);
  EXPECT_TRUE(calls_[0].head.isEmpty());
  EXPECT_FALSE(checker->IsWaiting());
  clock_->Advance(100'000);
  checker->Event_Action();
  // A tick after the opening must not open a second editor.
  EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(PanelNameEditorCheckerTest, MoveOfMoreThanThreePixelsOnEitherAxisOpensAtTheNextTick) {
  struct Move {
    int dx;
    int dy;
    bool opens;
  };
  // Each axis is measured by itself: 3,-3 is more than four pixels away in a straight line and
  // still does not open.
  const Move moves[] = {{4, 0, true}, {0, 4, true}, {-4, 0, true}, {0, -4, true},
                        {3, 0, false}, {0, 3, false}, {3, -3, false}};
  for (const Move& move : moves) {
    SCOPED_TRACE(testing::Message() << move.dx << "," << move.dy);
    calls_.clear();
    // The pointer has to be back before Click, as the checker measures from where it is at that
    // moment.
    input_->MoveTo(100, 200);
    auto checker = Click();
    // A tenth of a second is well short of the waiting time, so only the move can cause an
    // opening.
    clock_->Advance(100'000);
    input_->MoveTo(100 + move.dx, 200 + move.dy);
    input_->Release();
    checker->Event_Action();
    EXPECT_EQ(calls_.size(), move.opens ? 1u : 0u);
    EXPECT_EQ(checker->IsWaiting(), !move.opens);
  }
}

TEST_F(PanelNameEditorCheckerTest, ClosedViewerStopsTheCheckerWithNothingOpened) {
  auto checker = Click();
  viewer_->Window()->close();
  clock_->Advance(100'000);
  checker->Event_Action();
  EXPECT_FALSE(checker->IsWaiting());
  // Takes the total to 1.1 s, past the waiting time, so it is the closed window that prevents the
  // opening.
  clock_->Advance(1'000'000);
  checker->Event_Action();
  EXPECT_TRUE(calls_.empty());
}

TEST_F(PanelNameEditorCheckerTest, ItsTimerDrivesItUntilItIsDropped) {
  auto checker = Click();
  clock_->Advance(800'000);
  // Runs the event loop for up to two real seconds; the fake clock is already past the limit, so
  // the first timer tick opens.
  EXPECT_TRUE(QTest::qWaitFor([this] { return !calls_.empty(); }, 2000));
  EXPECT_EQ(calls_.size(), 1u);

  calls_.clear();
  checker = Click();
  clock_->Advance(800'000);
  // Dropped before any event is processed, so its timer has had no chance to fire.
  checker.reset();  // the panel drops it: its timer goes with it
  QTest::qWait(300);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(PanelNameEditorCheckerTest, DefaultHookOpensTheSheetOnTheViewersWindow) {
  editName_.End();
  auto checker = Click();
  // One microsecond past 0.7 s, the shortest wait that opens.
  clock_->Advance(700'001);
  checker->Event_Action();
  auto* sheet = viewer_->Window()->findChild<WinFileNameEdit*>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isVisible());
}

}  // namespace
