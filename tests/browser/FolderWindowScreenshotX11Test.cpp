#include "BrowserTestSupport.h"

#include "themes/OrvelStyleMng.h"
#include "widgets/MivoDirTree.h"

#include <QDir>
#include <QPainter>
#include <QWindow>

namespace BrowserTest {
namespace {

// Writes docs/screens/folder-window.png (grid) and folder-window-single.png into $ORVEL_SCREENSHOT_DIR. Run by hand, under Xvfb
// (xvfb-run -a -s "-screen 0 1280x1024x24") with QT_QPA_PLATFORM=xcb and
// ORVEL_SCREENSHOT_DIR=docs/screens:
//   build/tests/browser/orvel_tests_browser --gtest_also_run_disabled_tests --gtest_filter=*ScreenshotX11*
using FolderWindowScreenshotX11 = BrowserFixture;

TEST_F(FolderWindowScreenshotX11, DISABLED_FolderWindow) {
  const QString target = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  ASSERT_FALSE(target.isEmpty());
  // The shipped theme and the desktop's icons, not the fixtures'.
  ASSERT_TRUE(OrvelStyleMng::LoadStyle(ORVEL_SHIPPED_STYLE));
  OrvelFile::SetIconSource(nullptr);
  fs::create_directories(home_.Path() / "Desktop");
  fs::create_directories(home_.Path() / "Pictures");
  const fs::path folder = MakeFolder("Pictures/Holiday");
  const QColor colours[] = {QColor(0xE0, 0x60, 0x40), QColor(0x40, 0x90, 0xD0), QColor(0x50, 0xB0, 0x60),
                            QColor(0xF0, 0xC0, 0x30), QColor(0x90, 0x50, 0xB0), QColor(0x30, 0xA0, 0xA0)};
  for (int i = 0; i < 12; ++i) {
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(colours[i % 6]);
    QPainter g(&picture);
    g.setBrush(colours[(i + 2) % 6]);
    g.setPen(Qt::NoPen);
    g.drawEllipse(QPoint(160, 120), 40 + 6 * i, 30 + 5 * i);
    g.end();
    picture.save(QFile::decodeName((folder / QString::asprintf("photo-%02d.jpg", i + 1).toStdString()).c_str()), "JPEG");
  }
  // The tree lists the home folder alone, not the test machine's volumes.
  MivoDirTree::SetVolumeSource([this] { return std::vector<fs::path>{home_.Path()}; });
  TestSupport::OnExit restore([] { MivoDirTree::SetVolumeSource(nullptr); });
  auto viewer = OpenViewer(folder);
  viewer->SelectAtNum(3, false, false);
  viewer->Status()->ContainerLeft = 20;
  viewer->Status()->ContainerTop = 20;
  viewer->Status()->ContainerWidth = 980;
  viewer->Status()->ContainerHeight = 720;
  viewer->Redraw(true);
  WinTabFolderView* window = WindowOf(viewer);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
  TestSupport::PumpFor(3000);  // the thumbnails load in the background
  ASSERT_TRUE(window->grab().save(QDir(target).filePath(QStringLiteral("folder-window.png")), "PNG"));
  // The same window in single view on the third photo.
  viewer->Status()->GetStatus()->SingleView = true;
  viewer->Status()->GetStatus()->FirstIndex = 2;
  viewer->Redraw(true);
  TestSupport::PumpFor(3000);
  ASSERT_TRUE(window->grab().save(QDir(target).filePath(QStringLiteral("folder-window-single.png")), "PNG"));
}

}  // namespace
}  // namespace BrowserTest
