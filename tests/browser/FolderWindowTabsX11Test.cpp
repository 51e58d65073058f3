// Under a real X server (Xvfb): a folder window's only tab dragged with the real pointer
// (xdotool) onto another folder window's bar. With ORVEL_SCREENSHOT_DIR set, a disabled test
// run by hand writes folder-window-tabs.png there: a window of three tabs, one a pickup.
#include "BrowserTestSupport.h"

#include "support/XPointer.h"

#include "browser/FolderViewerTabBar.h"

#include "files/OrvelPickUpFolder.h"
#include "themes/OrvelStyleMng.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/ItemStatusTable.h"
#include "viewer/ViewerWindowStatus.h"
#include "widgets/MivoDirTree.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPointer>
#include <QWindow>


namespace BrowserTest {
namespace {

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

class FolderWindowTabsX11 : public BrowserFixture {
 protected:
  FolderWindowTabsX11() { InputState::Install(nullptr); }  // the real pointer and buttons

  // A viewer on a new folder, its content area at (left, top), shown and exposed.
  std::shared_ptr<ViewerInterface> ShownViewer(const char* name, int left, int top) {
    auto viewer = OpenViewer(MakeFolder(name));
    viewer->Status()->ContainerLeft = left;
    viewer->Status()->ContainerTop = top;
    viewer->Status()->ContainerWidth = 600;
    viewer->Status()->ContainerHeight = 360;
    viewer->Redraw(true);
    WinTabFolderView* window = WindowOf(viewer);
    EXPECT_TRUE(PumpUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
    return viewer;
  }
};

TEST_F(FolderWindowTabsX11, TheOnlyTabDraggedOntoAnotherWindowsBarMovesThereAndItsWindowCloses) {
  // Clear of the log window that the captured log shows at the top left.
  auto a = ShownViewer("a", 600, 40);
  auto b = ShownViewer("b", 600, 520);
  const std::shared_ptr<ItemStatusStack> torn = a->Status()->StatusTable()->GetAt(0);
  QPointer<WinTabFolderView> windowA = WindowOf(a);
  WinTabFolderView* windowB = WindowOf(b);
  windowA->activateWindow();
  ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == windowA; }));

  MivoTabBar* barA = windowA->MTabbar();
  const MivoTabItem& tab = *barA->GetAt(0);
  const QPoint start = barA->mapToGlobal(QPoint(static_cast<int>(tab.Left + tab.Width / 2), barA->height() / 2));
  MivoTabBar* barB = windowB->MTabbar();
  const QPoint end = barB->mapToGlobal(QPoint(10, barB->height() / 2));
  ASSERT_TRUE(XPointer::MoveTo(start));
  ASSERT_TRUE(XPointer::Press());
  for (int step = 1; step <= 10; ++step) ASSERT_TRUE(XPointer::MoveTo(start + (end - start) * step / 10));
  ASSERT_TRUE(XPointer::Release());

  ASSERT_TRUE(PumpUntil([&] { return a->IsClosed(); }));
  EXPECT_TRUE(PumpUntil([&] { return !windowA; }));
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);
  const auto table = b->Status()->StatusTable();
  ASSERT_EQ(table->StackCount(), 2);
  EXPECT_EQ(table->GetAt(0), torn);
  EXPECT_EQ(table->CrIndex(), 0);
  EXPECT_EQ(barB->TabCount(), 2);
  EXPECT_EQ(barB->CrIndex(), 0);
  EXPECT_EQ(windowB->windowTitle(), QStringLiteral("a"));
  EXPECT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == windowB; }));
}

// Run by hand under Xvfb (xvfb-run -a -s "-screen 0 1280x1024x24") with QT_QPA_PLATFORM=xcb
// and ORVEL_SCREENSHOT_DIR=docs/screens:
//   build/tests/browser/orvel_tests_browser --gtest_also_run_disabled_tests --gtest_filter=*TabsX11.DISABLED_*
TEST_F(FolderWindowTabsX11, DISABLED_ScreenshotOfThreeTabsOneAPickup) {
  const QString target = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  ASSERT_FALSE(target.isEmpty());
  ASSERT_TRUE(OrvelStyleMng::LoadStyle(ORVEL_SHIPPED_STYLE));
  OrvelFile::SetIconSource(nullptr);
  const fs::path holiday = MakeFolder("Holiday");
  const QColor colours[] = {QColor(0xE0, 0x60, 0x40), QColor(0x40, 0x90, 0xD0), QColor(0x50, 0xB0, 0x60),
                            QColor(0xF0, 0xC0, 0x30)};
  for (int i = 0; i < 8; ++i) {
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(colours[i % 4]);
    QPainter g(&picture);
    g.setBrush(colours[(i + 1) % 4]);
    g.setPen(Qt::NoPen);
    g.drawEllipse(QPoint(160, 120), 40 + 8 * i, 30 + 6 * i);
    g.end();
    picture.save(QFile::decodeName((holiday / QString::asprintf("photo-%02d.jpg", i + 1).toStdString()).c_str()), "JPEG");
  }
  const fs::path pickup = home_.Path() / "Favourites.pickup";
  {
    auto made = MakeFile<OrvelPickUpFolder>(pickup);
    made->MoveFInto({holiday / "photo-02.jpg", holiday / "photo-05.jpg"});
  }
  // The tree lists the home folder alone, not the test machine's volumes.
  MivoDirTree::SetVolumeSource([this] { return std::vector<fs::path>{home_.Path()}; });
  TestSupport::OnExit restore([] { MivoDirTree::SetVolumeSource(nullptr); });
  auto viewer = ShownViewer("Documents", 20, 20);
  viewer->OpenTab(FolderOf(holiday));
  viewer->OpenTab(FolderOf(pickup));
  viewer->Status()->StatusTable()->ChangeStack(1);
  viewer->Status()->ContainerWidth = 980;
  viewer->Status()->ContainerHeight = 620;
  viewer->Redraw(true);
  PumpFor(3000);  // the thumbnails load in the background
  ASSERT_TRUE(WindowOf(viewer)->grab().save(QDir(target).filePath(QStringLiteral("folder-window-tabs.png")), "PNG"));
}

}  // namespace
}  // namespace BrowserTest
