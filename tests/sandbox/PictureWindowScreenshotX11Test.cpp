// Screenshots of the three picture windows of the developer sandbox, each with a picture open.
// Run by hand, under Xvfb (xvfb-run -a -s "-screen 0 1280x1024x24") with QT_QPA_PLATFORM=xcb and
// ORVEL_SCREENSHOT_DIR=docs/screens:
//   build/tests/sandbox/orvel_tests_sandbox --gtest_also_run_disabled_tests --gtest_filter='SandboxX11.*Picture*'
#include "sandbox/WinDebugSandBox_OpenPicture.h"
#include "sandbox/WinDebugSandBox_Picture.h"
#include "sandbox/WinDebugSandbox_PicResizer.h"

#include "osbridge/PictureFixtures.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Shows the window, opens a 1000 x 800 picture through its button, lets setUp arrange it, and
// saves its grab as name in $ORVEL_SCREENSHOT_DIR.
template <class W>
void PictureWindowScreenshot(const QString& name, const char* button, const std::function<void(W*)>& setUp) {
  // Checked first, so that a run without the folder fails before a window is opened.
  const QString target = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  ASSERT_FALSE(target.isEmpty());
  TestSupport::ScopedTempDir dir;
  TestSupport::ScopedDialogs dialogs;
  const std::filesystem::path file = dir.Path() / "picture.png";
  PictureFixtures::Write(file, PictureFixtures::Quadrants(1000, 800), "png");
  QPointer<W> window = W::Instance();
  // Declared after the folder and the dialogs, so it runs before they are destroyed, and it also
  // runs when an ASSERT below leaves early. The QPointer copy turns null if the window has already
  // gone.
  TestSupport::OnExit close([window] { delete window.data(); });
  window->show();
  // The native window handle exists only once the window has been created on the display, and
  // exposure is reported through events, so both are awaited while events run.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
  dialogs->openAnswers.push_back(file);
  // The word template is required because the type of window depends on W; without it the < would
  // be read as a comparison.
  window->template Control<QPushButton>(button)->click();
  // Runs after the picture is open, since the scroll ranges and the resizer's results depend on
  // it.
  setUp(window);
  // Gives layout and repaints time to finish before the grab.
  TestSupport::PumpFor(500);
  // save() returns false when the file cannot be written, for example when the folder does not
  // exist, and the test then fails.
  EXPECT_TRUE(window->grab().save(QDir(target).filePath(name), "PNG"));
}

TEST(SandboxX11, DISABLED_PictureViewWindow) {
  PictureWindowScreenshot<WinDebugSandBox_Picture>("sandbox-picture.png", "PushButton1", [](WinDebugSandBox_Picture* window) {
    // The scale comes first because zooming also changes the offsets. At 0.6 the picture is 600
    // wide in a view of 494, so the bar reaches (600 - 494) / 2 = 53 and 40 lies within it.
    window->Control<QSlider>("Slider1")->setValue(60);
    window->Control<QScrollBar>("SBX")->setValue(40);
  });
}

TEST(SandboxX11, DISABLED_PictureResizerWindow) {
  PictureWindowScreenshot<WinDebugSandbox_PicResizer>("sandbox-picture-resizer.png", "PushButton1",
                                         [](WinDebugSandbox_PicResizer* window) {
                                           window->Control<QComboBox>("PopResizeMethod")->setCurrentIndex(1);
                                           // The unit is chosen before the numbers are typed:
                                           // switching it afterwards would convert them, turning
                                           // 40 pixels of 1000 into 4 %. As percent, 40 and 30
                                           // make a box of 400 x 240, into which the source fits
                                           // at 300 x 240.
                                           window->Control<QComboBox>("PopUnit")->setCurrentIndex(1);
                                           window->Control<QLineEdit>("TFWidth")->setText("40");
                                           window->Control<QLineEdit>("TFHeight")->setText("30");
                                           // Nothing set above shows in the result until this
                                           // update.
                                           window->Control<QPushButton>("PushButton2")->click();
                                         });
}

TEST(SandboxX11, DISABLED_OpenPictureWindow) {
  PictureWindowScreenshot<WinDebugSandBox_OpenPicture>("sandbox-open-picture.png", "PushButton1",
                                          [](WinDebugSandBox_OpenPicture*) {});
}

}  // namespace
