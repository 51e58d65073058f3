// The tween field window: presses on the canvas gather every point at the press and scatter
// them again; the container repaints the canvas after each tick. Fake clock, seeded random
// numbers, ticks driven by hand; what the canvas shows is read from the window's backing store.
#include "sandbox/WinDebugSandBox_Tween2.h"

#include "core/Clock.h"
#include "core/MivoCallback.h"
#include "sandbox/SandboxCanvas.h"
#include "widgets/MivoTweenContainer.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QtMath>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class TweenFieldWindowTest : public ::testing::Test {
 protected:
  TweenFieldWindowTest() {
    window_->SetRandom(QRandomGenerator(20261215));
    window_->show();
    QApplication::processEvents();
  }
  ~TweenFieldWindowTest() override { delete window_.data(); }

  SandboxCanvas* Stage() const { return window_->Control<SandboxCanvas>("CanStage"); }
  void Press(QPoint at) { QTest::mouseClick(Stage(), Qt::LeftButton, {}, at); }
  void TickAfter(int ms) {
    clock_->Advance(int64_t{ms} * 1000);
    window_->TwC().Action();
  }
  QPointF At(size_t i) const {
    const Point& p = *window_->PArr()[i]->GetPoint();
    return {p.X, p.Y};
  }
  // The stage as the last paint left it on screen (not painted anew), after pending repaints.
  QImage Shown() const {
    QApplication::processEvents();
    const QRect area(Stage()->mapTo(window_.data(), QPoint()), Stage()->size());
    return window_->screen()
        ->grabWindow(window_->winId(), area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
  // Where the stage shows anything but its erased background.
  std::vector<QPoint> Drawn(const QImage& shown) const {
    const QRgb background = Stage()->palette().color(QPalette::Window).rgb();
    std::vector<QPoint> drawn;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if (shown.pixel(x, y) != background) drawn.emplace_back(x, y);
    return drawn;
  }
  // The 11 x 11 square that a circle around the point covers.
  static QRect Around(QPointF p) { return QRect(qFloor(p.x()) - 5, qFloor(p.y()) - 5, 11, 11); }

  std::shared_ptr<Clock::FakeClock> clock_ = std::make_shared<Clock::FakeClock>(1'000'000);
  Clock::ScopedClock scopedClock_{clock_};
  QPointer<WinDebugSandBox_Tween2> window_ = WinDebugSandBox_Tween2::Instance();
};

TEST_F(TweenFieldWindowTest, TheFirstPressGathersThePointsAndTheLastTickShowsThem) {
  ASSERT_EQ(window_->PArr().size(), 0u);
  EXPECT_TRUE(Drawn(Shown()).empty());
  Press({300, 200});
  EXPECT_FALSE(window_->IsOut());
  ASSERT_EQ(window_->PArr().size(), 20u);
  EXPECT_EQ(window_->TwC().Count(), 40);
  // New points lie anywhere in the window's content, not only on the canvas.
  for (size_t i = 0; i < 20; ++i) EXPECT_TRUE(QRectF(0, 0, 636, 464).contains(At(i))) << i;
  TickAfter(950);
  EXPECT_EQ(window_->TwC().Mode(), TimerMode::Multiple);
  EXPECT_NE(Drawn(Shown()).size(), 0u);

  TickAfter(50);
  EXPECT_EQ(window_->TwC().Mode(), TimerMode::Off);
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(At(i), QPointF(300, 200)) << i;
  const std::vector<QPoint> drawn = Drawn(Shown());
  ASSERT_FALSE(drawn.empty());
  for (const QPoint& p : drawn) ASSERT_TRUE(QRect(295, 195, 11, 11).contains(p)) << p.x() << "," << p.y();
}

TEST_F(TweenFieldWindowTest, TheSecondPressScattersOverTheCanvasAsItIsNow) {
  Press({300, 200});
  TickAfter(1000);
  window_->resize(window_->width() + 300, window_->height() + 200);
  QApplication::processEvents();
  const QSize stage = Stage()->size();
  ASSERT_EQ(stage, QSize(896, 596));
  Press({10, 10});
  EXPECT_TRUE(window_->IsOut());
  TickAfter(1000);
  bool beyondOldCanvas = false;
  for (size_t i = 0; i < 20; ++i) {
    EXPECT_TRUE(QRectF(QPointF(), stage).contains(At(i))) << i;
    beyondOldCanvas = beyondOldCanvas || At(i).x() >= 596 || At(i).y() >= 396;
  }
  EXPECT_TRUE(beyondOldCanvas);
}

TEST_F(TweenFieldWindowTest, FewerPointsKeepTheFirstOnesAndDropTheRest) {
  window_->Control<QSlider>("SlCount")->setValue(300);
  Press({300, 200});
  TickAfter(1000);
  ASSERT_EQ(window_->PArr().size(), 300u);
  const std::vector<std::shared_ptr<TweenPointHost>> first(window_->PArr().begin(), window_->PArr().begin() + 3);
  const std::weak_ptr<TweenPointHost> dropped = window_->PArr()[3];

  window_->Control<QSlider>("SlCount")->setValue(3);
  Press({100, 100});  // a scatter: the press is not a target
  ASSERT_EQ(window_->PArr().size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(window_->PArr()[i], first[i]) << i;
  EXPECT_TRUE(dropped.expired());
  EXPECT_EQ(window_->TwC().Count(), 600);  // the dropped points' tweens stay, inert
  TickAfter(1000);
  EXPECT_EQ(window_->TwC().Mode(), TimerMode::Off);

  const std::vector<QPoint> drawn = Drawn(Shown());
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(At(i), QPointF(300, 200)) << i;
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](QPoint p) { return Around(At(i)).contains(p); })) << i;
  }
  for (const QPoint& p : drawn)
    ASSERT_TRUE(Around(At(0)).contains(p) || Around(At(1)).contains(p) || Around(At(2)).contains(p))
        << p.x() << "," << p.y();
}

TEST_F(TweenFieldWindowTest, AShortDurationShowsTheTargetsAtTheFirstTick) {
  window_->Control<QSlider>("SlDuration")->setValue(20);
  window_->Control<QComboBox>("PMEase")->setCurrentIndex(2);
  Press({150, 120});
  TickAfter(50);
  EXPECT_EQ(window_->TwC().Mode(), TimerMode::Off);
  const std::vector<QPoint> drawn = Drawn(Shown());
  ASSERT_FALSE(drawn.empty());
  for (const QPoint& p : drawn) ASSERT_TRUE(QRect(145, 115, 11, 11).contains(p)) << p.x() << "," << p.y();
}

TEST_F(TweenFieldWindowTest, ClosingMidRunLeavesNothingThatReachesTheWindow) {
  Press({300, 200});
  TickAfter(500);
  const std::shared_ptr<MivoCallback> onUpdate = window_->TwC().OnUpdate;
  ASSERT_NE(onUpdate, nullptr);
  const std::weak_ptr<TweenPointHost> point = window_->PArr()[0];

  window_->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window_.isNull());  // the update callback held it weakly
  EXPECT_TRUE(point.expired());
  // A tick's callback after the window has gone must not reach it (AddressSanitizer watches).
  EXPECT_NO_THROW(onUpdate->Execute(true));
}

}  // namespace
