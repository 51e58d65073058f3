#include "WidgetsTestSupport.h"
#include "widgets/AdjustableSlider.h"
#include "widgets/MouseWatcher.h"
#include "widgets/SmoothSlider.h"

#include <QTest>

namespace {

using namespace WidgetsTest;

// A 200 px horizontal slider 0..100 at 50; presses land near its right end, so that the slider
// itself moves the value when it gets the press.
class SmoothSliderTest : public TimedTest {
 protected:
  SmoothSliderTest() {
    slider_->setRange(0, 100);
    slider_->setValue(50);
    slider_->resize(200, 20);
    slider_->ValueChangeFixed = [this] { ++fixed_; };
  }

  // The pointer's button as both Qt and the watcher see it.
  void Press() {
    input_->Press();
    QTest::mousePress(slider_.get(), Qt::LeftButton, {}, QPoint(190, 10));
  }
  void Release() {
    input_->Release();
    QTest::mouseRelease(slider_.get(), Qt::LeftButton, {}, QPoint(190, 10));
  }
  // One polling period passes and the watcher of the last press looks at the button.
  void Tick(MouseWatcher& watcher) {
    clock_->Advance(50 * kMs);
    watcher.Action();
  }

  std::unique_ptr<SmoothSlider> slider_ = std::make_unique<SmoothSlider>(Qt::Horizontal);
  int fixed_ = 0;
};

TEST_F(SmoothSliderTest, ReportsOnceAfterTheReleaseThatEndsThePress) {
  Press();
  ASSERT_TRUE(slider_->MUpWat);
  EXPECT_EQ(slider_->MUpWat->Period(), 50);
  EXPECT_GT(slider_->value(), 50);  // the slider handled the press as usual
  Tick(*slider_->MUpWat);
  EXPECT_EQ(fixed_, 0);
  Release();
  Tick(*slider_->MUpWat);
  EXPECT_EQ(fixed_, 1);
  Tick(*slider_->MUpWat);
  EXPECT_EQ(fixed_, 1);
  // The watcher stays until the next press.
  EXPECT_EQ(slider_->MUpWat->Mode(), TimerMode::Off);
}

TEST_F(SmoothSliderTest, ASecondPressCancelsTheFirstWatcher) {
  Press();
  std::weak_ptr<MouseWatcher> first = slider_->MUpWat;
  // The first release goes unseen by the watcher: the next press comes before its tick.
  Release();
  Press();
  ASSERT_TRUE(slider_->MUpWat);
  EXPECT_NE(slider_->MUpWat, first.lock());
  EXPECT_TRUE(first.expired());
  Tick(*slider_->MUpWat);
  EXPECT_EQ(fixed_, 0);
  Release();
  Tick(*slider_->MUpWat);
  EXPECT_EQ(fixed_, 1);
}

TEST_F(SmoothSliderTest, APressTheOwnerTakesStartsNoWatcher) {
  std::vector<QPoint> downs;
  slider_->MouseDown = [&](int64_t x, int64_t y) {
    downs.emplace_back(int(x), int(y));
    return true;
  };
  Press();
  EXPECT_EQ(downs, std::vector<QPoint>{QPoint(190, 10)});
  EXPECT_FALSE(slider_->MUpWat);
  EXPECT_EQ(slider_->value(), 50);
  Release();

  // Answering false lets the slider go on as usual.
  slider_->MouseDown = [](int64_t, int64_t) { return false; };
  Press();
  EXPECT_TRUE(slider_->MUpWat);
  Release();
  Tick(*slider_->MUpWat);
  EXPECT_EQ(fixed_, 1);
}

TEST_F(SmoothSliderTest, ASliderGoneBeforeTheReleaseIsNotCalled) {
  Press();
  std::weak_ptr<MouseWatcher> watch = slider_->MUpWat;
  // Qt sees the release at once; the watcher only at its next tick, after the slider has gone.
  QTest::mouseRelease(slider_.get(), Qt::LeftButton, {}, QPoint(190, 10));
  slider_.reset();
  input_->Release();
  if (auto watcher = watch.lock()) Tick(*watcher);
  EXPECT_EQ(fixed_, 0);
  EXPECT_TRUE(watch.expired());
}

TEST(AdjustableSliderTest, OwnerMapsBothWaysAndUnhandledMapsToZero) {
  AdjustableSlider slider(Qt::Horizontal);
  slider.setRange(-100, 100);
  slider.setValue(40);
  EXPECT_EQ(slider.AdjustedValue(), 0.0);
  slider.SetAdjustedValue(3.5);
  EXPECT_EQ(slider.value(), 0);

  slider.ValueToAdjustedValue = [](int64_t v) { return double(v) / 10; };
  slider.AdjustedValueToValue = [](double a) { return int64_t(a * 10); };
  slider.SetAdjustedValue(-2.5);
  EXPECT_EQ(slider.value(), -25);
  EXPECT_EQ(slider.AdjustedValue(), -2.5);
  slider.SetAdjustedValue(1e12);  // far beyond the range: the slider's maximum
  EXPECT_EQ(slider.value(), 100);
}

}  // namespace
