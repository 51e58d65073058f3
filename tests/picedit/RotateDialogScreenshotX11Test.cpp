#include "picedit/PicEditPrefCenter.h"
#include "picedit/WinPicEdit_Resizer.h"
#include "picedit/WinPicEdit_Turn.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {

// A landscape of sky, hills and a sun, so that the edits show.
QImage Photo() {
  QImage photo(640, 480, QImage::Format_RGB32);
  QPainter g(&photo);
  QLinearGradient sky(0, 0, 0, 300);
  sky.setColorAt(0, QColor(0x3A, 0x7B, 0xD5));
  sky.setColorAt(1, QColor(0xBF, 0xDF, 0xF7));
  g.fillRect(photo.rect(), sky);
  g.setPen(Qt::NoPen);
  g.setBrush(QColor(0xF5, 0xC8, 0x42));
  g.drawEllipse(QPoint(480, 110), 55, 55);
  g.setBrush(QColor(0x4E, 0x8F, 0x3A));
  g.drawEllipse(QRect(-200, 260, 700, 420));
  g.setBrush(QColor(0x2F, 0x6B, 0x2A));
  g.drawEllipse(QRect(250, 300, 600, 380));
  return photo;
}

// Saves the dialog once it is on screen and settled, as file in $ORVEL_SCREENSHOT_DIR.
bool SaveShot(QDialog& dialog, const QString& file) {
  if (!TestSupport::PumpUntil([&] { return dialog.windowHandle() && dialog.windowHandle()->isExposed(); }))
    return false;
  TestSupport::PumpFor(500);
  return dialog.grab().save(QDir(qEnvironmentVariable("ORVEL_SCREENSHOT_DIR")).filePath(file), "PNG");
}

// Writes docs/screens/rotate-dialog.png into $ORVEL_SCREENSHOT_DIR: the dialog previewing a photo
// at 30 degrees with the canvas grown. Run by hand, under Xvfb
// (xvfb-run -a -s "-screen 0 1280x1024x24") with QT_QPA_PLATFORM=xcb and
// ORVEL_SCREENSHOT_DIR=docs/screens:
//   build/tests/picedit/orvel_tests_picedit --gtest_also_run_disabled_tests --gtest_filter=*ScreenshotX11*
TEST(RotateDialogScreenshotX11, DISABLED_RotateDialog) {
  ASSERT_FALSE(qEnvironmentVariable("ORVEL_SCREENSHOT_DIR").isEmpty());
  TestSupport::ScopedTempDir config{"XDG_CONFIG_HOME"};
  PicEditPrefCenter::DiscardPicEditPrefCenter();
  WinPicEdit_Turn dialog;
  dialog.ParmPreviewPic = Photo();
  dialog.show();
  dialog.EFAngle()->setText(QStringLiteral("30"));
  dialog.CBReSize()->click();
  ASSERT_TRUE(SaveShot(dialog, QStringLiteral("rotate-dialog.png")));
  dialog.reject();
  PicEditPrefCenter::DiscardPicEditPrefCenter();
}

// Writes docs/screens/resize-dialog.png the same way: the resize dialog on the photo with the
// drawing options open.
TEST(RotateDialogScreenshotX11, DISABLED_ResizeDialog) {
  ASSERT_FALSE(qEnvironmentVariable("ORVEL_SCREENSHOT_DIR").isEmpty());
  TestSupport::ScopedTempDir config{"XDG_CONFIG_HOME"};
  PicEditPrefCenter::DiscardPicEditPrefCenter();
  WinPicEdit_Resizer dialog;
  bool saved = false;
  QTimer::singleShot(0, &dialog, [&] {
    dialog.DTOption()->click();
    saved = SaveShot(dialog, QStringLiteral("resize-dialog.png"));
    dialog.reject();
  });
  dialog.ShowWithPreviwPicture(Photo(), nullptr);
  EXPECT_TRUE(saved);
  PicEditPrefCenter::DiscardPicEditPrefCenter();
}

}  // namespace
