/*
 * Drives a tween over one property by hand: a test starts it, advances the fake clock, calls
 * UpdateValue and then reads the target's property and the count of end callbacks. No case waits
 * for real time, so an expected value follows from elapsed time over duration. UpdateValue answers
 * true while a run goes on, and false once it has ended or when none was started. The cases cover
 * curves, ways of starting and ending, conversion to integers, and targets or callbacks that fail
 * or vanish.
 */
#include "WidgetsTestSupport.h"
#include "widgets/MivoTween.h"

#include <limits>

namespace {

using namespace WidgetsTest;

class MivoTweenTest : public TimedTest {
 protected:
  std::shared_ptr<Slide> slide_ = std::make_shared<Slide>();
  std::shared_ptr<Counter> ends_ = std::make_shared<Counter>();

  // Tweens made here share one counter, so a test that starts several runs reads a running total
  // of the runs that have ended.
  std::unique_ptr<MivoTween> TweenOf(const QString& prop) {
    auto tween = std::make_unique<MivoTween>(slide_, prop);
    tween->OnEnd = FiredCallback(ends_);
    return tween;
  }
};

TEST_F(MivoTweenTest, EasingCurvesHalfwayAndAtBothEnds) {
  // At half time the linear curve gives 50 of 0..100, ease-in gives 25 (0.5 squared) and ease-out
  // 75 (1 - 0.5 squared). The types 7 and -1 match no named curve here and run as linear.
  const struct {
    int64_t type;
    double halfway;
  } cases[] = {{MivoTween::Linear, 50}, {MivoTween::EaseIn, 25}, {MivoTween::EaseOut, 75}, {7, 50}, {-1, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    auto tween = TweenOf("Time");
    tween->TweenType = c.type;
    tween->StartTween(0, 100, 300);
    EXPECT_EQ(slide_->time, 0);
    EXPECT_TRUE(tween->UpdateValue());
    EXPECT_EQ(slide_->time, 0);
    clock_->Advance(150 * kMs);
    EXPECT_TRUE(tween->UpdateValue());
    EXPECT_DOUBLE_EQ(slide_->time, c.halfway);
    clock_->Advance(150 * kMs);
    EXPECT_FALSE(tween->UpdateValue());
    EXPECT_EQ(slide_->time, 100);
  }
}

TEST_F(MivoTweenTest, LinearRunLandsExactlyOnTheEndAndEndsOnce) {
  auto tween = TweenOf("PhysicalLeft");
  slide_->physicalLeft = 33;
  EXPECT_FALSE(tween->UpdateValue());  // never started: nothing written
  EXPECT_EQ(slide_->physicalLeft, 33);

  tween->StartTween(0, 100, 300);
  clock_->Advance(150 * kMs);
  EXPECT_TRUE(tween->UpdateValue());
  EXPECT_EQ(slide_->physicalLeft, 50);
  // One clock unit short of the full 300 ms the run must still count as going on.
  clock_->Advance(150 * kMs - 1);
  EXPECT_TRUE(tween->UpdateValue());
  EXPECT_EQ(slide_->physicalLeft, 99);  // 99.9997 cut toward zero
  EXPECT_EQ(ends_->fired, 0);

  // Elapsed time equal to the duration already ends the run, and the end value is written as
  // given, not as a rounded fraction.
  clock_->Advance(1);
  EXPECT_FALSE(tween->UpdateValue());
  EXPECT_EQ(slide_->physicalLeft, 100);
  EXPECT_EQ(ends_->fired, 1);
  EXPECT_FALSE(tween->IsRunning());

  clock_->Advance(50 * kMs);
  EXPECT_FALSE(tween->UpdateValue());
  EXPECT_EQ(ends_->fired, 1);

  // A late first update jumps straight to the end.
  tween->StartTween(0);
  // Progress stops at 1: going from 100 to 0 in 300 ms, an unlimited 10000 ms would carry the
  // value to about -3233.
  clock_->Advance(10000 * kMs);
  EXPECT_FALSE(tween->UpdateValue());
  EXPECT_EQ(slide_->physicalLeft, 0);
  EXPECT_EQ(ends_->fired, 2);
}

TEST_F(MivoTweenTest, EndTweenJumpsToTheEndOnlyWhileRunning) {
  auto tween = TweenOf("Time");
  tween->EndTween();
  EXPECT_EQ(ends_->fired, 0);
  EXPECT_EQ(slide_->time, 0);

  tween->StartTween(0, 100, 300);
  clock_->Advance(150 * kMs);
  tween->UpdateValue();
  // Ending halfway takes the value from 50 straight to 100 and counts as a normal end, so OnEnd
  // runs. The later calls find no run and change nothing.
  tween->EndTween();
  EXPECT_EQ(slide_->time, 100);
  EXPECT_EQ(ends_->fired, 1);
  EXPECT_FALSE(tween->UpdateValue());
  tween->EndTween();
  EXPECT_EQ(ends_->fired, 1);
}

TEST_F(MivoTweenTest, StartingForms) {
  auto tween = TweenOf("Time");
  tween->DurationMiliSec = 1000;
  // Duration 0 keeps the previous one; the property jumps to the start value at once.
  tween->StartTween(10, 20, 0);
  EXPECT_EQ(slide_->time, 10);
  EXPECT_EQ(tween->DurationMiliSec, 1000);
  EXPECT_EQ(tween->StartValue, 10);
  EXPECT_EQ(tween->EndValue, 20);
  clock_->Advance(500 * kMs);
  tween->UpdateValue();
  EXPECT_DOUBLE_EQ(slide_->time, 15);

  // Restarting continues from the current value, with a fresh clock and no OnEnd.
  tween->StartTween(-5);
  EXPECT_EQ(ends_->fired, 0);
  EXPECT_DOUBLE_EQ(tween->StartValue, 15);
  // Half of the way from 15 to -5 is 15 - 20 * 0.5 = 5; measuring from the first start would have
  // ended the run here.
  clock_->Advance(500 * kMs);
  EXPECT_TRUE(tween->UpdateValue());
  EXPECT_DOUBLE_EQ(slide_->time, 5);

  // A negative duration is ignored just as 0 is; only the positive 40 replaces the 1000.
  tween->StartTween(1, 2, -3);
  EXPECT_EQ(tween->DurationMiliSec, 1000);
  tween->StartTween(0, 1, 40);
  EXPECT_EQ(tween->DurationMiliSec, 40);
}

TEST_F(MivoTweenTest, ZeroDurationEndsAtOnce) {
  auto tween = TweenOf("Time");
  // Set on the field, because a 0 passed to StartTween would keep the previous duration.
  tween->DurationMiliSec = 0;
  tween->StartTween(7);
  EXPECT_FALSE(tween->UpdateValue());  // no time has passed: 0 / 0
  EXPECT_EQ(slide_->time, 7);
  EXPECT_EQ(ends_->fired, 1);
}

TEST_F(MivoTweenTest, GoneTargetCountsTimeButReadsZeroAndWritesNowhere) {
  auto tween = TweenOf("PhysicalLeft");
  slide_->physicalLeft = 40;
  std::weak_ptr<Slide> watch = slide_;
  slide_.reset();
  EXPECT_TRUE(watch.expired());  // the tween holds it weakly
  EXPECT_TRUE(tween->GetTarget().IsNull());

  // The 99 is there to be overwritten: the 0 below then shows that starting read the value afresh
  // and found no target.
  tween->StartValue = 99;
  tween->StartTween(100);
  EXPECT_EQ(tween->StartValue, 0);
  clock_->Advance(150 * kMs);
  EXPECT_TRUE(tween->UpdateValue());
  clock_->Advance(150 * kMs);
  EXPECT_FALSE(tween->UpdateValue());
  EXPECT_EQ(ends_->fired, 1);
}

TEST_F(MivoTweenTest, PropertyLookupIgnoresCaseAndKeepsTheCallersSpelling) {
  auto tween = TweenOf("physicalleft");
  EXPECT_EQ(tween->GetPropName(), QStringLiteral("physicalleft"));
  tween->StartTween(0, 64, 100);
  EXPECT_EQ(slide_->physicalLeft, 0);
  tween->EndTween();
  EXPECT_EQ(slide_->physicalLeft, 64);
  EXPECT_TRUE(tween->GetTarget().IsSameObject(slide_));

  // A subclass's table follows its base's: the first match in that order wins.
  auto sub = std::make_shared<SubSlide>();
  MivoTween time(sub, "TIME");
  MivoTween opacity(sub, "opacity");
  // Starting writes at once, so the distinct values 3 and 8 show which field each name reached.
  time.StartTween(3, 0, 100);
  opacity.StartTween(8, 0, 100);
  EXPECT_EQ(sub->time, 3);
  EXPECT_EQ(sub->ownTime, 8);

  // Names are looked up in the constructor, so an unknown one fails before any run. A null target
  // raises a different exception, whether it comes as a plain nullptr or as an empty shared_ptr.
  EXPECT_THROW(MivoTween(slide_, "Left"), KeyNotFoundException);
  EXPECT_THROW(MivoTween(slide_, ""), KeyNotFoundException);
  EXPECT_THROW(MivoTween(nullptr, "Time"), NilObjectException);
  EXPECT_THROW(MivoTween(std::shared_ptr<Slide>(), "Time"), NilObjectException);
  QObject plain;  // a window that publishes no properties
  EXPECT_THROW(MivoTween(&plain, "Width"), KeyNotFoundException);
}

TEST_F(MivoTweenTest, IntegerPropertiesCutTowardZeroAndSaturate) {
  const struct {
    double written;
    int64_t stored;
  } cases[] = {{12.9, 12},
               {-12.9, -12},
               {0.999, 0},
               {1e30, std::numeric_limits<int64_t>::max()},
               {-1e30, std::numeric_limits<int64_t>::min()},
               {std::numeric_limits<double>::quiet_NaN(), 0}};
  auto tween = TweenOf("PhysicalLeft");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    // Starts from 1 so that an expected 0 can only come from a write.
    slide_->physicalLeft = 1;
    // Start and end are equal because only the write made by StartTween itself is of interest.
    tween->StartTween(c.written, c.written, 100);
    EXPECT_EQ(slide_->physicalLeft, c.stored);
  }
}

TEST_F(MivoTweenTest, FailingReadsAndWritesAreSwallowed) {
  auto tween = TweenOf("Broken");
  tween->StartValue = 5;
  // StartValue ends up 0 and not 1, as it is read back from the property after the start value has
  // been written.
  EXPECT_NO_THROW(tween->StartTween(1, 10, 100));
  EXPECT_EQ(tween->StartValue, 0);  // a failed read counts 0
  clock_->Advance(50 * kMs);
  EXPECT_NO_THROW(EXPECT_TRUE(tween->UpdateValue()));
  clock_->Advance(50 * kMs);
  EXPECT_NO_THROW(EXPECT_FALSE(tween->UpdateValue()));
  EXPECT_EQ(ends_->fired, 1);
}

TEST_F(MivoTweenTest, OnEndThatFailsOrDropsTheTweenIsHarmless) {
  auto tween = std::make_shared<MivoTween>(slide_, "Time");
  std::weak_ptr<MivoTween> watch = tween;
  ends_->onFired = [&tween] { tween.reset(); };
  tween->OnEnd = FiredCallback(ends_);
  // The callback empties the shared pointer during the call, so the call goes through a raw
  // pointer. UpdateValue must still return properly although the last outside owner has let go.
  MivoTween* raw = tween.get();
  raw->StartTween(0, 1, 10);
  clock_->Advance(10 * kMs);
  EXPECT_FALSE(raw->UpdateValue());
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(ends_->fired, 1);

  auto failing = TweenOf("Time");
  ends_->onFired = [] { throw IOException(QStringLiteral("end")); };
  failing->StartTween(0, 1, 10);
  EXPECT_NO_THROW(failing->EndTween());
  EXPECT_EQ(ends_->fired, 2);
}

TEST_F(MivoTweenTest, WindowGeometryIsTweenedAndAGoneWindowIsLetGo) {
  auto* window = new GeometryWindow;
  window->setGeometry(100, 80, 200, 150);
  MivoTween width(window, "width");
  MivoTween top(window, "Top");
  EXPECT_TRUE(width.GetTarget().IsSameObject(TweenTargetRef(window)));
  // Without a given duration a run takes 300 ms, so at 150 ms the width is 200 + 50 = 250 and the
  // top 80 - 30 = 50. Left and height must stay as they were.
  width.StartTween(300);
  top.StartTween(20);
  EXPECT_EQ(width.StartValue, 200);
  EXPECT_EQ(top.StartValue, 80);
  clock_->Advance(150 * kMs);
  width.UpdateValue();
  top.UpdateValue();
  EXPECT_EQ(window->geometry(), QRect(100, 50, 250, 150));

  delete window;
  EXPECT_TRUE(width.GetTarget().IsNull());
  clock_->Advance(150 * kMs);
  EXPECT_FALSE(width.UpdateValue());
  width.StartTween(10);
  EXPECT_EQ(width.StartValue, 0);
}

}  // namespace
