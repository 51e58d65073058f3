// Under a real X server (Xvfb): picture viewer tabs dragged with the pointer, within their bar,
// onto another viewer window and out of every window. The pointer and its button are scripted;
// the windows are real and placed side by side.
#include "ViewerDialogScript.h"

#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureViewerTabBar.h"

#include "core/InputState.h"
#include "picview/MivoImgViewEdit.h"
#include "viewer/ItemStatusStack.h"
#include "viewer/ItemStatusTable.h"
#include "widgets/MivoTabDragging.h"
#include "widgets/MivoTabItem.h"
#include "widgets/WindowOrder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

#include <tuple>
#include <utility>
#include <vector>

namespace PicwindowsTest {

class PictureViewerTabsX11 : public ViewerDialogFixture {
 protected:
  // The tab bar's slides run on the clock: the real one here.
  PictureViewerTabsX11() { Clock::Install(nullptr); }
  ~PictureViewerTabsX11() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dragging = qobject_cast<MivoTabDragging*>(w))
        dragging->close();
  }

  // A viewer with the files as tabs, its window's content at (left, 60), narrow enough that two
  // side by side lie on the screen (a window is kept on it).
  std::shared_ptr<PictureViewerInterface> Viewer(std::initializer_list<const char*> names, int left) {
    const std::shared_ptr<PictureViewerInterface> viewer = ViewerDialogFixture::Viewer(names);
    viewer->Status()->ContainerLeft = left;
    viewer->Status()->ContainerTop = 60;
    viewer->Status()->SetContainerWidth(560);
    viewer->Redraw(true);
    WinPictureViewer* window = Window(viewer);
    EXPECT_TRUE(TestSupport::PumpUntil([&] { return window->windowHandle()->isExposed() && window->x() == left; }));
    return viewer;
  }
  // The middle of tab i of the viewer's bar, on the screen.
  static QPoint TabCentre(const std::shared_ptr<PictureViewerInterface>& viewer, int64_t i) {
    PictureViewerTabBar* bar = Window(viewer)->MTab();
    const MivoTabItem& item = *bar->GetAt(i);
    return bar->mapToGlobal(QPoint(static_cast<int>(item.Left + item.Width / 2), static_cast<int>(item.Height / 2)));
  }
  static void Send(QWidget* bar, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
    const QPoint local = bar->mapFromGlobal(global);
    QMouseEvent event(type, QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(bar, &event);
  }

  // Presses tab i of the viewer and moves the pointer far enough to lift it.
  void StartDrag(const std::shared_ptr<PictureViewerInterface>& viewer, int64_t i) {
    source_ = Window(viewer)->MTab();
    const QPoint at = TabCentre(viewer, i);
    input_->MoveTo(at.x(), at.y());
    input_->Press();
    Send(source_, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    const QPoint moved = at + QPoint(6, 0);
    input_->MoveTo(moved.x(), moved.y());
    Send(source_, QEvent::MouseMove, moved, Qt::NoButton, Qt::LeftButton);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<MivoTabDragging*>(w); d && d->isVisible())
        dragging_ = d;
    ASSERT_TRUE(dragging_);
  }
  void MoveTo(QPoint global) {
    input_->MoveTo(global.x(), global.y());
    dragging_->TimerCheckCursorAction();
  }
  void ReleaseAt(QPoint global) {
    input_->MoveTo(global.x(), global.y());
    input_->Release();
    dragging_->TimerCheckCursorAction();
    if (source_)
      Send(source_, QEvent::MouseButtonRelease, global, Qt::LeftButton, Qt::NoButton);
  }

  ScopedFakeInput input_;
  QPointer<PictureViewerTabBar> source_;
  QPointer<MivoTabDragging> dragging_;
};

TEST_F(PictureViewerTabsX11, ATabDraggedAlongItsBarMovesItsStackAtEachStep) {
  const auto viewer = Viewer({"a.jpg", "b.jpg", "c.jpg"}, 40);
  Table(viewer)->ChangeStack(1);
  viewer->Redraw();
  const auto current = Table(viewer)->CrStack();
  const QPoint b = TabCentre(viewer, 1);
  const QPoint c = TabCentre(viewer, 2);
  PictureViewerTabBar* bar = Window(viewer)->MTab();
  // The tabs in bar order lie left to right: the bar was laid out again after the step.
  const auto laidOut = [bar] {
    for (int64_t i = 1; i < bar->TabCount(); ++i)
      if (bar->GetAt(i - 1)->Left >= bar->GetAt(i)->Left)
        return false;
    return true;
  };
  ASSERT_NO_FATAL_FAILURE(StartDrag(viewer, 0));
  MoveTo(b);
  EXPECT_EQ(Names(viewer), QStringLiteral("*b.jpg,a.jpg,c.jpg"));
  EXPECT_TRUE(laidOut());
  MoveTo(c);
  EXPECT_EQ(Names(viewer), QStringLiteral("*b.jpg,c.jpg,a.jpg"));
  EXPECT_TRUE(laidOut());
  ReleaseAt(c);
  EXPECT_EQ(Table(viewer)->CrStack(), current);
  EXPECT_EQ(PictureViewerMng::CountViewer(), 1);
  QStringList titles;
  for (int64_t i = 0; i < bar->TabCount(); ++i)
    titles << bar->GetAt(i)->Title;
  EXPECT_EQ(titles, QStringList({"b.jpg", "c.jpg", "a.jpg"}));
}

TEST_F(PictureViewerTabsX11, ATabDroppedOnAnotherViewerBecomesItsTabThere) {
  const auto source = Viewer({"a.jpg", "b.jpg", "c.jpg"}, 40);
  const auto target = Viewer({"x.jpg"}, 680);
  const auto moved = Table(source)->GetAt(1);
  ASSERT_NO_FATAL_FAILURE(StartDrag(source, 1));
  // Over the left part of the target's first tab: inserted before it.
  const QPoint drop = TabCentre(target, 0) - QPoint(40, 0);
  MoveTo(drop);
  ReleaseAt(drop);
  EXPECT_EQ(Names(target), QStringLiteral("*b.jpg,x.jpg"));
  EXPECT_EQ(Table(target)->GetAt(0), moved);
  EXPECT_EQ(Names(source).remove(QLatin1Char('*')), QStringLiteral("a.jpg,c.jpg"));
}

TEST_F(PictureViewerTabsX11, TheOnlyTabDroppedOnAnotherViewerClosesItsWindow) {
  const auto source = Viewer({"a.jpg"}, 40);
  // A history of two entries, the newer zoomed with an undo step.
  const auto stack = Table(source)->GetAt(0);
  const auto first = stack->CrStatus();
  stack->NewStatus();
  const auto entry = std::dynamic_pointer_cast<PictureViewerStatus>(stack->CrStatus());
  entry->File = Jpeg("b.jpg", false, 40, 30);
  entry->Scale = 2.0;
  Edit(entry);
  source->Redraw(true);
  const auto target = Viewer({"x.jpg"}, 680);
  // The source's close asks about the edits; they go with the tab into the target.
  dialogs_->alertAnswers = {AlertButton::Alternate};
  ASSERT_NO_FATAL_FAILURE(StartDrag(source, 0));
  // Beyond the target's last tab: appended.
  PictureViewerTabBar* bar = Window(target)->MTab();
  const QPoint drop = bar->mapToGlobal(QPoint(bar->width() - 20, bar->height() / 2));
  MoveTo(drop);
  ReleaseAt(drop);
  EXPECT_TRUE(source->IsClosed());
  EXPECT_EQ(PictureViewerMng::CountViewer(), 1);
  EXPECT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(Names(target), QStringLiteral("x.jpg,*b.jpg"));
  EXPECT_EQ(Table(target)->GetAt(1), stack);
  EXPECT_EQ(stack->GetStatusArr(), (std::vector<std::shared_ptr<ItemStatus>>{first, entry}));
  EXPECT_DOUBLE_EQ(Window(target)->MView()->ResizeScale(), 2.0);
  EXPECT_TRUE(entry->GetImg()->EnableUndo());
}

TEST_F(PictureViewerTabsX11, ATabDroppedOutsideEveryWindowOpensANewOne) {
  const auto source = Viewer({"a.jpg", "b.jpg"}, 40);
  const auto moved = Table(source)->GetAt(0);
  ASSERT_NO_FATAL_FAILURE(StartDrag(source, 0));
  const QPoint outside(700, 900);
  MoveTo(outside);
  ReleaseAt(outside);
  ASSERT_EQ(PictureViewerMng::CountViewer(), 2);
  const auto made = PictureViewerMng::GetViewerAtIndex(1);
  EXPECT_EQ(Names(made), QStringLiteral("*a.jpg"));
  EXPECT_EQ(Table(made)->GetAt(0), moved);
  EXPECT_EQ(Names(source), QStringLiteral("*b.jpg"));
  // Not at the drop point: the frame every new window gets.
  const Coordinates::sRect frame = made->Status()->GetContainerRect();
  const Coordinates::sRect fresh = std::make_shared<PictureWindowStatus>()->GetContainerRect();
  EXPECT_EQ(std::make_tuple(frame.x, frame.y, frame.w, frame.h), std::make_tuple(fresh.x, fresh.y, fresh.w, fresh.h));
}

TEST_F(PictureViewerTabsX11, AnOnlyEditedTabKeptByCancelStaysWhereItWas) {
  const auto source = Viewer({"a.jpg"}, 40);
  Edit(source->Status()->GetStatus());
  const auto target = Viewer({"x.jpg"}, 680);
  for (const QPoint drop : {TabCentre(target, 0), QPoint(700, 900)}) {
    dialogs_->alertAnswers = {AlertButton::Cancel};
    ASSERT_NO_FATAL_FAILURE(StartDrag(source, 0));
    MoveTo(drop);
    ReleaseAt(drop);
    dragging_ = nullptr;
    EXPECT_FALSE(source->IsClosed());
    EXPECT_EQ(Names(source), QStringLiteral("*a.jpg"));
    EXPECT_EQ(Names(target), QStringLiteral("*x.jpg"));
    EXPECT_EQ(PictureViewerMng::CountViewer(), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_EQ(dialogs_->alerts.size(), 2u);
}

// A quit asks each viewer of several tabs whether to close them all (the quit's loop closes each
// with its questions). The viewer asked about, behind another window, comes to the front, and
// the real question sits on it: transient for its window, which the window manager keeps it over.
TEST_F(PictureViewerTabsX11, TheViewerAQuitAsksAboutComesToTheFrontWithTheQuestionOnIt) {
  WindowOrder::Install();
  const auto first = Viewer({"a.jpg", "b.jpg"}, 40);
  const auto second = Viewer({"c.jpg", "d.jpg"}, 640);
  QMainWindow cover;
  cover.setGeometry(20, 40, 1200, 900);
  WindowOrder::ShowInFront(&cover);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return cover.windowHandle() && cover.windowHandle()->isExposed(); }));
  ASSERT_EQ(WindowOrder::FrontToBack().front(), &cover);

  DialogService::Install(nullptr);  // the real questions
  // The front window other than the question, and the question's owner, at each question.
  std::vector<std::pair<QWidget*, QWindow*>> asked;
  QTimer reader;
  reader.setInterval(10);
  QObject::connect(&reader, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->windowHandle() || !box->windowHandle()->isExposed()) return;
    QWidget* front = nullptr;
    for (QWidget* window : WindowOrder::FrontToBack())
      if (window != box && !front) front = window;
    asked.emplace_back(front, box->windowHandle()->transientParent());
    for (QAbstractButton* button : box->buttons())
      if (box->buttonRole(button) == QMessageBox::AcceptRole) button->click();
  });
  reader.start();
  // Compared by address only: the windows are gone once their viewers closed.
  const std::pair<QWidget*, QWindow*> firstAsked{Window(first), Window(first)->windowHandle()};
  const std::pair<QWidget*, QWindow*> secondAsked{Window(second), Window(second)->windowHandle()};
  EXPECT_TRUE(first->Close(true));
  EXPECT_TRUE(second->Close(true));
  reader.stop();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_TRUE(asked[0] == firstAsked) << "the first question was not on the first viewer";
  EXPECT_TRUE(asked[1] == secondAsked) << "the second question was not on the second viewer";
}

}  // namespace PicwindowsTest
