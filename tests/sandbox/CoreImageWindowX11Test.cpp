// By-hand screenshot of the transition test window halfway through a crystallized dissolve.
// Run under Xvfb with QT_QPA_PLATFORM=xcb and ORVEL_SCREENSHOT_DIR=docs/screens:
//   build/tests/sandbox/orvel_tests_sandbox --gtest_also_run_disabled_tests --gtest_filter='SandboxX11.*CoreImage*'
#include "sandbox/WinDebugSandBox_CoreImage.h"

#include "core/Clock.h"
#include "slideshow/MivoSlideView.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "widgets/MivoTweenContainer.h"

#include <QCheckBox>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Paints two gradient pictures, loads them into the window's two slots and saves a picture of the
// window in the middle of a change. The scripted dialog hands out the files, and a fake clock with
// hand-made ticks stops the animation at a chosen point. The first change is run to its end so
// that the second, back to the first file, starts from a finished slide.
std::filesystem::path Gradient(const std::filesystem::path& folder, const char* name, const QColor& from,
                               const QColor& to, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, size.width(), size.height());
  gradient.setColorAt(0, from);
  gradient.setColorAt(1, to);
  painter.fillRect(image.rect(), gradient);
  painter.end();
  const std::filesystem::path file = folder / name;
  EXPECT_TRUE(image.save(QFile::decodeName(file.c_str()), "PNG"));
  return file;
}

TEST(SandboxX11, DISABLED_ScreenshotOfTheCoreImageWindow) {
  const QString target = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  ASSERT_FALSE(target.isEmpty());
  TestSupport::ScopedTempDir dir;
  TestSupport::ScopedTempDir cache("XDG_CACHE_HOME");
  auto clock = std::make_shared<Clock::FakeClock>(1000 * 1000);
  Clock::ScopedClock clockScope(clock);
  TestSupport::ScopedDialogs dialogs;
  // Answers are taken in order: the first file goes to "PushButton1", the second to "PushButton2".
  dialogs->openAnswers = {Gradient(dir.Path(), "dawn.png", QColor(0xf0, 0xb0, 0x50), QColor(0x90, 0x30, 0x60), QSize(800, 500)),
                          Gradient(dir.Path(), "sea.png", QColor(0x20, 0x50, 0x90), QColor(0x70, 0xc0, 0xc0), QSize(500, 700))};
  QPointer<WinDebugSandBox_CoreImage> window = WinDebugSandBox_CoreImage::Instance();
  // Runs on an early return from a failed ASSERT too, and before the dialogs and the clock scope
  // end, as they were declared earlier.
  TestSupport::OnExit close([window] { delete window.data(); });
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  window->Control<QPushButton>("PushButton1")->click();
  window->Control<QPushButton>("PushButton2")->click();
  window->Control<QCheckBox>("CBSubFilter")->setChecked(true);
  window->Control<QPushButton>("PushButton3")->click();  // to the second file
  clock->Advance(int64_t{10} * 1000 * 1000);
  window->SView()->GetTweener()->Action();
  window->Control<QPushButton>("PushButton3")->click();  // halfway back to the first
  // 879 ms is only 0.293 of the 3 seconds, since a decelerating curve covers its first half faster
  // than its second.
  clock->Advance(int64_t{879} * 1000);                    // the decelerating curve is at 0.5 then
  window->SView()->GetTweener()->Action();
  // Real time for painting; the fake clock stands still meanwhile, so the dissolve stays halfway.
  QTest::qWait(300);
  ASSERT_TRUE(window->grab().save(QDir(target).filePath(QStringLiteral("sandbox-coreimage.png")), "PNG"));
}

}  // namespace
