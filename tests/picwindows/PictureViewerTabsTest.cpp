// The tab bar's events in the picture viewer window: choosing, closing with the close box,
// moving within the bar and moving a tab's whole stack into another viewer or a new one.
#include "ViewerDialogScript.h"

#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureViewerTabBar.h"

#include "messages/MC.h"
#include "picview/MivoImgViewEdit.h"
#include "viewer/ItemStatusStack.h"
#include "viewer/ItemStatusTable.h"
#include "widgets/MivoTabItem.h"

#include <QMouseEvent>

#include <tuple>

namespace PicwindowsTest {

class PictureViewerTabsTest : public ViewerDialogFixture {
 protected:
  std::shared_ptr<PictureViewerInterface> Viewer(std::initializer_list<const char*> names) {
    std::shared_ptr<PictureViewerInterface> viewer;
    for (const char* name : names) {
      const auto file = Jpeg(name, false, 40, 30);
      if (!viewer)
        viewer = PictureViewerInterface::Create(file);
      else
        viewer->OpenTab(file);
    }
    return viewer;
  }
  static std::shared_ptr<ItemStatusTable> Table(const std::shared_ptr<PictureViewerInterface>& viewer) {
    return viewer->Status()->StatusTable();
  }
  // The tabs' file names, the current one marked with "*".
  static QString Names(const std::shared_ptr<PictureViewerInterface>& viewer) {
    const auto table = Table(viewer);
    QStringList names;
    for (int64_t i = 0; i < table->StackCount(); ++i)
      names << (i == table->CrIndex() ? QStringLiteral("*") : QString()) +
                   std::dynamic_pointer_cast<PictureViewerStatus>(table->GetAt(i)->CrStatus())->GetDisplayName();
    return names.join(QLatin1Char(','));
  }
  // The bar's tab titles, the selected one marked with "*".
  static QString BarTitles(const std::shared_ptr<PictureViewerInterface>& viewer) {
    PictureViewerTabBar* bar = Window(viewer)->MTab();
    QStringList titles;
    for (int64_t i = 0; i < bar->TabCount(); ++i)
      titles << (i == bar->CrIndex() ? QStringLiteral("*") : QString()) + bar->GetAt(i)->Title;
    return titles.join(QLatin1Char(','));
  }
  static void Click(QWidget* widget, QPoint p) {
    QMouseEvent press(QEvent::MouseButtonPress, p, widget->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, widget->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
  }
  // The tabs in bar order lie left to right: the bar was laid out after the last change.
  static bool LaidOutInOrder(PictureViewerTabBar* bar) {
    for (int64_t i = 1; i < bar->TabCount(); ++i)
      if (bar->GetAt(i - 1)->Left >= bar->GetAt(i)->Left)
        return false;
    return true;
  }
};

TEST_F(PictureViewerTabsTest, AClickChoosesATabAndTheCloseBoxClosesOne) {
  const auto viewer = Viewer({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
  PictureViewerTabBar* bar = Window(viewer)->MTab();
  const MivoTabItem& third = *bar->GetAt(2);
  Click(bar, QPoint(static_cast<int>(third.Left + third.Width / 2), static_cast<int>(third.Height / 2)));
  EXPECT_EQ(Names(viewer), QStringLiteral("a.jpg,b.jpg,*c.jpg,d.jpg"));
  EXPECT_EQ(BarTitles(viewer), Names(viewer));
  EXPECT_EQ(Window(viewer)->windowTitle(), MC::Orvel() + QStringLiteral(" c.jpg"));

  // The close box of the second tab; the bar's own removal is refused, the redraw removes it.
  viewer->CloseTab(3);
  std::vector<bool> answers;
  const auto removing = bar->Events.TabRemoving;
  bar->Events.TabRemoving = [&](const MivoTabBar::ItemPtr& item, int64_t selected) {
    answers.push_back(removing(item, selected));
    return answers.back();
  };
  const MivoTabItem& second = *bar->GetAt(1);
  const Coordinates::sRect box = second.AreaCloseBox();
  Click(bar, QPoint(static_cast<int>(second.Left + box.x + box.w / 2), static_cast<int>(box.y + box.h / 2)));
  // Inside the click's answer, the update from state drops the bar's surplus tab (false); the
  // click's own removal is refused (true).
  EXPECT_EQ(answers, (std::vector<bool>{false, true}));
  EXPECT_EQ(Table(viewer)->StackCount(), 2);
  EXPECT_EQ(BarTitles(viewer), Names(viewer));
  EXPECT_EQ(Names(viewer).remove(QLatin1Char('*')), QStringLiteral("a.jpg,c.jpg"));
}

TEST_F(PictureViewerTabsTest, AnEditedTabClosedByItsBoxAsksAndCancelKeepsIt) {
  const auto viewer = Viewer({"a.jpg", "b.jpg"});
  Edit(std::dynamic_pointer_cast<PictureViewerStatus>(Table(viewer)->GetAt(0)->CrStatus()));
  PictureViewerTabBar* bar = Window(viewer)->MTab();
  const MivoTabItem& first = *bar->GetAt(0);
  const Coordinates::sRect box = first.AreaCloseBox();
  script_->buttons = {AlertButton::Cancel};
  Click(bar, QPoint(static_cast<int>(first.Left + box.x + box.w / 2), static_cast<int>(box.y + box.h / 2)));
  EXPECT_EQ(script_->alerts.size(), 1u);
  EXPECT_EQ(Names(viewer), QStringLiteral("a.jpg,*b.jpg"));
  EXPECT_EQ(BarTitles(viewer), Names(viewer));

  script_->buttons = {AlertButton::Alternate};
  Click(bar, QPoint(static_cast<int>(first.Left + box.x + box.w / 2), static_cast<int>(box.y + box.h / 2)));
  EXPECT_EQ(Names(viewer), QStringLiteral("*b.jpg"));
  EXPECT_EQ(BarTitles(viewer), Names(viewer));
}

TEST_F(PictureViewerTabsTest, ATabMovedInTheBarMovesItsStackStepByStep) {
  const auto viewer = Viewer({"a.jpg", "b.jpg", "c.jpg"});
  Table(viewer)->ChangeStack(1);
  viewer->Redraw();
  PictureViewerTabBar* bar = Window(viewer)->MTab();
  const auto current = Table(viewer)->CrStack();
  // The bar moves the dragged tab to each new insertion point in turn.
  bar->TabReorder(0, 1);
  EXPECT_EQ(Names(viewer), QStringLiteral("*b.jpg,a.jpg,c.jpg"));
  EXPECT_TRUE(LaidOutInOrder(bar));
  bar->TabReorder(1, 2);
  EXPECT_EQ(Names(viewer), QStringLiteral("*b.jpg,c.jpg,a.jpg"));
  EXPECT_EQ(BarTitles(viewer), Names(viewer));
  EXPECT_EQ(Table(viewer)->CrStack(), current);
  EXPECT_TRUE(LaidOutInOrder(bar));
}

TEST_F(PictureViewerTabsTest, ATabDroppedOnAnotherViewerMovesItsWholeStack) {
  const auto source = Viewer({"a.jpg", "b.jpg", "c.jpg"});
  const auto target = Viewer({"x.jpg"});
  const auto moved = Table(source)->GetAt(1);
  Window(source)->MTab()->TabTearoff(1, Window(target)->MTab(), 0);
  EXPECT_EQ(Names(source).remove(QLatin1Char('*')), QStringLiteral("a.jpg,c.jpg"));
  EXPECT_EQ(BarTitles(source), Names(source));
  EXPECT_EQ(Names(target), QStringLiteral("*b.jpg,x.jpg"));
  EXPECT_EQ(BarTitles(target), Names(target));
  EXPECT_EQ(Table(target)->GetAt(0), moved);
  EXPECT_EQ(Window(target)->windowTitle(), MC::Orvel() + QStringLiteral(" b.jpg"));
}

TEST_F(PictureViewerTabsTest, TheOnlyTabMovedClosesItsWindowAndKeepsItsHistory) {
  const auto source = Viewer({"a.jpg"});
  // A history of two entries, zoomed, with an undo step.
  const auto stack = Table(source)->GetAt(0);
  const auto first = std::dynamic_pointer_cast<PictureViewerStatus>(stack->CrStatus());
  stack->NewStatus();
  const auto entry = std::dynamic_pointer_cast<PictureViewerStatus>(stack->CrStatus());
  entry->File = Jpeg("b.jpg", false, 40, 30);
  entry->Scale = 2.0;
  Edit(entry);
  source->Redraw(true);
  const auto target = Viewer({"x.jpg"});

  Window(source)->MTab()->TabTearoff(0, Window(target)->MTab(), 1);
  EXPECT_TRUE(source->IsClosed());
  EXPECT_EQ(PictureViewerMng::CountViewer(), 1);
  EXPECT_EQ(Names(target), QStringLiteral("x.jpg,*b.jpg"));
  EXPECT_EQ(Table(target)->GetAt(1), stack);
  EXPECT_EQ(stack->GetStatusArr().front(), first);
  EXPECT_EQ(stack->GetStatusArr().size(), 2u);
  EXPECT_DOUBLE_EQ(entry->Scale, 2.0);
  EXPECT_DOUBLE_EQ(Window(target)->MView()->ResizeScale(), 2.0);
  EXPECT_TRUE(entry->GetImg()->EnableUndo());
}

TEST_F(PictureViewerTabsTest, ATabDroppedOutsideEveryBarOpensANewWindow) {
  const auto source = Viewer({"a.jpg", "b.jpg"});
  const auto moved = Table(source)->GetAt(0);
  Window(source)->MTab()->TabTearoff(0, nullptr, 0);
  ASSERT_EQ(PictureViewerMng::CountViewer(), 2);
  const auto made = PictureViewerMng::GetViewerAtIndex(1);
  EXPECT_EQ(Names(source), QStringLiteral("*b.jpg"));
  EXPECT_EQ(Names(made), QStringLiteral("*a.jpg"));
  EXPECT_EQ(Table(made)->GetAt(0), moved);
  EXPECT_EQ(BarTitles(made), Names(made));
  // The frame every new window gets.
  const Coordinates::sRect frame = made->Status()->GetContainerRect();
  const Coordinates::sRect fresh = PictureViewerInterface::Create(nullptr)->Status()->GetContainerRect();
  EXPECT_EQ(std::make_tuple(frame.x, frame.y, frame.w, frame.h), std::make_tuple(fresh.x, fresh.y, fresh.w, fresh.h));
}

TEST_F(PictureViewerTabsTest, AnOnlyEditedTabKeptByCancelDoesNotMove) {
  const auto source = Viewer({"a.jpg"});
  Edit(source->Status()->GetStatus());
  const auto target = Viewer({"x.jpg"});
  for (MivoTabBar* drop : {static_cast<MivoTabBar*>(Window(target)->MTab()), static_cast<MivoTabBar*>(nullptr)}) {
    SCOPED_TRACE(drop ? "onto another viewer" : "outside every bar");
    script_->buttons = {AlertButton::Cancel};
    Window(source)->MTab()->TabTearoff(0, drop, 0);
    EXPECT_FALSE(source->IsClosed());
    EXPECT_EQ(Names(source), QStringLiteral("*a.jpg"));
    EXPECT_EQ(Names(target), QStringLiteral("*x.jpg"));
    EXPECT_EQ(PictureViewerMng::CountViewer(), 2);
  }
  EXPECT_EQ(script_->alerts.size(), 2u);
}

TEST_F(PictureViewerTabsTest, DraggingTheShownTabRepaintsItsThumbnailFirst) {
  const auto viewer = Viewer({"a.jpg", "b.jpg"});
  WinPictureViewer* window = Window(viewer);
  const auto shown = viewer->Status()->GetStatus();
  const auto other = std::dynamic_pointer_cast<PictureViewerStatus>(Table(viewer)->GetAt(0)->CrStatus());
  Edit(shown, Qt::green);
  viewer->Redraw(true);
  const QImage otherBefore = other->GetThumbnail();

  window->MTab_TabDragStarted(window->MTab()->GetAt(1));
  const QImage dragged = window->MTab()->GetAt(1)->Thumbnail;
  ASSERT_FALSE(dragged.isNull());
  EXPECT_EQ(dragged, shown->GetThumbnail());
  EXPECT_EQ(dragged.pixelColor(dragged.width() / 2, dragged.height() / 2), QColor(Qt::green));

  window->MTab_TabDragStarted(window->MTab()->GetAt(0));
  EXPECT_EQ(window->MTab()->GetAt(0)->Thumbnail, otherBefore);
}

}  // namespace PicwindowsTest
