// A full-screen show on a real window system: the hidden bar of the application's menus and
// their shortcuts. Also the by-hand screenshot of a dissolve halfway through.
#include "SlideshowTestSupport.h"

#include "app/Menu.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuModel.h"

#include <QDir>
#include <QMenuBar>
#include <QTest>

namespace SlideshowTest {
namespace {

class SlideshowX11 : public SlideshowFixture {
 protected:
  SlideshowX11() {
    MenuModel::Shared().Clear();
    Menu::Menu();
    MenuDispatch::ApplicationTable() = MenuHandlerTable();
  }
  ~SlideshowX11() override {
    MenuDispatch::ApplicationTable() = MenuHandlerTable();
    MenuModel::Shared().Clear();
  }

  // A full-screen show of files, its window active.
  std::shared_ptr<MivoSlideshow> FullScreen(const std::vector<fs::path>& files) {
    auto settings = Settings(List(files));
    settings->IsFullScreen = true;
    settings->IsAutoPlay = false;
    auto show = MivoSlideshow::Create(settings);
    show->Show();
    WinMivoSlideShow* window = show->View();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    // The log window the fixture's log capture may open would cover the show.
    for (QWidget* other : QApplication::topLevelWidgets())
      if (other != window && other->isVisible()) other->hide();
    return show;
  }
};

TEST_F(SlideshowX11, AFullScreenShowAnswersTheMenusShortcutsWithItsBarHidden) {
  auto show = FullScreen(Pictures(2));
  WinMivoSlideShow* window = show->View();
  EXPECT_TRUE(window->isFullScreen());
  QMenuBar* bar = window->FullScreenMenuBar();
  ASSERT_TRUE(bar);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(bar->actions().size(), 8);

  // An item enabled by its handler alone: the application's own enabling pass is not installed.
  int newTabs = 0;
  MenuDispatch::ApplicationTable().Add(QStringLiteral("FileAddTab"), [&newTabs] { return bool(++newTabs); });
  QTest::keyClick(window->SlideView(), Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(newTabs, 1);
  // The shortcut was the menu's, not a key of the show.
  EXPECT_EQ(show->Settings()->ImageIndex, 0);
  QTest::keyClick(window->SlideView(), Qt::Key_Right);
  EXPECT_EQ(show->Settings()->ImageIndex, 1);
}

// Writes docs/screens/slideshow-dissolve.png into $ORVEL_SCREENSHOT_DIR. Run by hand, under Xvfb
// (xvfb-run -a -s "-screen 0 1280x1024x24") with QT_QPA_PLATFORM=xcb and
// ORVEL_SCREENSHOT_DIR=docs/screens:
//   build/tests/slideshow/orvel_tests_slideshow --gtest_also_run_disabled_tests --gtest_filter=*X11.*Screenshot*
TEST_F(SlideshowX11, DISABLED_ScreenshotOfADissolve) {
  const QString target = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  ASSERT_FALSE(target.isEmpty());
  auto show = FullScreen({Picture("dawn.jpg", QColor(0xe0, 0x90, 0x40), QSize(1600, 1000)),
                          Picture("sea.jpg", QColor(0x30, 0x70, 0xb0), QSize(1000, 1400))});
  WinMivoSlideShow* window = show->View();
  RbExWinMng::SetWindowAlpha(window, 1.0f);
  MivoSlideView* view = window->SlideView();
  FinishChange(view);
  ASSERT_TRUE(show->GoNext());
  // Halfway in time: the decelerating curve is at 0.75 then.
  clock_->Advance(int64_t(show->Settings()->EffectLength * 500 * 1000));
  view->GetTweener()->Action();
  QTest::qWait(300);
  ASSERT_TRUE(window->grab().save(QDir(target).filePath(QStringLiteral("slideshow-dissolve.png")), "PNG"));
}

}  // namespace
}  // namespace SlideshowTest
