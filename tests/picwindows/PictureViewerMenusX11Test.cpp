// Under a real X server (Xvfb), where activation and shortcuts are real: the menu bar's shortcuts
// reach the picture viewer window in front, after the enabling pass.
#include "PictureEditFixture.h"

#include "app/AppMenuEnabling.h"
#include "app/Menu.h"
#include "viewer/ItemStatusTable.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuHandlerTable.h"
#include "widgets/MenuWindowIF.h"
#include "widgets/WindowOrder.h"

#include <QDir>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

namespace PicwindowsTest {

// A window behind the viewer that answers the same zoom item, counting.
class CountingMenuWindow : public QMainWindow, public MenuWindowIF {
 public:
  CountingMenuWindow() {
    handlers_.Add(QStringLiteral("ViewLarge"), [this] { return bool(++zoomed); });
    Menu::InstallIn(this);
  }
  const MenuHandlerTable& MenuHandlers() const override { return handlers_; }
  int zoomed = 0;

 private:
  MenuHandlerTable handlers_;
};

class PictureViewerMenusX11 : public PictureEditFixture {
 protected:
  PictureViewerMenusX11() {
    Clock::Install(nullptr);  // the tab bar's slides run on the clock
    WindowOrder::Install();
    Menu::Menu();
    MenuDispatch::Install();
  }

  // The viewer's window shown, active and in front; false when the server would not.
  bool Activate(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
      return false;
    WindowOrder::BringToFront(window);
    return true;
  }
};

TEST_F(PictureViewerMenusX11, ShortcutsReachTheFrontViewerAfterTheEnablingPass) {
  CountingMenuWindow behind;
  ASSERT_TRUE(Activate(&behind));
  viewer_->OpenTab(Png("second.png", PictureFixtures::Quadrants(40, 30)));
  ASSERT_TRUE(Activate(Win()));

  // Ctrl++ zooms this window's picture; the window behind answers nothing.
  Current()->Scale = 1;
  QTest::keyClick(Win(), Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_EQ(Current()->Scale, 1.5);
  EXPECT_EQ(behind.zoomed, 0);

  // Ctrl+- below 40 %: the pass disabled the item, so the zoom stays.
  Current()->Scale = 0.3;
  QTest::keyClick(Win(), Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_EQ(Current()->Scale, 0.3);
  Current()->Scale = 1;
  QTest::keyClick(Win(), Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_NEAR(Current()->Scale, 0.8, 1e-9);

  // Ctrl+W closes the current tab, not the window.
  ASSERT_EQ(viewer_->Status()->StatusTable()->StackCount(), 2);
  QTest::keyClick(Win(), Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(viewer_->Status()->StatusTable()->StackCount(), 1);
  EXPECT_FALSE(viewer_->IsClosed());
  behind.close();
}

// Ctrl+S pressed while an edit runs: the pass before the shortcut keeps Save on, and the edited
// picture is written once the edit has landed.
TEST_F(PictureViewerMenusX11, CtrlSWhileAnEditRunsSavesTheEditOnceItLands) {
  ASSERT_TRUE(Activate(Win()));
  const std::filesystem::path item = Current()->File->FolderItem();
  {
    WorkerGate gate;
    Win()->MPicTurnR_Action();
    ASSERT_TRUE(Img()->IsLocked());
    QTest::keyClick(Win(), Qt::Key_S, Qt::ControlModifier);
  }
  ASSERT_TRUE(Landed(Img()));
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !Img()->IsEditted(); }));
  EXPECT_EQ(Argb(QImage(QString::fromStdString(item.string()))), Picture());
  EXPECT_NE(Picture(), original_);
}

// The screenshot of a viewer window with its Picture menu open writes into
// $ORVEL_SCREENSHOT_DIR. Run by hand under Xvfb with QT_QPA_PLATFORM=xcb and
// --gtest_also_run_disabled_tests --gtest_filter=*MenusX11*Screenshot*.
TEST_F(PictureViewerMenusX11, DISABLED_ScreenshotOfThePictureMenu) {
  const QString out = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  ASSERT_FALSE(out.isEmpty());
  viewer_ = PictureViewerInterface::Create(Png("harbour.png", PictureFixtures::Quadrants(800, 600)));
  ASSERT_TRUE(Activate(Win()));
  QTest::qWait(800);
  // The log window that the test's logging opens would cover the viewer.
  for (QWidget* other : QApplication::topLevelWidgets())
    if (other != Win() && other->isVisible())
      other->hide();
  ASSERT_TRUE(Activate(Win()));
  // The application's own step hides what no build offers yet.
  AppMenuEnabling::Install();
  TestSupport::OnExit restore([] { MenuDispatch::SetApplicationEnablePass(nullptr); });
  QMenu* picture = MenuModel::Shared().Submenu(QStringLiteral("PicMenu"));
  ASSERT_NE(picture, nullptr);
  Win()->menuBar()->setActiveAction(picture->menuAction());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(picture));
  QTest::qWait(300);
  QRect area = Win()->frameGeometry().united(picture->geometry()).adjusted(-8, -8, 8, 8);
  const QPixmap shot = Win()->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  EXPECT_TRUE(shot.save(QDir(out).filePath(QStringLiteral("picture-viewer-picture-menu.png")), "PNG"));
  picture->close();
}

}  // namespace PicwindowsTest
