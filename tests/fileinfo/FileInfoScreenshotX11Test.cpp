#include "InfoViewerTestSupport.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPainter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWindow>

using namespace InfoViewerTest;

namespace {

// Writes file-info.png into $ORVEL_SCREENSHOT_DIR: the window on a photo, its picture page with
// the Exif group open. Run by hand, under Xvfb (xvfb-run -a -s "-screen 0 1280x1024x24") with
// QT_QPA_PLATFORM=xcb and ORVEL_SCREENSHOT_DIR=docs/screens:
//   build/tests/fileinfo/orvel_tests_fileinfo --gtest_also_run_disabled_tests --gtest_filter=*ScreenshotX11*
using FileInfoScreenshotX11 = InfoViewerFixture;

TEST_F(FileInfoScreenshotX11, DISABLED_FileInfoWindow) {
  const QString target = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  ASSERT_FALSE(target.isEmpty());
  OrvelFile::SetIconSource(nullptr);
  const fs::path photo = home_.Path() / "harbour.jpg";
  QImage picture(640, 480, QImage::Format_RGB32);
  picture.fill(QColor(0x40, 0x90, 0xD0));
  QPainter g(&picture);
  g.fillRect(0, 300, 640, 180, QColor(0x30, 0x60, 0x90));
  g.setBrush(QColor(0xF0, 0xC0, 0x30));
  g.setPen(Qt::NoPen);
  g.drawEllipse(QPoint(480, 120), 60, 60);
  g.end();
  WriteTaggedJpeg(photo, picture);

  FileInfoViewerMng::FInfoViewer_SetTarget(::MakeFile<OrvelFile>(photo));
  FileInfoViewerMng::FInfoViewer_SetVisible(true);
  WinInfoViewer* window = Window();
  ASSERT_TRUE(window);
  window->EFComment()->setPlainText(QStringLiteral("港の夕方"));
  window->TabMain()->setCurrentIndex(1);
  QTreeWidget* list = window->LBProp();
  list->topLevelItem(list->topLevelItemCount() - 1)->setExpanded(true);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
  TestSupport::PumpFor(1000);
  ASSERT_TRUE(window->grab().save(QDir(target).filePath(QStringLiteral("file-info.png")), "PNG"));
}

}  // namespace
