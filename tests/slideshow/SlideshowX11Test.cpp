// A show on a real window system: the hidden bar of the application's menus and their
// shortcuts while full screen, the first picture laid out for the window's final size. Also the
// by-hand screenshot of a dissolve halfway through.
#include "SlideshowTestSupport.h"

#include "app/Menu.h"
#include "core/DialogService.h"
#include "slideshow/MivoSlideshowMng.h"
#include "slideshow/WinMivoSlideSetting.h"
#include "slideshow/WinMivoSlideshowController.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuModel.h"
#include "widgets/WindowOrder.h"
#include "support/AlertPlace.h"
#include "support/WindowManager.h"

#include <QDir>
#include <QListWidget>
#include <QSlider>
#include <QLinearGradient>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScreen>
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
  std::shared_ptr<MivoSlideshow> FullScreen(const std::vector<fs::path>& files) { return Shown(files, true); }
  std::shared_ptr<MivoSlideshow> Shown(const std::vector<fs::path>& files, bool fullScreen) {
    auto settings = Settings(List(files));
    settings->IsFullScreen = fullScreen;
    settings->IsAutoPlay = false;
    settings->BackgroundColor = Qt::black;
    auto show = MivoSlideshow::Create(settings);
    show->Show();
    WinMivoSlideShow* window = show->View();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    // The log window the fixture's log capture may open would cover the show.
    for (QWidget* other : QApplication::topLevelWidgets())
      if (other != window && other != show->Controller() && other->isVisible()) other->hide();
    return show;
  }
  // A photo-like JPEG: a diagonal gradient with a light disc.
  fs::path Gradient(const std::string& name, const QColor& from, const QColor& to, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(255, 255, 255, 90));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(size.width() * 0.35, size.height() * 0.4), size.width() * 0.18, size.width() * 0.18);
    painter.end();
    const fs::path file = pictures_ / name;
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "JPG", 90));
    return file;
  }
};

TEST_F(SlideshowX11, AFullScreenShowAnswersTheMenusShortcutsWithItsBarHidden) {
  auto show = FullScreen(Pictures(2));
  WinMivoSlideShow* window = show->View();
  EXPECT_TRUE(window->isFullScreen());
  QMenuBar* bar = window->FullScreenMenuBar();
  ASSERT_TRUE(bar);
  EXPECT_FALSE(bar->isVisible());
  ASSERT_EQ(bar->actions().size(), 8);
  EXPECT_EQ(bar->actions().front()->menu(), MenuModel::Shared().Menus().front());  // the shared menus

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

// The window reaches its final size only after the show has made its first picture (a window
// manager gives a full-screen window the screen later; a window may be resized): the first
// picture is made again for that size, fitted and centred, not left at the size it was made for.
TEST_F(SlideshowX11, TheFirstPictureIsFittedAndCentredInTheWindowsFinalSize) {
  struct Case {
    const char* name;
    bool fullScreen;
    QRect finalGeometry;  // empty: the screen's
  };
  const Case cases[] = {{"full screen", true, QRect()}, {"window", false, QRect(40, 30, 900, 600)}};
  // Wider than both windows: fitted, it fills their width, centred between black bands.
  const fs::path photo = Picture("wide.jpg", QColor(0, 200, 0), QSize(1600, 800));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto show = Shown({photo, photo}, c.fullScreen);
    WinMivoSlideShow* window = show->View();
    RbExWinMng::SetWindowAlpha(window, 1.0f);
    MivoSlideView* view = window->SlideView();
    const QRect target = c.finalGeometry.isEmpty() ? window->screen()->geometry() : c.finalGeometry;
    window->setGeometry(target);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return view->size() == target.size(); }));
    FinishChange(view);
    const QImage frame = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(frame.size(), target.size());
    // The bounds of the picture's pixels (the background is black).
    QRect drawn;
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x)
        if (qGreen(frame.pixel(x, y)) > 100) drawn |= QRect(x, y, 1, 1);
    const QSize fitted = QSize(1600, 800).scaled(target.size(), Qt::KeepAspectRatio);
    EXPECT_NEAR(drawn.width(), fitted.width(), 2);
    EXPECT_NEAR(drawn.height(), fitted.height(), 2);
    EXPECT_NEAR(drawn.center().x(), target.width() / 2, 2);
    EXPECT_NEAR(drawn.center().y(), target.height() / 2, 2);
    RbExWinMng::SetAppQuitting(true);  // no fade: the next case starts from no show
    window->close();
    RbExWinMng::SetAppQuitting(false);
  }
}

// With a window manager (openbox, started for the suite) that frames, places and makes windows
// full screen as on a desktop.
class SlideshowAlertsX11 : public SlideshowX11 {
 protected:
  static void SetUpTestSuite() { manager_ = std::make_unique<TestSupport::WindowManager>(); }
  static void TearDownTestSuite() { manager_.reset(); }
  SlideshowAlertsX11() { WindowOrder::Install(); }

  static inline std::unique_ptr<TestSupport::WindowManager> manager_;
};

// The question about the pictures marked for the Trash, asked as the show's full-screen window
// closes, sits on that window, kept above it and centred on it, however soon the show ends:
// before the window manager has made the window full screen (the window still at the place it had
// before), and once it has.
TEST_F(SlideshowAlertsX11, TheTrashQuestionSitsCentredOnTheShowsWindow) {
  if (!TestSupport::WindowManager::Runs()) GTEST_SKIP() << "no window manager (openbox) to frame the question";
  const struct Case {
    const char* name;
    bool fullScreen;
    bool endedOnceShown;
  } cases[] = {{"full screen, ended at once", true, false},
               {"full screen, ended once on the screen", true, true},
               {"in a window, ended at once", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<fs::path> files = Pictures(2);
    auto settings = Settings(List(files));
    settings->IsFullScreen = c.fullScreen;
    settings->IsAutoPlay = false;
    settings->ItemStatus(settings->Files()->GetFileAtIndex(0))->IsDeleted = true;
    auto show = MivoSlideshow::Create(settings);
    show->Show();
    const QPointer<WinMivoSlideShow> window = show->View();
    if (c.endedOnceShown) {
      ASSERT_TRUE(TestSupport::PumpUntil([&] {
        return window->windowHandle()->isExposed() && window->geometry() == window->screen()->geometry();
      }));
    }
    DialogService::Install(nullptr);  // the real question
    // Its owner's place as the window manager leaves it: the screen, or where it puts the window.
    TestSupport::AlertPlace alert([&] {
      return !window ? QRect() : c.fullScreen ? window->screen()->geometry() : window->geometry();
    });
    QWindow* const owner = window->windowHandle();
    show->Close();
    FinishFade(window);  // the window closes: the question is asked from here
    ASSERT_TRUE(alert.seen()) << "no question";
    const TestSupport::AlertPlace::Seen& seen = *alert.seen();
    EXPECT_EQ(seen.owner, owner) << "the question is not the show's";
    EXPECT_TRUE(TestSupport::AlertPlace::Centred(seen.place, seen.target, seen.screen))
        << "the question spans " << TestSupport::AlertPlace::Text(seen.place) << ", the show "
        << TestSupport::AlertPlace::Text(seen.target);
    EXPECT_TRUE(seen.screen.contains(seen.frame)) << TestSupport::AlertPlace::Text(seen.frame);
    EXPECT_TRUE(fs::exists(files[0])) << "closed, the question keeps the files";
  }
}

// Writes docs/screens/slideshow-dissolve.png into $ORVEL_SCREENSHOT_DIR. Run by hand, under Xvfb
// (xvfb-run -a -s "-screen 0 1280x1024x24") with QT_QPA_PLATFORM=xcb and
// ORVEL_SCREENSHOT_DIR=docs/screens:
//   build/tests/slideshow/orvel_tests_slideshow --gtest_also_run_disabled_tests --gtest_filter=*X11.*Screenshot*
TEST_F(SlideshowX11, DISABLED_ScreenshotOfADissolve) {
  const QString target = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  ASSERT_FALSE(target.isEmpty());
  auto show = FullScreen({Gradient("dawn.jpg", QColor(0xf0, 0xb0, 0x50), QColor(0x90, 0x30, 0x60), QSize(1600, 1000)),
                          Gradient("sea.jpg", QColor(0x20, 0x50, 0x90), QColor(0x70, 0xc0, 0xc0), QSize(1000, 1400))});
  WinMivoSlideShow* window = show->View();
  RbExWinMng::SetWindowAlpha(window, 1.0f);
  MivoSlideView* view = window->SlideView();
  // Xvfb runs no window manager to give a full-screen window the whole screen.
  const QRect screen = window->screen()->geometry();
  window->setGeometry(screen);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return view->size() == screen.size(); }));
  // Both pictures at the screen's size: there and back.
  FinishChange(view);
  ASSERT_TRUE(show->GoNext());
  FinishChange(view);
  ASSERT_TRUE(show->GoPrev());
  // Halfway in time: the decelerating curve is at 0.75 then.
  clock_->Advance(int64_t(show->Settings()->EffectLength * 500 * 1000));
  view->GetTweener()->Action();
  QTest::qWait(300);
  ASSERT_TRUE(window->grab().save(QDir(target).filePath(QStringLiteral("slideshow-dissolve.png")), "PNG"));
}

// Writes docs/screens/slideshow-controller.png: the bar slid in over a full-screen show. Run as
// the dissolve's screenshot above.
TEST_F(SlideshowX11, DISABLED_ScreenshotOfTheControllerBar) {
  const QString target = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  ASSERT_FALSE(target.isEmpty());
  auto show = FullScreen({Gradient("dawn.jpg", QColor(0xf0, 0xb0, 0x50), QColor(0x90, 0x30, 0x60), QSize(1600, 1000)),
                          Gradient("sea.jpg", QColor(0x20, 0x50, 0x90), QColor(0x70, 0xc0, 0xc0), QSize(1000, 1400))});
  WinMivoSlideShow* window = show->View();
  WinMivoSlideshowController* bar = show->Controller();
  RbExWinMng::SetWindowAlpha(window, 1.0f);
  RbExWinMng::SetWindowAlpha(bar, 1.0f);
  const QRect screen = window->screen()->geometry();
  window->setGeometry(screen);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return window->SlideView()->size() == screen.size(); }));
  // The first picture again, made at the screen's size.
  FinishChange(window->SlideView());
  ASSERT_TRUE(show->GoNext());
  FinishChange(window->SlideView());
  ASSERT_TRUE(show->GoPrev());
  FinishChange(window->SlideView());
  input_->MoveTo(10, 10);
  bar->CheckVisibility();
  clock_->Advance(600 * 1000);
  bar->TwCont()->Action();
  QTest::qWait(300);
  // Without a window manager to stack them, the two windows are put together by hand.
  QImage shot = window->grab().toImage();
  QPainter painter(&shot);
  painter.drawPixmap(bar->geometry().topLeft() - screen.topLeft(), bar->grab());
  painter.end();
  ASSERT_TRUE(shot.save(QDir(target).filePath(QStringLiteral("slideshow-controller.png")), "PNG"));
}

// Writes docs/screens/slideshow-settings.png: the settings dialog halfway through a preview of
// the shipped samples. Run as the dissolve's screenshot above.
TEST_F(SlideshowX11, DISABLED_ScreenshotOfTheSettingsDialog) {
  const QString target = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  ASSERT_FALSE(target.isEmpty());
  qputenv("ORVEL_DATA_DIR", ORVEL_SHIPPED_DATA);
  auto settings = std::make_shared<MivoSlideshowSettings>();
  settings->SetTransition(MivoSlideshowMng::TransitionForName(QStringLiteral("CIDissolveTransition")));
  bool saved = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = dynamic_cast<WinMivoSlideSetting*>(QApplication::activeModalWidget());
    if (!dialog) return;
    MivoSlideView* preview = dialog->CanPreview();
    FinishChange(preview);
    dialog->LBTransition()->setCurrentRow(3);
    clock_->Advance(int64_t(dialog->SlTransitionLen()->value()) * 500);
    preview->GetTweener()->Action();
    QTest::qWait(300);
    saved = dialog->grab().save(QDir(target).filePath(QStringLiteral("slideshow-settings.png")), "PNG");
    dialog->reject();
  });
  WinMivoSlideSetting dialog;
  dialog.ShowSettingModal(settings);
  qunsetenv("ORVEL_DATA_DIR");
  EXPECT_TRUE(saved);
}

}  // namespace
}  // namespace SlideshowTest
