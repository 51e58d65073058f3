#include "picedit/PicEditPrefCenter.h"
#include "picedit/PictureResizer.h"
#include "picedit/WinPicEdit_HSV.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QSlider>
#include <QTimer>
#include <QWindow>

namespace {

// A beach at sunset: sky, sea, sand and a sun, reduced as the colour change edit reduces it.
QImage Beach() {
  QImage photo(800, 600, QImage::Format_RGB32);
  QPainter g(&photo);
  QLinearGradient sky(0, 0, 0, 330);
  sky.setColorAt(0, QColor(0x2B, 0x4C, 0x9B));
  sky.setColorAt(1, QColor(0xF2, 0xA0, 0x6B));
  g.fillRect(0, 0, 800, 330, sky);
  QRadialGradient sun(QPointF(560, 300), 90);
  sun.setColorAt(0, QColor(0xFF, 0xE8, 0x8A));
  sun.setColorAt(1, QColor(0xFF, 0xB0, 0x50, 0));
  g.fillRect(QRect(440, 180, 240, 150), sun);
  QLinearGradient sea(0, 330, 0, 470);
  sea.setColorAt(0, QColor(0x1F, 0x6F, 0x8B));
  sea.setColorAt(1, QColor(0x13, 0x3E, 0x5C));
  g.fillRect(0, 330, 800, 140, sea);
  g.setPen(Qt::NoPen);
  g.setBrush(QColor(0xE4, 0xC9, 0x8F));
  g.drawEllipse(QRect(-300, 430, 1400, 500));
  return PictureResizer::CreateMaxPixelResizer(200, 190, true).Resize(photo);
}

// Writes docs/screens/colour-change-dialog.png into $ORVEL_SCREENSHOT_DIR: the dialog in HSV mode
// previewing a beach with a warmer hue and more saturation. Run by hand, under Xvfb
// (xvfb-run -a -s "-screen 0 1280x1024x24") with QT_QPA_PLATFORM=xcb and
// ORVEL_SCREENSHOT_DIR=docs/screens:
//   build/tests/picedit/orvel_tests_picedit --gtest_also_run_disabled_tests --gtest_filter='PicEditDialogsX11.*Colour*'
TEST(PicEditDialogsX11, DISABLED_ScreenshotOfTheColourDialog) {
  ASSERT_FALSE(qEnvironmentVariable("ORVEL_SCREENSHOT_DIR").isEmpty());
  TestSupport::ScopedTempDir config{"XDG_CONFIG_HOME"};
  PicEditPrefCenter::DiscardPicEditPrefCenter();
  WinPicEdit_HSV dialog;
  bool saved = false;
  QTimer::singleShot(0, &dialog, [&] {
    dialog.SlH()->setValue(-6);
    dialog.SlS()->setValue(140);
    const bool exposed =
        TestSupport::PumpUntil([&] { return dialog.windowHandle() && dialog.windowHandle()->isExposed(); });
    TestSupport::PumpFor(500);
    saved = exposed && dialog.grab().save(
                           QDir(qEnvironmentVariable("ORVEL_SCREENSHOT_DIR")).filePath("colour-change-dialog.png"), "PNG");
    dialog.PushButton2()->click();
  });
  dialog.ShowWithPreviwPicture(Beach(), nullptr);
  dialog.CloseSetting();
  EXPECT_TRUE(saved);
  PicEditPrefCenter::DiscardPicEditPrefCenter();
}

}  // namespace
