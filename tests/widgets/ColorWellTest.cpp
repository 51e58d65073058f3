/*
 * Tests a colour swatch that opens a picker when clicked, with a scripted dialog service in place
 * of the real one. The script holds the answers to give and records what was asked, while the
 * fixture's Change handler collects the colour seen at each notification. Together they show
 * whether a click reached the picker, what it offered and what came back.
 */
#include "core/DialogService.h"
#include "support/ScriptedDialogs.h"
#include "widgets/ColorWell.h"

#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

class ColorWellTest : public ::testing::Test {
 protected:
  // Member initialisers run before this body, so the dialogs already exist when they are
  // installed.
  ColorWellTest() {
    DialogService::Install(dialogs_);
    well_.resize(30, 20);
    well_.SelColor = QColor(10, 200, 30);
    well_.MsgAtSelectColor = QStringLiteral("Background colour");
    well_.Change = [this] { changes_.push_back(well_.SelColor); };
  }
  // The service is shared by the whole process, so it is reset here to keep the script out of
  // later tests.
  ~ColorWellTest() override { DialogService::Install(nullptr); }

  std::shared_ptr<TestSupport::ScriptedDialogs> dialogs_ = std::make_shared<TestSupport::ScriptedDialogs>();
  ColorWell well_;
  std::vector<QColor> changes_;
};

TEST_F(ColorWellTest, BorderBlackOrGreyAroundTheSwatch) {
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    well_.setEnabled(enabled);
    QPalette palette = well_.palette();
    // Sets the colour for every palette group, so the gap between border and swatch is white when
    // disabled too.
    palette.setColor(QPalette::Window, Qt::white);
    well_.setPalette(palette);
    const QImage shot = well_.grab().toImage();
    const QColor border = enabled ? QColor(0, 0, 0) : QColor(128, 128, 128);
    // For 30 x 20 the border is the outermost pixel, the gap the next one, and the swatch fills
    // columns 2 to 27 and rows 2 to 17.
    for (QPoint p : {QPoint(0, 0), QPoint(29, 0), QPoint(0, 19), QPoint(29, 19), QPoint(15, 0), QPoint(0, 10)})
      EXPECT_EQ(shot.pixelColor(p), border) << p.x() << "," << p.y();
    for (QPoint p : {QPoint(1, 1), QPoint(28, 18), QPoint(2, 1), QPoint(28, 10)})
      EXPECT_EQ(shot.pixelColor(p), QColor(Qt::white)) << p.x() << "," << p.y();
    for (QPoint p : {QPoint(2, 2), QPoint(27, 17), QPoint(15, 10)})
      EXPECT_EQ(shot.pixelColor(p), QColor(10, 200, 30)) << p.x() << "," << p.y();
  }
}

TEST_F(ColorWellTest, DisabledIgnoresClicks) {
  well_.setEnabled(false);
  QTest::mouseClick(&well_, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(dialogs_->colorAsks.empty());
  EXPECT_TRUE(changes_.empty());
  EXPECT_EQ(well_.SelColor, QColor(10, 200, 30));
}

TEST_F(ColorWellTest, OnlyAReleaseOverTheWellOpensThePicker) {
  // The first press ends outside and asks nothing, so this single answer is still there for the
  // second.
  dialogs_->colorAnswers = {QColor(1, 2, 3)};
  QTest::mousePress(&well_, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(well_.IsInRect);
  // The well is 30 wide: x = 31 is outside, while 30 still counts as inside below.
  QTest::mouseMove(&well_, QPoint(31, 10));
  EXPECT_FALSE(well_.IsInRect);
  QTest::mouseRelease(&well_, Qt::LeftButton, {}, QPoint(31, 10));
  EXPECT_TRUE(dialogs_->colorAsks.empty());

  // Out and back in (the right edge counts as inside).
  QTest::mousePress(&well_, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseMove(&well_, QPoint(10, -1));
  QTest::mouseMove(&well_, QPoint(30, 20));
  EXPECT_TRUE(well_.IsInRect);
  QTest::mouseRelease(&well_, Qt::LeftButton, {}, QPoint(30, 20));
  ASSERT_EQ(dialogs_->colorAsks.size(), 1u);
  EXPECT_EQ(dialogs_->colorAsks[0].initial, QColor(10, 200, 30));
  EXPECT_EQ(dialogs_->colorAsks[0].prompt, QStringLiteral("Background colour"));
  EXPECT_EQ(changes_, std::vector<QColor>{QColor(1, 2, 3)});
  // The flag is cleared once the click is done, so it does not carry over to the next press.
  EXPECT_FALSE(well_.IsInRect);
  EXPECT_EQ(well_.grab().toImage().pixelColor(15, 10), QColor(1, 2, 3));
}

TEST_F(ColorWellTest, ACancelledPickerStillRaisesChange) {
  // No answer is scripted, which stands for a cancel: the colour stays, yet Change runs, so a
  // handler can't take the call as proof of a new colour.
  QTest::mouseClick(&well_, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(dialogs_->colorAsks.size(), 1u);
  EXPECT_EQ(changes_, std::vector<QColor>{QColor(10, 200, 30)});
}

}  // namespace
