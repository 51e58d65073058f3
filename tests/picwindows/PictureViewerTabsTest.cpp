// The tab bar's events in the picture viewer window: choosing a tab, closing one with its close
// box, and the thumbnail a dragged tab carries. The drags themselves run under X11
// (PictureViewerTabsX11).
#include "ViewerDialogScript.h"

#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureViewerTabBar.h"

#include "messages/MC.h"
#include "picview/MivoImgViewEdit.h"
#include "viewer/ItemStatusStack.h"
#include "viewer/ItemStatusTable.h"
#include "widgets/MivoTabItem.h"

#include <QMouseEvent>


namespace PicwindowsTest {

class PictureViewerTabsTest : public ViewerDialogFixture {
 protected:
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
  dialogs_->alertAnswers = {AlertButton::Cancel};
  Click(bar, QPoint(static_cast<int>(first.Left + box.x + box.w / 2), static_cast<int>(box.y + box.h / 2)));
  EXPECT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(Names(viewer), QStringLiteral("a.jpg,*b.jpg"));
  EXPECT_EQ(BarTitles(viewer), Names(viewer));

  dialogs_->alertAnswers = {AlertButton::Alternate};
  Click(bar, QPoint(static_cast<int>(first.Left + box.x + box.w / 2), static_cast<int>(box.y + box.h / 2)));
  EXPECT_EQ(Names(viewer), QStringLiteral("*b.jpg"));
  EXPECT_EQ(BarTitles(viewer), Names(viewer));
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
