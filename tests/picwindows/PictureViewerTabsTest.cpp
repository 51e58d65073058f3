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
#include "support/TestSupport.h"
#include "core/TempDir.h"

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

// Leaving a tab whose picture is edited encodes nothing on the main thread: its swap file is
// written on a worker and taken once it has landed. Coming back reads that file on a worker, the
// tab showing its thumbnail scaled until the picture, edit and all, is in. A tab that closes is
// not swapped out at all.
TEST_F(PictureViewerTabsTest, ATabIsSwappedOutAndReadBackOnWorkersAndAClosingOneIsNotSwapped) {
  // The swap files written so far.
  const auto swapFiles = [this] {
    const std::filesystem::path folder = TempDir::Swap();
    int64_t files = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
      files += item.is_regular_file();
    return files;
  };
  const auto viewer = Viewer({"a.jpg", "b.jpg"});
  const auto b = Tab(viewer, 1);
  Edit(b, Qt::blue);
  viewer->Redraw();
  Table(viewer)->ChangeStack(0);
  viewer->Redraw();
  ASSERT_EQ(Names(viewer), QStringLiteral("*a.jpg,b.jpg"));
  // Still in memory after the switch: its swap file has not landed yet.
  EXPECT_TRUE(b->GetImg()->IsPictureInMemory());
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !b->GetImg()->IsPictureInMemory(); }));

  MivoImgViewEdit* view = Window(viewer)->MView();
  {
    WorkerGate reading(PictureViewerMng::Loader());
    Table(viewer)->ChangeStack(1);
    viewer->Redraw();
    EXPECT_TRUE(b->GetImg()->IsPictureComingFromSwap());
    EXPECT_TRUE(view->Image().isNull());
    const QImage& preview = view->Preview();
    ASSERT_FALSE(preview.isNull());
    const QColor shown = preview.pixelColor(preview.width() / 2, preview.height() / 2);
    EXPECT_GT(shown.blue(), 200);
    EXPECT_LT(shown.red(), 60);
  }
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !b->GetImg()->IsPictureComing() && !view->Image().isNull(); }));
  EXPECT_EQ(view->Image().pixelColor(20, 15), QColor(Qt::blue));
  EXPECT_TRUE(b->GetImg()->IsEditted());

  // Closed without saving: the tab's picture goes with it, into no swap file.
  Edit(b, Qt::green);
  viewer->Redraw();
  const int64_t edited = swapFiles();
  dialogs_->alertAnswers = {AlertButton::Alternate};
  EXPECT_TRUE(viewer->CloseTab(-1));
  ASSERT_EQ(Names(viewer), QStringLiteral("*a.jpg"));
  EXPECT_LE(swapFiles(), edited);
}

}  // namespace PicwindowsTest
