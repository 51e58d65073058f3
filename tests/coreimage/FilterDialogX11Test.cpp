// Under a real X server (Xvfb), where activation, stacking and modality are real: the preview
// window opens without taking activation, and the modal dialog shown after it stays active,
// above it, and keeps the user's clicks from it.
#include "DialogFixtures.h"
#include "Fixtures.h"

#include "coreimage/RbCICustom.h"
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"
#include "coreimage/dialogs/WinCIFilterPreview.h"
#include "picview/MivoImgViewEdit.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class FilterDialogX11 : public testing::Test {
 protected:
  // The hue dialog shown modally over its own preview window on a colourful picture.
  bool Open(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter) {
    dialog_ = RbCoreImageSettingDialog::NewDialogForFilter(filter);
    dialog_->PrepareRun(filter, FxFixtures::Picture(800, 600, true), nullptr, nullptr, true);
    box_ = dialog_->PreviewBox();
    if (!box_ || !QTest::qWaitForWindowExposed(box_)) return false;
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
    return QTest::qWaitForWindowActive(dialog_.get());
  }
  bool Open() { return Open(filter_); }

  // Writes the area into docs/screens.
  static bool Save(const QRect& area, const QString& file) {
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    return shot.save(QDir(QStringLiteral(ORVEL_FX_SCREENS_DIR)).filePath(file), "PNG");
  }

  std::shared_ptr<RbCIHueAdjust> filter_ = std::make_shared<RbCIHueAdjust>();
  std::unique_ptr<RbCoreImageSettingDialog> dialog_;
  QPointer<WinCIFilterPreview> box_;
};

TEST_F(FilterDialogX11, ThePreviewWindowStaysBelowTheActiveModalDialog) {
  // The window alone first: shown without being activated.
  QWidget before;
  before.show();
  before.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&before));
  auto dialog = RbCoreImageSettingDialog::NewDialogForFilter(filter_);
  dialog->PrepareRun(filter_, FxFixtures::Picture(800, 600, true), nullptr, nullptr, true);
  ASSERT_TRUE(dialog->PreviewBox());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog->PreviewBox()));
  QTest::qWait(100);
  EXPECT_EQ(QApplication::activeWindow(), &before);
  dialog.reset();
  before.close();

  ASSERT_TRUE(Open());
  EXPECT_EQ(QApplication::activeWindow(), dialog_.get());
  EXPECT_FALSE(box_->isActiveWindow());
  // Both are centred on the screen: at the dialog's centre the dialog is what the server shows.
  const QPoint centre = dialog_->mapToGlobal(dialog_->rect().center());
  ASSERT_TRUE(box_->frameGeometry().contains(centre));
  QWidget* top = QApplication::widgetAt(centre);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->window(), dialog_.get());

  // A drag in the preview would select; the modal dialog keeps it from the window. (Through the
  // window system's queue: events sent to a widget directly would pass any modality.)
  MivoImgViewEdit* view = box_->MainView();
  QWindow* window = box_->windowHandle();
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(20, 20));
  QTest::mouseMove(window, QPoint(120, 120));
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(120, 120));
  QCoreApplication::processEvents();
  EXPECT_LT(view->Selection().w, 1);
  EXPECT_EQ(QApplication::activeWindow(), dialog_.get());
  // The same drag once the dialog has gone does select: the drag itself works.
  dialog_->hide();
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(20, 20));
  QTest::mouseMove(window, QPoint(120, 120));
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(120, 120));
  QCoreApplication::processEvents();
  EXPECT_GE(view->Selection().w, 1);
}

// Writes the hue dialog at 90 over its preview window into docs/screens. Run by hand under Xvfb
// with QT_QPA_PLATFORM=xcb and --gtest_also_run_disabled_tests --gtest_filter=*FilterDialogX11*Screenshot*.
TEST_F(FilterDialogX11, DISABLED_ScreenshotOfTheHueDialog) {
  ASSERT_TRUE(Open());
  dialog_->Control<QSlider>(QStringLiteral("SlHue"))->setValue(90);
  QTest::qWait(500);
  EXPECT_TRUE(Save(box_->frameGeometry().united(dialog_->frameGeometry()).adjusted(-8, -8, 8, 8),
                   QStringLiteral("filter-hue-dialog.png")));
}

// The colour adjustment dialog (hue on top although made last) and the brightness and contrast
// dialog (its saturation row lies outside the window), each alone.
TEST_F(FilterDialogX11, DISABLED_ScreenshotOfTheColourDialogs) {
  ASSERT_TRUE(Open(std::make_shared<RbCustomCIHSVAdjust>()));
  QTest::qWait(500);
  EXPECT_TRUE(Save(dialog_->frameGeometry().adjusted(-8, -8, 8, 8), QStringLiteral("filter-hsv-dialog.png")));
  dialog_->close();
  ASSERT_TRUE(Open(std::make_shared<RbCIColorControls>()));
  QTest::qWait(500);
  EXPECT_TRUE(Save(dialog_->frameGeometry().adjusted(-8, -8, 8, 8), QStringLiteral("filter-colour-controls-dialog.png")));
}

// The triangle tile dialog alone: four rows, made centre first but shown angle, width, centre X,
// centre Y from the top.
TEST_F(FilterDialogX11, DISABLED_ScreenshotOfTheTriangleTileDialog) {
  ASSERT_TRUE(Open(std::make_shared<RbCITriangleTile>()));
  QTest::qWait(500);
  EXPECT_TRUE(Save(dialog_->frameGeometry().adjusted(-8, -8, 8, 8), QStringLiteral("filter-triangle-tile-dialog.png")));
}

}  // namespace
