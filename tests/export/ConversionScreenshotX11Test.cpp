#include "export/ImgFormatExchanger.h"
#include "export/WinExchangeFormat.h"

#include "osbridge/PictureFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

namespace {

// Writes docs/screens/conversion-dialog.png into $ORVEL_SCREENSHOT_DIR: the conversion dialog
// for three photos of one folder. Run by hand, under Xvfb (xvfb-run -a -s "-screen 0 1280x1024x24")
// with QT_QPA_PLATFORM=xcb and ORVEL_SCREENSHOT_DIR=docs/screens:
//   build/tests/export/orvel_tests_export --gtest_also_run_disabled_tests --gtest_filter=*ConversionScreenshotX11*
TEST(ConversionScreenshotX11, DISABLED_ConversionDialog) {
  const QString target = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  ASSERT_FALSE(target.isEmpty());
  TestSupport::ScopedTempDir dir;
  const std::filesystem::path folder = dir.Path() / "Holiday";
  std::filesystem::create_directory(folder);
  ImgFormatExchanger exchanger;
  for (const char* name : {"harbour.jpg", "lighthouse.jpg", "sunset.png"}) {
    PictureFixtures::Write(folder / name, PictureFixtures::Quadrants(64, 48), name[0] == 's' ? "png" : "jpeg");
    exchanger.AddFile(folder / name);
  }
  bool saved = false;
  QTimer::singleShot(0, [&] {
    WinExchangeFormat* dialog = exchanger.SettingWindow();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(TestSupport::PumpUntil([&] { return dialog->windowHandle() && dialog->windowHandle()->isExposed(); }));
    TestSupport::PumpFor(500);
    saved = dialog->grab().save(QDir(target).filePath(QStringLiteral("conversion-dialog.png")), "PNG");
    dialog->PushButton4()->click();
  });
  exchanger.OpenSettingWindow(nullptr);
  EXPECT_TRUE(saved);
}

}  // namespace
