// The transition test window: slots and their thumbnails, the alternation of "Change", the
// frames of the dissolve on the fake clock, the crystallize overlay, changes that cut each other
// short, the view's size, and Alt closing the window.
#include "sandbox/SandboxCanvas.h"
#include "sandbox/SandboxRegistration.h"
#include "sandbox/WinDebugSandBox_CoreImage.h"

#include "core/Clock.h"
#include "core/ErrMng.h"
#include "core/InputState.h"
#include "coreimage/RbCITransitionSubFilter.h"
#include "files/OrvelFile.h"
#include "slideshow/MivoSlideView.h"
#include "slideshow/SlideshowTransitions.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "widgets/MivoTweenContainer.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Clicks through the transition window with scripted file choices and compares the slide the view
// shows with the one it is changing to. Time stands still on a fake clock: a test sets it and then
// calls the view's tweener itself, so each frame falls at a known moment. Slots are filled by
// Select, "PushButton3" starts a change, and TickAt or Finish carries it on. Exceptions that reach
// the report hook are collected and fail the test at teardown. The last test does without the
// fixture and opens the window through the launcher table.
const QColor kGrey(128, 128, 128);

// Compares exactly, with no tolerance. An image without pixels passes too, so the size needs a
// check of its own where it matters.
bool AllOf(const QImage& image, const QColor& colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) != colour) return false;
  return true;
}

// Halves are rounded down: a 515 × 450 slide is read at (257, 225), the point the frame tests use
// as well.
QColor Centre(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }

class CoreImageWindowTest : public ::testing::Test {
 protected:
  CoreImageWindowTest() {
    ErrMng::SetSyslogSink([](int, const QString&) {});
    // Set before the window is made, so that reports from its construction are caught too.
    ErrMng::SetExceptionReportHook([this](const std::exception_ptr& e) {
      reports_.push_back(ErrMng::ExceptionText(e));
      return false;
    });
    window_ = WinDebugSandBox_CoreImage::Instance();
    window_->show();
  }
  ~CoreImageWindowTest() override {
    delete window_.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The hook captures this fixture, so it must be taken out before the fixture goes, but only
    // after the window's last deferred work has run.
    ErrMng::SetExceptionReportHook(nullptr);
    ErrMng::SetSyslogSink(nullptr);
    // The message is built only when the check fails, so front() is not reached on an empty list.
    EXPECT_TRUE(reports_.empty()) << reports_.front().toStdString();
  }

  fs::path Picture(const char* name, const QColor& colour, QSize size = QSize(320, 240)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const fs::path file = dir_.Path() / name;
    EXPECT_TRUE(image.save(QFile::decodeName(file.c_str()), "PNG"));
    return file;
  }
  // "select" of slot 1 or 2, answered with file (empty: cancelled).
  void Select(int slot, const fs::path& file) {
    // The answer is queued just before the press that uses it. An empty path queues nothing, and
    // the dialog then counts as cancelled.
    if (!file.empty()) dialogs_->openAnswers.push_back(file);
    Press(slot == 1 ? "PushButton1" : "PushButton2");
  }
  void Press(const char* name) { window_->Control<QPushButton>(name)->click(); }
  MivoSlideView* View() const { return window_->SView(); }
  // Moves the clock to ms after start and lets the view's animation tick once.
  void TickAt(int64_t start, int64_t ms) {
    // The clock counts microseconds: from a start of 1000000, ms = 1000 sets it to 2000000.
    clock_->Set(start + ms * 1000);
    // The tweener is used without a null check, so the tests tick only after a press of
    // "PushButton3".
    View()->GetTweener()->Action();
  }
  // One tick a minute on is far past the 3 second transition, so it ends in a single step.
  void Finish() { TickAt(clock_->Microseconds(), 60 * 1000); }

  TestSupport::ScopedTempDir dir_;
  TestSupport::ScopedTempDir cache_{"XDG_CACHE_HOME"};
  std::shared_ptr<Clock::FakeClock> clock_ = std::make_shared<Clock::FakeClock>(1000 * 1000);
  // Must stay below clock_, which it is built from; members are made in this order and destroyed
  // in reverse.
  Clock::ScopedClock clockScope_{clock_};
  ScopedFakeInput input_;
  TestSupport::ScopedDialogs dialogs_;
  std::vector<QString> reports_;
  QPointer<WinDebugSandBox_CoreImage> window_;
};

TEST_F(CoreImageWindowTest, OpensOnAGreySlideAndChangeShowsTheSecondSlotThenTheFirst) {
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("CoreImage"));
  EXPECT_EQ(View()->size(), QSize(515, 450));
  EXPECT_EQ(View()->TransitionLength, 3.0);
  EXPECT_EQ(View()->GetImage().size(), QSize(515, 450));
  EXPECT_TRUE(AllOf(View()->GetImage(), kGrey));
  EXPECT_TRUE(window_->Control<SandboxCanvas>("OFView1")->Backdrop().isNull());

  Select(1, Picture("a.png", Qt::red));
  Select(2, Picture("b.png", Qt::blue, QSize(200, 100)));
  // Each slot's thumbnail: 100 × 100, the picture fitted and centred.
  const QImage thumb = window_->Control<SandboxCanvas>("OFView1")->Backdrop();
  EXPECT_EQ(thumb.size(), QSize(100, 100));
  EXPECT_EQ(thumb.pixelColor(50, 50), QColor(Qt::red));
  // A 320 × 240 picture fitted into 100 × 100 becomes 100 × 75, which leaves about 12 px free
  // above it, so y = 5 lies outside the picture.
  EXPECT_NE(thumb.pixelColor(50, 5), QColor(Qt::red)) << "fitted, not filled";
  EXPECT_EQ(window_->Control<SandboxCanvas>("OFView2")->Backdrop().pixelColor(50, 50), QColor(Qt::blue));
  Select(1, {});  // cancelled: the slot stays
  EXPECT_EQ(window_->Control<SandboxCanvas>("OFView1")->Backdrop().pixelColor(50, 50), QColor(Qt::red));

  // The first change goes to index 1, the second slot, so blue comes before red.
  const QColor expected[] = {Qt::blue, Qt::red, Qt::blue};
  const int64_t indices[] = {1, 0, 1};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Press("PushButton3");
    EXPECT_EQ(Centre(View()->GetImageNext()), expected[i]);
    EXPECT_EQ(View()->GetImageNext().pixelColor(5, 5), kGrey);
    EXPECT_EQ(window_->ImageIndex, indices[i]);
  }
  EXPECT_TRUE(std::dynamic_pointer_cast<RbCIDissolveTransition>(View()->Transition));
}

TEST_F(CoreImageWindowTest, AnEmptySlotGivesAPlainGreySlide) {
  // No slot has a file yet. This press goes to the second slot, the next to the first and the
  // third back to the second.
  Press("PushButton3");
  EXPECT_TRUE(AllOf(View()->GetImageNext(), kGrey));
  Select(1, Picture("a.png", Qt::red));
  Press("PushButton3");
  EXPECT_EQ(Centre(View()->GetImageNext()), QColor(Qt::red));
  Press("PushButton3");
  EXPECT_TRUE(AllOf(View()->GetImageNext(), kGrey)) << "the second slot is still empty";
}

TEST_F(CoreImageWindowTest, TheFrameAtThreeSecondsOnTwentyFiveMillisecondTicksIsTheTargetSlide) {
  Select(2, Picture("b.png", Qt::blue, QSize(200, 100)));
  // Read before the press; the clock does not move in between, so ms below counts from the start
  // of the change.
  const int64_t start = clock_->Microseconds();
  Press("PushButton3");
  ASSERT_NE(View()->GetTweener(), nullptr);
  EXPECT_EQ(View()->GetTweener()->Period(), 25);
  QColor midway;
  // 120 ticks of 25 ms, the last at exactly 3000 ms, the full transition length.
  for (int64_t ms = 25; ms <= 3000; ms += 25) {
    TickAt(start, ms);
    if (ms == 1000) midway = View()->grab().toImage().pixelColor(257, 225);
  }
  EXPECT_NE(midway, QColor(Qt::blue));
  EXPECT_NE(midway, kGrey);
  const QImage frame = View()->grab().toImage();
  EXPECT_EQ(frame.pixelColor(257, 225), QColor(Qt::blue));  // the thumbnail, centred
  EXPECT_EQ(frame.pixelColor(257, 150), kGrey);              // above it
  EXPECT_EQ(frame.pixelColor(5, 5), kGrey);
  // At the end the target has become the current slide.
  EXPECT_EQ(View()->GetImage(), View()->GetImageNext());
}

TEST_F(CoreImageWindowTest, TheSubFilterBoxInstallsAFreshCrystallizePeakingAtFiftyOrNone) {
  auto* box = window_->Control<QCheckBox>("CBSubFilter");
  EXPECT_FALSE(box->isChecked());
  box->setChecked(true);
  Press("PushButton3");
  const auto transition = View()->Transition;
  ASSERT_TRUE(transition);
  const auto first = std::dynamic_pointer_cast<RbCoreImage::RbCICrystallizeSubFilter>(transition->SubFilter());
  ASSERT_TRUE(first);
  // The radius climbs from 1 to 50 at the middle of the transition and is back at 1 at its end.
  for (const auto& [t, radius] : {std::pair{0.0, 1.0}, std::pair{0.5, 50.0}, std::pair{1.0, 1.0}}) {
    SCOPED_TRACE(t);
    transition->inputTime(t);
    EXPECT_DOUBLE_EQ(first->Filter()->GetSettings()->Value(QStringLiteral("inputRadius")).ToDouble(), radius);
  }
  Press("PushButton3");
  EXPECT_EQ(View()->Transition, transition) << "made once, kept";
  ASSERT_TRUE(transition->SubFilter());
  // first is still held here, so its address cannot be reused and a different pointer means a new
  // filter.
  EXPECT_NE(transition->SubFilter(), first);
  box->setChecked(false);
  Press("PushButton3");
  EXPECT_FALSE(transition->SubFilter());
}

TEST_F(CoreImageWindowTest, AChangeMidwayStartsFromTheRunningOnesTargetAndANewFileWaitsForItsTurn) {
  Select(1, Picture("a.png", Qt::red));
  Select(2, Picture("b.png", Qt::blue));
  const int64_t start = clock_->Microseconds();
  Press("PushButton3");
  // A copy, because the next press replaces the view's target.
  const QImage blue = View()->GetImageNext();
  TickAt(start, 1000);
  Press("PushButton3");
  // The cut change is not frozen at its mixed frame: its target becomes the new start, and time
  // begins again at 0.
  EXPECT_EQ(View()->GetImage(), blue);
  EXPECT_EQ(View()->GetTime(), 0);
  EXPECT_EQ(Centre(View()->GetImageNext()), QColor(Qt::red));
  Finish();

  // An equal cache key means the view still holds the very same image data, not just equal pixels.
  // Choosing a file must leave the slide alone until the next change.
  const qint64 shown = View()->GetImage().cacheKey();
  Select(2, Picture("c.png", Qt::green));
  EXPECT_EQ(View()->GetImage().cacheKey(), shown);
  Press("PushButton3");
  EXPECT_EQ(Centre(View()->GetImageNext()), QColor(Qt::green));
}

TEST_F(CoreImageWindowTest, AfterAResizeTheNextSlideTakesTheViewsNewSize) {
  window_->resize(window_->width() + 100, window_->height() + 50);
  QApplication::processEvents();
  // The view grows by as much as the window: 515 + 100 and 450 + 50.
  EXPECT_EQ(View()->size(), QSize(615, 500));
  EXPECT_EQ(window_->Control<QPushButton>("PushButton3")->geometry(), QRect(649, 494, 80, 20));
  Press("PushButton3");
  EXPECT_EQ(View()->GetImageNext().size(), QSize(615, 500));
}

TEST_F(CoreImageWindowTest, AltAtChangeClosesTheWindowAfterTheHandlerHasRun) {
  // The modifier comes from the fake input state, as click() carries no keys.
  input_->modifiers = Qt::AltModifier;
  Press("PushButton3");
  ASSERT_FALSE(window_.isNull()) << "deletion waits for the event loop";
  EXPECT_FALSE(window_->isVisible());
  // The index has moved on, so the handler did its work although the window closed.
  EXPECT_EQ(window_->ImageIndex, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window_.isNull());
  // The animation it started has gone with it.
  clock_->Advance(int64_t{5} * 1000 * 1000);
  // The clock is already 5 seconds on, past the transition's end. Running the event loop gives a
  // leftover timer the chance to fire on the deleted view.
  TestSupport::PumpFor(60);
}

TEST(CoreImageWindowRegistrationTest, TheLauncherTableOpensTheImplicitInstance) {
  SandboxRegistration::Register();
  ASSERT_TRUE(SandboxRegistration::ShowWindow(QStringLiteral("WinDebugSandBox_CoreImage")));
  QPointer<WinDebugSandBox_CoreImage> shown = WinDebugSandBox_CoreImage::Instance();
  EXPECT_TRUE(shown->isVisible());
  ASSERT_TRUE(SandboxRegistration::ShowWindow(QStringLiteral("WinDebugSandBox_CoreImage")));
  // The second ShowWindow found the open window and made no other.
  EXPECT_EQ(WinDebugSandBox_CoreImage::Instance(), shown.data());
  delete shown.data();
}

}  // namespace
