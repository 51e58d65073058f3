// The slide view: its starting picture, the timing of a change, changes that cut each other
// short, the pictures it makes, Alt, and a failing change.
#include "SlideshowTestSupport.h"

#include <QKeyEvent>
#include <QTest>

namespace SlideshowTest {
namespace {

// Shows a 600 by 400 view and counts the changes it reports as ended. Time comes from the
// fixture's clock and ticks are made by hand, so no test has to wait for a real timer.
class SlideViewTest : public SlideshowFixture {
 protected:
  SlideViewTest() {
    view_.resize(600, 400);
    view_.Events.ImageChanged = [this] { ++changes_; };
    view_.show();
  }

  // Moves the clock to ms after the change that started at start, then ticks.
  void TickAt(int64_t start, double ms) {
    // The clock counts microseconds, so 1250 ms sets it to start + 1'250'000. Times are set from
    // start and not added up, so a tick does not depend on the ones before it.
    clock_->Set(start + int64_t(ms * 1000));
    view_.GetTweener()->Action();
  }
  static bool AllOf(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) != colour) return false;
    return true;
  }
  // Makes the counting kind of file, so that a test can reach it through Counting and have it
  // fail.
  std::shared_ptr<OrvelFile> File(const fs::path& path) { return MakeFile<CountingFile>(path); }

  ProbeSlideView view_;
  int changes_ = 0;
};

TEST_F(SlideViewTest, StartsOnAGreyPictureOfItsSizeAndDissolvesWhenGivenNoTransition) {
  const QImage start = view_.GetImage();
  EXPECT_EQ(start.size(), QSize(600, 400));
  EXPECT_TRUE(AllOf(start, QColor(128, 128, 128)));
  view_.BackgroundColor = Qt::blue;  // no repaint of the starting picture
  EXPECT_EQ(view_.GetImage(), start);

  ASSERT_FALSE(view_.Transition);
  view_.ChangeImage(File(Picture("a.jpg", Qt::red)));
  const auto dissolve = std::dynamic_pointer_cast<RbCIDissolveTransition>(view_.Transition);
  ASSERT_TRUE(dissolve);
  FinishChange(&view_);
  view_.ChangeImage(nullptr);
  // The dissolve made for the first change is kept and used again, not replaced by a new one.
  EXPECT_EQ(view_.Transition, dissolve);
  // The second change has started but not ended, so it is not counted.
  EXPECT_EQ(changes_, 1);
}

TEST_F(SlideViewTest, AChangeRunsItsLengthOnADeceleratingCurveAndEndsOnce) {
  view_.TransitionLength = 2.5;
  const int64_t start = clock_->Microseconds();
  view_.ChangeImage(File(Picture("a.jpg", Qt::red)));
  EXPECT_EQ(view_.GetTweener()->Period(), 25);
  EXPECT_EQ(view_.GetTime(), 0);
  TickAt(start, 1250);
  // Halfway through the length the curve gives 1 - (1 - 0.5)² = 0.75.
  EXPECT_DOUBLE_EQ(view_.GetTime(), 0.75);
  TickAt(start, 2499);
  EXPECT_EQ(changes_, 0);
  TickAt(start, 2500);
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(view_.GetTime(), 1);
  EXPECT_EQ(view_.GetTweener()->Mode(), TimerMode::Off);
  // At the end the target becomes the current picture, from which the next change will start.
  EXPECT_EQ(view_.GetImage(), view_.GetImageNext());
  // A late tick after the timer went off must not report the end again.
  TickAt(start, 4000);
  EXPECT_EQ(changes_, 1);
}

TEST_F(SlideViewTest, ALengthOfZeroOnANewViewTakesHalfASecond) {
  view_.TransitionLength = 0;
  const int64_t start = clock_->Microseconds();
  view_.ChangeImage(nullptr);
  TickAt(start, 499);
  EXPECT_EQ(changes_, 0);
  TickAt(start, 500);
  EXPECT_EQ(changes_, 1);
}

TEST_F(SlideViewTest, AChangeAskedMidwayCompletesTheRunningOneAndStartsFromItsTarget) {
  view_.TransitionLength = 2;
  const int64_t start = clock_->Microseconds();
  // PNG keeps colours exactly, which the pixel comparisons below need; JPEG could shift them.
  view_.ChangeImage(File(Picture("a.png", Qt::red)));
  const QImage red = view_.GetImageNext();
  TickAt(start, 1000);
  EXPECT_EQ(changes_, 0);

  // The running change is ended first, which reports it and makes red the current picture. Only
  // then does the new one start at time 0.
  view_.ChangeImage(File(Picture("b.png", Qt::green)));
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(view_.GetImage(), red);  // the source of the new change, not the frame on screen
  EXPECT_EQ(view_.GetTime(), 0);
  EXPECT_EQ(view_.GetImageNext().pixelColor(300, 200), QColor(Qt::green));
  FinishChange(&view_);
  EXPECT_EQ(changes_, 2);
  EXPECT_EQ(view_.GetImage().pixelColor(300, 200), QColor(Qt::green));
}

TEST_F(SlideViewTest, ASmallPictureIsDrawnUnscaledAndCentredAndNilGivesThePlainBackground) {
  view_.BackgroundColor = Qt::blue;
  view_.ChangeImage(File(Picture("small.png", Qt::red, QSize(100, 50))));
  FinishChange(&view_);
  const QImage shown = view_.GetImage();
  ASSERT_EQ(shown.size(), QSize(600, 400));
  // A 100 by 50 picture in 600 by 400 starts at (250, 175), from (600 - 100) / 2 and (400 - 50) /
  // 2, and ends at (349, 224). The blue points lie one pixel outside those corners, so a shift or
  // scaling by one pixel shows.
  const struct {
    QPoint at;
    QColor colour;
  } pixels[] = {{{250, 175}, Qt::red},  {{349, 224}, Qt::red},  {{249, 175}, Qt::blue},
                {{350, 224}, Qt::blue}, {{250, 174}, Qt::blue}, {{349, 225}, Qt::blue}};
  for (const auto& p : pixels) {
    SCOPED_TRACE(QStringLiteral("%1,%2").arg(p.at.x()).arg(p.at.y()).toStdString());
    EXPECT_EQ(shown.pixelColor(p.at), p.colour);
  }
  // The screen shows the end of the change.
  const QImage painted = view_.grab().toImage();
  EXPECT_EQ(painted.pixelColor(300, 200), QColor(Qt::red));
  EXPECT_EQ(painted.pixelColor(10, 10), QColor(Qt::blue));

  view_.ChangeImage(nullptr);
  FinishChange(&view_);
  EXPECT_TRUE(AllOf(view_.GetImage(), Qt::blue));
}

TEST_F(SlideViewTest, AltHeldClosesTheWindowAndTheChangeGoesOn) {
  QWidget window;
  ProbeSlideView inner;
  inner.setParent(&window);
  inner.resize(200, 100);
  window.show();
  input_->modifiers = Qt::AltModifier;
  inner.ChangeImage(nullptr);
  EXPECT_FALSE(window.isVisible());
  // Closing the window does not cancel the change, which is already running here.
  EXPECT_TRUE(IsChanging(&inner));
  inner.setParent(nullptr);
}

TEST_F(SlideViewTest, AFailedChangeIsLoggedAndRaisesNothing) {
  const auto file = File(Picture("a.jpg", Qt::red));
  Counting(file).fails = true;
  // Empties the log, so that rows from the setup do not mix with those of the failure.
  log_.Take();
  view_.ChangeImage(file);
  EXPECT_EQ(log_.Take(QStringLiteral("!MivoSlideView")),
            QStringList{QStringLiteral("!MivoSlideView.ChangeImage|fail to change img: Exception:IOException;injected")});
  FinishChange(&view_);
  // Even after the time for a change has passed, the failed one is not reported as ended.
  EXPECT_EQ(changes_, 0);
}

TEST_F(SlideViewTest, KeysReachTheOwnerAsOneCharacterAndABareModifierIsNoKey) {
  QStringList keys;
  view_.Events.KeyDown = [&keys](const QString& key) {
    keys << key;
    return true;
  };
  // Named keys arrive as control characters, with Return and Enter both as 13, while letters and
  // the space arrive as themselves.
  const struct {
    Qt::Key key;
    QString expected;
  } cases[] = {{Qt::Key_Left, QString(QChar(28))}, {Qt::Key_Return, QString(QChar(13))},
               {Qt::Key_Enter, QString(QChar(13))}, {Qt::Key_Escape, QString(QChar(27))},
               {Qt::Key_Right, QString(QChar(29))}, {Qt::Key_Space, QStringLiteral(" ")},
               {Qt::Key_A, QStringLiteral("a")},    {Qt::Key_F5, QString(QChar(16))}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    keys.clear();
    QTest::keyClick(&view_, c.key);
    EXPECT_EQ(keys, QStringList{c.expected});
  }
  keys.clear();
  QTest::keyClick(&view_, Qt::Key_Shift);
  QTest::keyClick(&view_, Qt::Key_Control);
  EXPECT_TRUE(keys.isEmpty());
}

}  // namespace
}  // namespace SlideshowTest
