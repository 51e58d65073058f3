// The toolbar view with its store: clicks, drags through the drag window, the layout animation,
// file drops and the preview balloon. Timer handlers are called directly; the clock and the
// pointer are scripted.
#include "ToolBarTestSupport.h"

#include "core/Clock.h"
#include "core/InputState.h"
#include "core/RbExWinMng.h"
#include "core/WindowTransparentAnimater.h"
#include "files/OrvelFile.h"
#include "toolbar/ToolBarAnimater.h"
#include "toolbar/ToolBarDB.h"
#include "toolbar/ToolBarItemView.h"
#include "toolbar/ToolBarItemWinDragging.h"
#include "toolbar/ToolBarView.h"
#include "widgets/BallonViewer.h"
#include "widgets/MouseWatcher.h"

#include <QApplication>
#include <QDropEvent>
#include <QEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <cmath>

using namespace ToolBarTest;

namespace {

constexpr int64_t kMs = 1000;
// Qt keeps a window's opacity in 1/255 steps.
constexpr double kOpacityStep = 1.0 / 255;

bool SendMouse(QWidget* view, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(local), QPointF(view->mapToGlobal(local)), button, buttons, Qt::NoModifier);
  event.setAccepted(false);
  QApplication::sendEvent(view, &event);
  return event.isAccepted();
}

std::vector<ToolBarItemWinDragging*> DragWindows() {
  std::vector<ToolBarItemWinDragging*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = dynamic_cast<ToolBarItemWinDragging*>(w); d && d->isVisible()) found.push_back(d);
  return found;
}

std::vector<std::string> PlaceNames(ToolBarDB& store) {
  std::vector<std::string> names;
  for (const auto& item : store.Items) names.push_back(item->GetOFItem()->TrueFolderItem().filename().string());
  return names;
}

using NameList = std::vector<std::string>;

// A window at (100, 100) holding a 300 x 56 view at (10, 20), attached to a store of the folders
// a, b and c, each 48 wide: at 0, 52 and 104.
class ToolBarViewTest : public ToolBarFixture {
 protected:
  void SetUp() override {
    store_ = NewStore();
    for (const char* name : {"a", "b", "c"}) store_->CreateItem(MakeFolder(name));
    window_ = std::make_unique<QWidget>();
    window_->setGeometry(100, 100, 400, 120);
    view_ = new ToolBarView(window_.get());
    view_->setGeometry(10, 20, 300, 56);
    view_->Events.Open = [this] {
      view_->SetTargetDB(store_);
      view_->Redraw();
    };
    view_->Events.ItemSelected = [this](const std::shared_ptr<OrvelFile>& target) {
      selected_.push_back(target->TrueFolderItem().filename().string());
      selectedWhileMarked_ = store_->Items.size() > 1 && store_->Items[1]->IsSelected;
    };
    window_->show();
    ASSERT_EQ(view_->TargetDB(), store_);
  }
  void TearDown() override {
    CloseDragWindows();
    // A running glide holds the store until it ends; no event loop will end it now.
    if (store_ && store_->CurrentAnimater()) store_->CurrentAnimater()->Close();
    window_.reset();
    RbExWinMng::ResetRegistryForTests();
  }

  QPoint Global(int x, int y) const { return view_->mapToGlobal(QPoint(x, y)); }
  bool Press(int x, int y) {
    input_->MoveTo(Global(x, y).x(), Global(x, y).y());
    input_->Press();
    return SendMouse(view_, QEvent::MouseButtonPress, {x, y}, Qt::LeftButton, Qt::LeftButton);
  }
  void DragTo(int x, int y) {
    input_->MoveTo(Global(x, y).x(), Global(x, y).y());
    SendMouse(view_, QEvent::MouseMove, {x, y}, Qt::NoButton, Qt::LeftButton);
  }
  void Release(int x, int y) {
    input_->MoveTo(Global(x, y).x(), Global(x, y).y());
    input_->Release();
    SendMouse(view_, QEvent::MouseButtonRelease, {x, y}, Qt::LeftButton, Qt::NoButton);
  }
  void PointerAt(int x, int y) { input_->MoveTo(Global(x, y).x(), Global(x, y).y()); }
  // Presses b at (60, 20) and drags it 3 px after 300 ms: the drag window opens.
  ToolBarItemWinDragging* StartDragOfB() {
    EXPECT_TRUE(Press(60, 20));
    clock_->Advance(300 * kMs);
    DragTo(63, 20);
    const auto windows = DragWindows();
    return windows.size() == 1 ? windows[0] : nullptr;
  }
  // Lets a running glide reach its end.
  void FinishGlide() {
    clock_->Advance(250 * kMs);
    if (const auto& animater = store_->CurrentAnimater()) animater->Action();
  }

  std::shared_ptr<Clock::FakeClock> clock_ = std::make_shared<Clock::FakeClock>(5000 * kMs);
  Clock::ScopedClock scopedClock_{clock_};
  ScopedFakeInput input_;
  std::shared_ptr<ToolBarDB> store_;
  std::unique_ptr<QWidget> window_;
  ToolBarView* view_ = nullptr;
  NameList selected_;
  bool selectedWhileMarked_ = false;
};

TEST_F(ToolBarViewTest, ClickSelectsThePlaceUnderPressAndRelease) {
  EXPECT_TRUE(Press(60, 20));
  EXPECT_TRUE(store_->Items[1]->IsSelected);
  Release(61, 21);
  EXPECT_EQ(selected_, NameList{"b"});
  EXPECT_TRUE(selectedWhileMarked_);
  EXPECT_FALSE(store_->Items[1]->IsSelected);

  // Released elsewhere: nothing, and the marks are cleared.
  EXPECT_TRUE(Press(60, 20));
  Release(50, 20);  // the gap
  EXPECT_TRUE(Press(60, 20));
  Release(110, 20);  // another place
  EXPECT_EQ(selected_, NameList{"b"});
  for (const auto& item : store_->Items) EXPECT_FALSE(item->IsSelected);

  // A gap and a place's first column decline the press.
  EXPECT_FALSE(Press(50, 20));
  EXPECT_FALSE(Press(52, 20));
  input_->Release();
}

TEST_F(ToolBarViewTest, OpensOnceAndAttachesOneStoreAtATime) {
  int opened = 0;
  ToolBarView view(window_.get());
  view.Events.Open = [&] { ++opened; };
  view.show();
  view.hide();
  view.show();
  EXPECT_EQ(opened, 1);

  // A second store takes the place of the first, which no longer draws into the view.
  view_->PlotDirect = false;
  auto second = std::make_shared<ToolBarDB>(nullptr, QString());
  view_->SetTargetDB(second);
  view_->SetImg(QImage());
  store_->UpdateAll();
  EXPECT_TRUE(view_->BackImg().isNull());
  view_->SetTargetDB(store_);
  store_->UpdateAll();
  EXPECT_FALSE(view_->BackImg().isNull());
}

TEST_F(ToolBarViewTest, SettingsDocumentsAreNotReported) {
  store_->CreateItem(MakeTextFile("X.PPREF"));
  store_->OrderItems();
  const int x = static_cast<int>(store_->Items[3]->Left) + 10;
  EXPECT_TRUE(Press(x, 20));
  Release(x, 20);
  EXPECT_TRUE(selected_.empty());
}

TEST_F(ToolBarViewTest, ASmallMoveTurnsIntoADragOnlyAfterAWhile) {
  EXPECT_TRUE(Press(60, 20));
  clock_->Advance(100 * kMs);
  DragTo(63, 20);
  EXPECT_TRUE(DragWindows().empty());
  EXPECT_TRUE(store_->Items[1]->Visible);

  clock_->Advance(200 * kMs);
  DragTo(63, 21);
  const auto windows = DragWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_FALSE(store_->Items[1]->Visible);
  EXPECT_TRUE(view_->IsDragging());
  // The grab point (60 - 52, 20) inside the place lies under the pointer.
  EXPECT_EQ(windows[0]->geometry(), QRect(Global(63, 21) - QPoint(8, 20), QSize(48, 52)));
  EXPECT_NEAR(windows[0]->windowOpacity(), 0.8, kOpacityStep);
  EXPECT_EQ(windows[0]->windowTitle(), QStringLiteral("ToolBar"));
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(ToolBarViewTest, DragWindowReordersTheRowAsThePointerMoves) {
  TestSupport::LoggedRows rows;
  ToolBarItemWinDragging* drag = StartDragOfB();
  ASSERT_TRUE(drag);
  rows.Take();

  drag->TimerMCnt_Action();  // counts as entering
  EXPECT_NEAR(drag->windowOpacity(), 0.9, kOpacityStep);
  EXPECT_TRUE(RowsOf(rows, QStringLiteral("ToolBarView")).isEmpty());

  PointerAt(130, 20);  // over c, right of b's slot centre (76)
  drag->TimerMCnt_Action();
  EXPECT_EQ(RowsOf(rows, QStringLiteral("ToolBarView")), QStringList{QStringLiteral("ToolBarView|MoveItemAfter")});
  EXPECT_EQ(PlaceNames(*store_), (NameList{"a", "c", "b"}));
  FinishGlide();

  PointerAt(70, 20);  // over c, now at 52, left of b's centre (128)
  drag->TimerMCnt_Action();
  EXPECT_EQ(RowsOf(rows, QStringLiteral("ToolBarView")), QStringList{QStringLiteral("ToolBarView|MoveItemBefore")});
  EXPECT_EQ(PlaceNames(*store_), (NameList{"a", "b", "c"}));
  FinishGlide();

  PointerAt(70, 40);  // straight down, still over c
  drag->TimerMCnt_Action();
  EXPECT_TRUE(RowsOf(rows, QStringLiteral("ToolBarView")).isEmpty());
  EXPECT_EQ(drag->y(), Global(70, 40).y() - 20);

  // Out and back between two steps: nothing noticed.
  PointerAt(400, 20);
  PointerAt(75, 20);
  drag->TimerMCnt_Action();
  EXPECT_EQ(PlaceNames(*store_), (NameList{"a", "b", "c"}));

  PointerAt(30, 80);  // below the view
  drag->TimerMCnt_Action();
  EXPECT_EQ(PlaceNames(*store_), (NameList{"a", "c", "b"}));  // the empty slot at the end
  clock_->Advance(777 * kMs);
  drag->TimerMCnt_Action();
  const auto ticks = static_cast<int64_t>(static_cast<double>(Clock::Microseconds()) * 60.0 / 1000000.0);
  EXPECT_NEAR(drag->windowOpacity(), 0.5f + 0.2f * std::sin(static_cast<float>(ticks) / 20.0f), kOpacityStep);
  EXPECT_TRUE(RowsOf(rows, QStringLiteral("ToolBarView")).isEmpty());
}

TEST_F(ToolBarViewTest, ReleaseOutsideRemovesThePlace) {
  ToolBarItemWinDragging* drag = StartDragOfB();
  ASSERT_TRUE(drag);
  drag->TimerMCnt_Action();
  const std::vector<std::string> before = EntryNames();
  PointerAt(0, 30);  // the view's first column counts as outside
  input_->Release();
  drag->TimerMCnt_Action();
  EXPECT_EQ(PlaceNames(*store_), (NameList{"a", "c"}));
  EXPECT_FALSE(view_->IsDragging());
  EXPECT_EQ(EntryNames(), (std::vector<std::string>{"000a.alias", "002c.alias"}));
  ASSERT_TRUE(store_->CurrentAnimater());
  EXPECT_TRUE(store_->CurrentAnimater()->IsRunning());  // c glides into b's place
  FinishGlide();
  EXPECT_EQ(store_->Items[1]->Left, 52);

  // The drag window fades from opaque to clear over 1 s, then closes.
  const auto fade = RbExWinMng::AnimatorFor(drag);
  ASSERT_TRUE(fade);
  EXPECT_FLOAT_EQ(fade->StartAlpher(), 1.0f);
  EXPECT_FLOAT_EQ(fade->FinishAlpher(), 0.0f);
  EXPECT_DOUBLE_EQ(fade->FinishMS() - fade->StartMS(), 1000000.0);
  EXPECT_TRUE(fade->ShouldCloseWindow());
  clock_->Advance(1100 * kMs);
  fade->OnAction();
  EXPECT_TRUE(DragWindows().empty());
}

TEST_F(ToolBarViewTest, ReleaseInsideKeepsTheNewOrder) {
  ToolBarItemWinDragging* drag = StartDragOfB();
  ASSERT_TRUE(drag);
  drag->TimerMCnt_Action();
  PointerAt(130, 20);
  drag->TimerMCnt_Action();
  FinishGlide();
  PointerAt(299, 55);  // the last column and row count as inside
  input_->Release();
  drag->TimerMCnt_Action();
  EXPECT_EQ(PlaceNames(*store_), (NameList{"a", "c", "b"}));
  EXPECT_TRUE(store_->Items[2]->Visible);
  for (const auto& item : store_->Items) EXPECT_FALSE(item->IsSelected);
  EXPECT_FALSE(view_->IsDragging());
  ASSERT_TRUE(RbExWinMng::AnimatorFor(drag));

  window_.reset();
  // The finished glide lets the store go once its last step is over.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return store_.use_count() == 1; }));
  store_->SaveOrder();  // as the quit does
  store_.reset();
  EXPECT_EQ(EntryNames(), (std::vector<std::string>{"000a.alias", "001c.alias", "002b.alias"}));
}

TEST_F(ToolBarViewTest, ARefusedDragShowsThePlaceAgain) {
  EXPECT_TRUE(Press(60, 20));
  clock_->Advance(300 * kMs);
  input_->Release();  // the button is already up when the drag window starts
  input_->MoveTo(Global(70, 20).x(), Global(70, 20).y());
  SendMouse(view_, QEvent::MouseMove, {70, 20}, Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(DragWindows().empty());
  EXPECT_FALSE(view_->IsDragging());
  EXPECT_TRUE(store_->Items[1]->Visible);
}

TEST_F(ToolBarViewTest, ClosingTheFolderWindowEndsTheDragSilently) {
  TestSupport::LoggedRows rows;
  ToolBarItemWinDragging* drag = StartDragOfB();
  ASSERT_TRUE(drag);
  rows.Take();
  window_->close();
  PointerAt(130, 20);
  drag->TimerMCnt_Action();
  EXPECT_TRUE(DragWindows().empty());
  EXPECT_TRUE(RowsOf(rows, QStringLiteral("ToolBarView")).isEmpty());
  EXPECT_EQ(PlaceNames(*store_), (NameList{"a", "b", "c"}));
}

class ToolBarAnimaterTest : public ToolBarViewTest {};

TEST_F(ToolBarAnimaterTest, GlidesLinearlyAndContinuesWithoutAJump) {
  auto a = store_->Items[0], b = store_->Items[1];
  store_->RemoveItem(store_->Items[2]);
  b->Width = 60;
  store_->OrderItems();
  ASSERT_EQ(b->Left, 52);

  store_->MoveItemAfter(a, b);  // a from 0 to 64, b from 52 to 0
  view_->Arrange();
  auto animater = store_->CurrentAnimater();
  ASSERT_TRUE(animater);
  EXPECT_FALSE(store_->ShouldOrderAuto);
  clock_->Advance(90 * kMs);  // r = 0.45
  animater->Action();
  EXPECT_EQ(a->Left, 28);
  EXPECT_EQ(b->Left, 28);  // 0.55 * 52 = 28.6
  clock_->Advance(200 * kMs);
  animater->Action();
  EXPECT_EQ(a->Left, 64);
  EXPECT_EQ(b->Left, 0);
  EXPECT_FALSE(animater->IsRunning());
  EXPECT_TRUE(store_->ShouldOrderAuto);

  // Back again; 100 ms in, a second relayout starts from where the items stand.
  store_->MoveItemAfter(a, nullptr);
  view_->Arrange();
  clock_->Advance(100 * kMs);
  store_->CurrentAnimater()->Action();
  EXPECT_EQ(a->Left, 32);
  EXPECT_EQ(b->Left, 26);
  store_->MoveItemBefore(a, nullptr);
  view_->Arrange();
  store_->CurrentAnimater()->Action();
  EXPECT_EQ(a->Left, 32);
  EXPECT_EQ(b->Left, 26);
  clock_->Advance(200 * kMs);
  store_->CurrentAnimater()->Action();
  EXPECT_EQ(a->Left, 64);
  EXPECT_EQ(b->Left, 0);
}

TEST_F(ToolBarAnimaterTest, RedrawsOnlyItsOwnView) {
  ToolBarView other(window_.get());
  other.resize(300, 56);
  other.PlotDirect = false;
  view_->PlotDirect = false;
  other.SetTargetDB(store_);
  store_->UpdateAll();
  const qint64 otherKey = other.BackImg().cacheKey();
  qint64 ownKey = view_->BackImg().cacheKey();

  store_->MoveItemAfter(store_->Items[2], nullptr);
  view_->Arrange();
  for (int step = 0; step < 7; ++step) {  // the seventh step reaches the end
    clock_->Advance(30 * kMs);
    store_->CurrentAnimater()->Action();
    EXPECT_NE(view_->BackImg().cacheKey(), ownKey);
    ownKey = view_->BackImg().cacheKey();
  }
  EXPECT_EQ(other.BackImg().cacheKey(), otherKey);
}

TEST_F(ToolBarViewTest, DroppedFilesJoinTheEndInDragOrder) {
  const fs::path x = MakeTextFile("x.jpg"), y = MakeFolder("y"), z = MakeTextFile("z.txt");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QFile::decodeName(z.c_str())), QUrl(QStringLiteral("https://example.com/p.jpg")),
                QUrl::fromLocalFile(QFile::decodeName(x.c_str())), QUrl::fromLocalFile(QFile::decodeName(y.c_str()))});
  EXPECT_TRUE(view_->acceptDrops());
  QDragEnterEvent enter(QPoint(60, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view_, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(60, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view_, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  EXPECT_EQ(PlaceNames(*store_), (NameList{"a", "b", "c", "z.txt", "x.jpg", "y"}));

  // A place is registered by its name: the source is told a link where it allows one, and a
  // source that allows only a move (which would take the item away) is refused.
  const struct {
    const char* name;
    Qt::DropActions allowed;
    Qt::DropAction told;
  } cases[] = {{"w.jpg", Qt::CopyAction | Qt::LinkAction | Qt::MoveAction, Qt::LinkAction},
               {"m.jpg", Qt::MoveAction, Qt::IgnoreAction}};
  for (const auto& c : cases) {
    QMimeData one;
    one.setUrls({QUrl::fromLocalFile(QFile::decodeName(MakeTextFile(c.name).c_str()))});
    QDragEnterEvent enters(QPoint(60, 20), c.allowed, &one, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view_, &enters);
    EXPECT_EQ(enters.isAccepted(), c.told != Qt::IgnoreAction) << c.name;
    QDropEvent again(QPointF(60, 20), c.allowed, &one, Qt::LeftButton, Qt::NoModifier);
    again.ignore();
    QApplication::sendEvent(view_, &again);
    EXPECT_EQ(again.isAccepted() ? again.dropAction() : Qt::IgnoreAction, c.told) << c.name;
  }
  EXPECT_EQ(PlaceNames(*store_), (NameList{"a", "b", "c", "z.txt", "x.jpg", "y", "w.jpg"}));

  QMimeData web;
  web.setUrls({QUrl(QStringLiteral("https://example.com/p.jpg"))});
  QDragEnterEvent refused(QPoint(60, 20), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view_, &refused);
  EXPECT_FALSE(refused.isAccepted());
}

class ToolBarBalloonTest : public ToolBarViewTest {
 protected:
  void Enter(int x, int y) {
    PointerAt(x, y);
    QEnterEvent event(QPointF(x, y), QPointF(x, y), QPointF(Global(x, y)));
    QApplication::sendEvent(view_, &event);
  }
  void Hover(int x, int y) {
    PointerAt(x, y);
    SendMouse(view_, QEvent::MouseMove, {x, y}, Qt::NoButton, Qt::NoButton);
  }
  void WatcherStep() {
    clock_->Advance(250 * kMs);
    if (MouseWatcher* watcher = view_->MouseStopWatcher()) watcher->Action();
  }
};

TEST_F(ToolBarBalloonTest, OpensAfterARestAndFollowsThePointer) {
  Enter(60, 20);
  WatcherStep();
  BallonViewer* balloon = view_->PreviewBallon();
  ASSERT_TRUE(balloon);
  EXPECT_TRUE(balloon->isVisible());
  EXPECT_EQ(balloon->Direction, 0);
  const QPoint bottomMiddle = Global(52 + 24, 52);
  EXPECT_EQ(balloon->PDirection, (Coordinates::sPoint{bottomMiddle.x(), bottomMiddle.y()}));
  EXPECT_EQ(balloon->PreviewTarget()->TrueFolderItem().filename(), "b");

  Hover(110, 20);  // onto c: at once
  ASSERT_EQ(view_->PreviewBallon(), balloon);
  EXPECT_EQ(balloon->PreviewTarget()->TrueFolderItem().filename(), "c");

  Hover(102, 20);  // the gap
  EXPECT_FALSE(view_->PreviewBallon());
  Hover(10, 20);  // back onto a: opens again without a rest
  ASSERT_TRUE(view_->PreviewBallon());

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(view_, &leave);
  EXPECT_FALSE(view_->PreviewBallon());
}

TEST_F(ToolBarBalloonTest, ARestDuringADragOpensNothing) {
  Enter(60, 20);
  ToolBarItemWinDragging* drag = StartDragOfB();
  ASSERT_TRUE(drag);
  WatcherStep();
  WatcherStep();  // the pointer rests
  EXPECT_FALSE(view_->PreviewBallon());
  // After the drop the balloon follows the pointer again.
  input_->Release();
  drag->TimerMCnt_Action();
  ASSERT_FALSE(view_->IsDragging());
  Hover(110, 20);
  EXPECT_TRUE(view_->PreviewBallon());
}

TEST_F(ToolBarBalloonTest, APointerThatNeverRestsGetsNoBalloon) {
  Enter(60, 20);
  for (int step = 0; step < 41; ++step) {
    PointerAt(step % 2 ? 60 : 61, 20);
    WatcherStep();
  }
  EXPECT_FALSE(view_->PreviewBallon());
  PointerAt(61, 20);
  WatcherStep();
  EXPECT_FALSE(view_->PreviewBallon());
}

}  // namespace
