#include "picedit/PicEditPrefCenter.h"
#include "picedit/WinFilterCustom.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <QLineEdit>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>
#include <QWindow>

namespace CustomFilterDialogShots {
namespace {

// Soft colours with a few hard edges and small letters in the middle, where the preview looks:
// a sharpening kernel shows on both.
QImage Subject() {
  QImage picture(480, 360, QImage::Format_RGB32);
  QPainter g(&picture);
  QRadialGradient glow(QPointF(240, 180), 260);
  glow.setColorAt(0, QColor(0xF2, 0xD0, 0x8A));
  glow.setColorAt(1, QColor(0x5A, 0x7F, 0xB8));
  g.fillRect(picture.rect(), glow);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(0x7A, 0x3E, 0x2C), 3));
  g.setBrush(Qt::NoBrush);
  for (int r = 20; r <= 80; r += 20) g.drawEllipse(QPointF(240, 180), r, r);
  QFont font;
  font.setPixelSize(22);
  font.setBold(true);
  g.setFont(font);
  g.setPen(QColor(0x20, 0x30, 0x50));
  g.drawText(QRect(180, 165, 120, 30), Qt::AlignCenter, QStringLiteral("Orvel"));
  return picture;
}

// Writes docs/screens/custom-filter-dialog.png into $ORVEL_SCREENSHOT_DIR: the custom filter
// dialog with a sharpening kernel over the picture's centre. Run by hand, under Xvfb
// (xvfb-run -a -s "-screen 0 1280x1024x24") with QT_QPA_PLATFORM=xcb and
// ORVEL_SCREENSHOT_DIR=docs/screens:
//   build/tests/picedit/orvel_tests_picedit --gtest_also_run_disabled_tests
//     --gtest_filter=PicEditDialogsX11.*CustomFilter*
TEST(PicEditDialogsX11, DISABLED_ScreenshotOfTheCustomFilterDialog) {
  ASSERT_FALSE(qEnvironmentVariable("ORVEL_SCREENSHOT_DIR").isEmpty());
  TestSupport::ScopedTempDir config{"XDG_CONFIG_HOME"};
  TestSupport::ScopedTempDir data{"XDG_DATA_HOME"};
  PicEditPrefCenter::DiscardPicEditPrefCenter();
  WinFilterCustom dialog;
  dialog.SetPreviewSource(Subject());
  const std::pair<int, const char*> sharpen[] = {{7, "-1"}, {11, "-1"}, {12, "5"}, {13, "-1"}, {17, "-1"}};
  for (const auto& [index, text] : sharpen) dialog.EFCell(index)->setText(QString::fromLatin1(text));
  bool saved = false;
  QTimer::singleShot(0, &dialog, [&] {
    if (TestSupport::PumpUntil([&] { return dialog.windowHandle() && dialog.windowHandle()->isExposed(); })) {
      TestSupport::PumpFor(500);
      saved = dialog.grab().save(
          QDir(qEnvironmentVariable("ORVEL_SCREENSHOT_DIR")).filePath(QStringLiteral("custom-filter-dialog.png")), "PNG");
    }
    dialog.reject();
  });
  dialog.ShowModal();
  EXPECT_TRUE(saved);
  PicEditPrefCenter::DiscardPicEditPrefCenter();
}

}  // namespace
}  // namespace CustomFilterDialogShots
