#include "widgets/MonoColorButton.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// A shown 80 x 20 button in a window, drawn in opaque red, the pointer parked outside it. Its
// grab starts from a transparent window colour, so a pixel's alpha is the opacity drawn there.
class MonoColorButtonTest : public ::testing::Test {
 protected:
  MonoColorButtonTest() {
    // The pointer starts off the window, so that showing it sends the button no enter.
    QCursor::setPos(10, 10);
    window_.setGeometry(100, 100, 200, 100);
    button_->setGeometry(50, 40, 80, 20);
    button_->SetMainColor(QColor(255, 0, 0));
    button_->Action = [this] { ++actions_; };
    QPalette clear = button_->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    button_->setPalette(clear);
    window_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
    Park();
    EXPECT_FALSE(button_->IsHovered());
  }

  // The pointer moves with no button held: Qt sends enter and leave.
  void Hover() { QTest::mouseMove(&window_, QPoint(90, 50)); }
  void Park() { QTest::mouseMove(&window_, QPoint(5, 5)); }
  QImage Shot() { return button_->grab().toImage().convertToFormat(QImage::Format_ARGB32); }
  QRgb Pixel(int x, int y) { return Shot().pixel(x, y); }
  int BackgroundAlpha() { return qAlpha(Pixel(40, 10)); }

  QWidget window_;
  MonoColorButton* button_ = new MonoColorButton(&window_);
  int actions_ = 0;
};

TEST_F(MonoColorButtonTest, BackgroundStrengthFollowsTheState) {
  const struct {
    const char* name;
    bool enabled, checked, hovered, pressed;
    int bgAlpha;
  } cases[] = {
      {"idle", true, false, false, false, 255},
      {"hovered", true, false, true, false, 225},
      {"checked and hovered", true, true, true, false, 190},
      {"pressed", true, false, true, true, 150},
      {"pressed while checked", true, true, true, true, 150},
      {"disabled, hovered and pressed", false, true, true, true, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    button_->SetEnabled(c.enabled);
    button_->SetChecked(c.checked);
    if (c.hovered) Hover();
    if (c.pressed) QTest::mousePress(button_, Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(button_->BgAlpha(), c.bgAlpha);
    EXPECT_NEAR(BackgroundAlpha(), 255 - c.bgAlpha, 1);
    if (c.pressed) QTest::mouseRelease(button_, Qt::LeftButton, {}, QPoint(200, 200));
    Park();
    EXPECT_FALSE(button_->IsHovered());
  }
  EXPECT_EQ(actions_, 0);
  // Filled over the whole control, corners rounded.
  button_->SetEnabled(true);
  button_->SetChecked(true);
  EXPECT_GT(qAlpha(Pixel(1, 10)), 0);
  EXPECT_EQ(qAlpha(Pixel(0, 0)), 0);
  EXPECT_EQ(QColor::fromRgba(Pixel(40, 10)).rgb(), QColor(255, 0, 0).rgb());
}

TEST_F(MonoColorButtonTest, APressFollowsThePointerOutAndBackIn) {
  button_->SetChecked(true);
  Hover();
  QTest::mousePress(button_, Qt::LeftButton, {}, QPoint(40, 10));
  EXPECT_EQ(button_->BgAlpha(), 150);
  QTest::mouseMove(button_, QPoint(40, 30));
  EXPECT_FALSE(button_->IsActived());
  EXPECT_EQ(button_->BgAlpha(), 190);
  QTest::mouseMove(button_, QPoint(79, 19));
  EXPECT_EQ(button_->BgAlpha(), 150);
  QTest::mouseRelease(button_, Qt::LeftButton, {}, QPoint(79, 19));
  EXPECT_EQ(actions_, 1);
  EXPECT_TRUE(button_->Checked());  // a click never toggles it
  // Released over the button: the hover shading is gone until the pointer leaves and comes back.
  EXPECT_FALSE(button_->IsHovered());
  EXPECT_EQ(button_->BgAlpha(), 190);
  button_->SetChecked(false);
  Park();
  Hover();
  EXPECT_EQ(button_->BgAlpha(), 225);
}

TEST_F(MonoColorButtonTest, ActionOnlyForAReleaseOverTheButtonEdgesIncluded) {
  const struct {
    QPoint at;
    int actions;
  } cases[] = {{{80, 10}, 1}, {{40, 20}, 1}, {{0, 0}, 1}, {{81, 10}, 0}, {{40, 21}, 0}, {{-1, 10}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
    actions_ = 0;
    QTest::mousePress(button_, Qt::LeftButton, {}, QPoint(40, 10));
    QTest::mouseRelease(button_, Qt::LeftButton, {}, c.at);
    EXPECT_EQ(actions_, c.actions);
    EXPECT_FALSE(button_->IsDragging());
  }
}

TEST_F(MonoColorButtonTest, DisabledIgnoresClicksAndEnteringButClearsOnLeaving) {
  Hover();
  button_->SetEnabled(false);
  EXPECT_TRUE(button_->IsHovered());
  Park();
  EXPECT_FALSE(button_->IsHovered());
  Hover();
  EXPECT_FALSE(button_->IsHovered());
  QTest::mouseClick(button_, Qt::LeftButton, {}, QPoint(40, 10));
  EXPECT_FALSE(button_->IsActived());
  EXPECT_EQ(actions_, 0);
  EXPECT_EQ(button_->IconAlpha(), 170);
}

// An 8 x 1 icon of two black, two mid-grey, two white and two transparent pixels, stretched to
// four 20 px bands (pairs, so that smooth scaling mixes nothing at a band's centre).
TEST_F(MonoColorButtonTest, IconIsASilhouetteInTheMainColor) {
  QImage icon(8, 1, QImage::Format_ARGB32);
  const QRgb colours[] = {qRgba(0, 0, 0, 255), qRgba(128, 128, 128, 255), qRgba(255, 255, 255, 255),
                          qRgba(0, 0, 0, 0)};
  for (int x = 0; x < 8; ++x) icon.setPixel(x, 0, colours[x / 2]);
  EXPECT_EQ(qAlpha(Pixel(10, 10)), 0);  // without an icon only the (idle, invisible) background
  button_->SetIcon(icon);

  const struct {
    bool enabled;
    int alphas[4];
  } cases[] = {{true, {255, 127, 0, 0}}, {false, {85, 42, 0, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.enabled ? "enabled" : "disabled");
    button_->SetEnabled(c.enabled);
    const QImage shot = Shot();
    for (int band = 0; band < 4; ++band) {
      const QRgb pixel = shot.pixel(10 + 20 * band, 10);
      EXPECT_NEAR(qAlpha(pixel), c.alphas[band], 1) << "band " << band;
      if (qAlpha(pixel) > 0) {
        EXPECT_EQ(QColor::fromRgba(pixel).rgb(), QColor(255, 0, 0).rgb()) << "band " << band;
      }
    }
  }
}

TEST(MonoColorButtonAlphaTest, ColorForAlphaKeepsTheColourAndSetsTransparency) {
  const QColor c = MonoColorButton::ColorForAlpha(QColor(10, 20, 30), 150);
  EXPECT_EQ(c, QColor(10, 20, 30, 105));
}

}  // namespace
