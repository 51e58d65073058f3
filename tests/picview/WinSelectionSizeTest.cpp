/*
 * Drives the selection-size sheet against an image view and checks which rectangle the view ends
 * up with after typing, OK, Cancel, Return or Escape. Tests that use Open call Begin and show the
 * sheet without a modal loop, act on its fields and buttons, then call Finish. The remaining two
 * go through ShowModalWithin, once with nothing to select in and once with keys sent from a timer.
 * Expected numbers follow from the 800 x 600 picture.
 */
#include "picview/WinSelectionSize.h"
#include "PicviewTestSupport.h"

#include "messages/MC.h"
#include "picview/MivoImgView.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using Coordinates::sRect;

namespace {

using PicviewTest::Filled;

// The using declarations put Begin and Finish within the tests' reach, so a test can act between
// the two.
class TestSheet : public WinSelectionSize {
 public:
  using WinSelectionSize::Begin;
  using WinSelectionSize::Finish;
};

// An 800 x 600 picture with the selection (10, 20, 160, 120) in a shown window.
class WinSelectionSizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(400, 300);
    view = new MivoImgView(&window);
    view->resize(400, 300);
    view->SetImage(Filled(800, 600));
    view->SelectRect({10, 20, 160, 120});
    // Set after SelectRect, so the selection made here is not counted.
    view->Events.SelChanged = [this] { ++selChanged; };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  // Shows the sheet without running it modally, so the test can type into it.
  void Open(int64_t member) {
    ASSERT_TRUE(sheet.Begin(&window, view, member));
    sheet.show();
    sheet.activateWindow();
    // Keyboard focus belongs to the active window; without this wait the focus checks and the
    // typing could come too early.
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &sheet; }));
  }
  void Type(QLineEdit* field, const QString& text) {
    field->setFocus();
    // With the old text selected, the first key replaces it instead of adding to it.
    field->selectAll();
    QTest::keyClicks(field, text);
  }
  QStringList Ranges() const {
    return {sheet.LbPxLeft->text(), sheet.LbPxTop->text(), sheet.LbPxWidth->text(), sheet.LbPxHeight->text()};
  }

  QWidget window;
  MivoImgView* view = nullptr;
  TestSheet sheet;
  int selChanged = 0;
};

TEST_F(WinSelectionSizeTest, OpensOnTheMemberWithItsRange) {
  Open(3);
  EXPECT_EQ(sheet.windowTitle(), MC::SelectionArea());
  EXPECT_EQ(QApplication::focusWidget(), sheet.TFWidth);
  EXPECT_EQ(sheet.TFWidth->selectedText(), "160");
  // Only the focused field shows a range; the width may reach 800 - 10 = 790.
  EXPECT_EQ(Ranges(), (QStringList{"px", "px", "px (0 - 790)", "px"}));
  EXPECT_EQ(view->Selection(), (sRect{10, 20, 160, 120}));
  sheet.Finish();
}

TEST_F(WinSelectionSizeTest, EditsShowRangesAndPreviewEachKeystroke) {
  Open(3);
  Type(sheet.TFLeft, "30");
  EXPECT_EQ(Ranges(), (QStringList{"px (0 - 640)", "px", "px", "px"}));
  EXPECT_EQ(view->Selection(), (sRect{30, 20, 160, 120}));
  sheet.TFWidth->setFocus();
  sheet.TFWidth->selectAll();
  selChanged = 0;
  QTest::keyClicks(sheet.TFWidth, "810");
  // The texts 8, 81 and 810 are previewed once each; the last is cut to 800 - 30 = 770.
  EXPECT_EQ(selChanged, 3);
  EXPECT_EQ(view->Selection(), (sRect{30, 20, 770, 120}));
  sheet.TFLeft->setFocus();
  // The range follows the width typed, not the cut one in the view: 800 - 810 = -10.
  EXPECT_EQ(Ranges(), (QStringList{"px (0 - -10)", "px", "px", "px"}));
  // At most four characters; a minus sign passes through to the clipping.
  Type(sheet.TFTop, "12345");
  EXPECT_EQ(sheet.TFTop->text(), "1234");
  Type(sheet.TFTop, "-5");
  // Top -5 with height 120 ends at 115, so the part inside the picture runs from 0 to 115.
  EXPECT_EQ(view->Selection(), (sRect{30, 0, 770, 115}));
  QTest::mouseClick(sheet.PBOk, Qt::LeftButton);
  sheet.Finish();
  EXPECT_EQ(view->Selection(), (sRect{30, 0, 770, 115}));
}

TEST_F(WinSelectionSizeTest, OkClipsToThePicture) {
  view->SelectRect({700, 20, 160, 120});
  Open(1);
  // 700 + 160 = 860 passes the right edge at 800, which leaves a width of 100.
  EXPECT_EQ(view->Selection(), (sRect{700, 20, 100, 120}));  // previewed clipped
  QTest::mouseClick(sheet.PBOk, Qt::LeftButton);
  sheet.Finish();
  EXPECT_EQ(view->Selection(), (sRect{700, 20, 100, 120}));
}

TEST_F(WinSelectionSizeTest, OkWithAnEmptyHeightClearsTheSelection) {
  Open(4);
  sheet.TFHeight->clear();
  QTest::mouseClick(sheet.PBOk, Qt::LeftButton);
  sheet.Finish();
  EXPECT_EQ(view->Selection(), sRect{});
}

TEST_F(WinSelectionSizeTest, CancelRestoresTheSelectionExactly) {
  view->SelectRect({700, 20, 160, 120});
  Open(2);
  Type(sheet.TFTop, "50");
  Type(sheet.TFWidth, "3");
  EXPECT_EQ(view->Selection(), (sRect{700, 50, 3, 120}));
  const int before = selChanged;
  QTest::mouseClick(sheet.PBCancel, Qt::LeftButton);
  sheet.Finish();
  // The rectangle held before Begin returns with its full width of 160, past the edge, and in a
  // single change event.
  EXPECT_EQ(view->Selection(), (sRect{700, 20, 160, 120}));
  EXPECT_EQ(selChanged, before + 1);
}

TEST_F(WinSelectionSizeTest, OtherMembersFocusTheLeftField) {
  Open(9);
  EXPECT_EQ(QApplication::focusWidget(), sheet.TFLeft);
  EXPECT_EQ(Ranges(), (QStringList{"px (0 - 640)", "px", "px", "px"}));
  sheet.Finish();
}

TEST_F(WinSelectionSizeTest, NothingWithoutAPicture) {
  MivoImgView empty;
  WinSelectionSize dialog;
  dialog.ShowModalWithin(&window, &empty, 1);
  dialog.ShowModalWithin(&window, nullptr, 1);
  EXPECT_FALSE(dialog.isVisible());
  // The empty text shows that the fields were not even filled.
  EXPECT_EQ(dialog.TFLeft->text(), "");
}

// Runs the sheet modally; keys reach it from a timer inside the modal loop.
TEST_F(WinSelectionSizeTest, ReturnIsOkAndEscapeIsCancel) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    view->SelectRect({10, 20, 160, 120});
    WinSelectionSize dialog;
    // The zero timer fires once ShowModalWithin runs its event loop, and that call returns only
    // after the key has closed the dialog.
    QTimer::singleShot(0, &dialog, [&dialog, key] {
      dialog.TFWidth->selectAll();
      QTest::keyClicks(dialog.TFWidth, "200");
      QTest::keyClick(dialog.TFWidth, key);
    });
    dialog.ShowModalWithin(&window, view, 3);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(view->Selection(), key == Qt::Key_Return ? (sRect{10, 20, 200, 120}) : (sRect{10, 20, 160, 120}))
        << key;
  }
}

}  // namespace
