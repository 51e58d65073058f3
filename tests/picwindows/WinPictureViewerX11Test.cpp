// Under a real X server (Xvfb): a picture viewer window with three large tabs, the current one
// fitted with a selection, drawn on screen. With ORVEL_SCREENSHOT_DIR set, the window is written
// there as picture-viewer.png.
#include "PicViewerWindowFixture.h"

#include "picview/MivoImgViewEdit.h"
#include "picwindows/PictureViewerTabBar.h"
#include "widgets/MivoTabItem.h"
#include "widgets/EventProvideWindow.h"

#include <QDir>
#include <QPixmap>
#include <QWindow>

namespace PicwindowsTest {

class PictureViewerX11 : public ViewerWindowFixture {
 protected:
  // The tab bar's slides run on the clock: the real one here.
  PictureViewerX11() { Clock::Install(nullptr); }
};

TEST_F(PictureViewerX11, TheFittedPictureIsDrawnInTheWindow) {
  const auto viewer = PictureViewerInterface::Create(Jpeg("first.jpg"));
  viewer->OpenTab(Jpeg("second.jpg", false, 480, 640));
  viewer->OpenTab(Jpeg("landscape.jpg", true, 1600, 1200));
  viewer->Status()->SetIsTabSizeLarge(true);
  viewer->Status()->GetStatus()->Selection = {300, 400, 600, 500};
  viewer->Redraw(true);
  WinPictureViewer* window = Window(viewer);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return window->isVisible() && window->windowHandle()->isExposed(); }));
  // The tabs slide into their places.
  const auto placed = [&] {
    for (const auto& item : window->MTab()->GetTabArr())
      if (item->PhysicalLeft != item->Left) return false;
    return true;
  };
  ASSERT_TRUE(TestSupport::PumpUntil(placed));
  EXPECT_EQ(window->MTab()->GetTabArr().size(), 3u);

  // The view shows the picture fitted (below 100 %), centred over its background.
  MivoImgViewEdit* view = window->MView();
  EXPECT_LT(view->ResizeScale(), 1.0);
  EXPECT_DOUBLE_EQ(viewer->Status()->GetStatus()->Scale, view->ResizeScale());
  const QImage shown = view->grab().toImage();
  EXPECT_NE(shown.pixelColor(shown.width() / 2, shown.height() / 2), view->BackgroundColor);
  EXPECT_EQ(shown.pixelColor(2, shown.height() / 2), view->BackgroundColor);

  if (const QString folder = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR"); !folder.isEmpty()) {
    // The window alone: the log window that the test's logging opens may lie over it.
    const QPixmap shot = window->grab();
    EXPECT_TRUE(shot.save(QDir(folder).filePath(QStringLiteral("picture-viewer.png")), "PNG"));
  }
}

}  // namespace PicwindowsTest
