// A running slideshow and its window: navigation, automatic play, keys and mouse, the end of a
// show, the marks acted on at the end, the window's presentation and the picture decoded ahead.
#include "SlideshowTestSupport.h"

#include "files/OrvelPickUpFolder.h"
#include "files/SpFolders.h"
#include "files/ThumbnailMaker.h"
#include "messages/MC.h"
#include "osbridge/JpegDecoder.h"
#include "slideshow/WinMivoSlideshowController.h"
#include "core/TextFileIO.h"
#include "support/BrokenPictureReasons.h"
#include "support/MadePictures.h"
#include "support/PipeWatchdog.h"
#include "support/SpecialFiles.h"
#include "support/StoppableBindfs.h"

#include <QBuffer>
#include <QDateTime>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <fstream>

#include <sys/stat.h>

namespace SlideshowTest {
namespace {

// Helpers shared by these tests. The tests drive a show through its public calls and replace
// waiting for real time with FinishChange, FinishFade and FireTimer, so each step of a change, a
// fade or automatic play is finished on request and can be checked in between.
class SlideshowTest : public SlideshowFixture {
 protected:
  // Creates and shows in one go, so the first picture's transition is already running on return.
  // Call FinishChange before relying on anything that happens once a picture has settled, such as
  // the timer being armed.
  std::shared_ptr<MivoSlideshow> Start(const std::shared_ptr<MivoSlideshowSettings>& settings) {
    auto show = MivoSlideshow::Create(settings);
    show->Show();
    return show;
  }
  // Goes through the show's window, which the show gives up once it has closed. Fetch the view
  // before ending the show, not after.
  MivoSlideView* View(const std::shared_ptr<MivoSlideshow>& show) { return show->View()->SlideView(); }
  // The position lives in the settings object, not in the show, so a test can read it after the
  // close and can also write it directly.
  int64_t Index(const std::shared_ptr<MivoSlideshow>& show) { return show->Settings()->ImageIndex; }
  // Ends the show at once: the first request starts the fade, the second closes.
  static void End(const std::shared_ptr<MivoSlideshow>& show) {
    show->Close();
    show->Close();
  }
};

// Covers the edges of the list with and without repeat. The shows are created but never shown
// here, since moving the index needs no window on screen.
TEST_F(SlideshowTest, Navigation) {
  // Repeat joins the two ends: with five pictures, next from 4 gives 0 and previous from 0 gives
  // 4. A single repeating picture moves to itself and still reports success, while an empty list
  // has nothing to wrap to and refuses even with repeat.
  const struct {
    const char* name;
    int count;
    bool repeat;
    int64_t index;
    bool hasNext, hasPrev;
    bool nextMoves;
    int64_t afterNext;
    bool prevMoves;
    int64_t afterPrev;
  } cases[] = {
      {"last of five", 5, false, 4, false, true, false, 4, true, 3},
      {"first of five", 5, false, 0, true, false, true, 1, false, 0},
      {"last of five, repeating", 5, true, 4, true, true, true, 0, true, 3},
      {"first of five, repeating", 5, true, 0, true, true, true, 1, true, 4},
      {"one, repeating", 1, true, 0, true, true, true, 0, true, 0},
      {"none", 0, false, 0, false, false, false, 0, false, 0},
      {"none, repeating", 0, true, 0, false, false, false, 0, false, 0},
  };
  const std::vector<fs::path> files = Pictures(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto show = MivoSlideshow::Create(Settings(List({files.begin(), files.begin() + c.count}), c.repeat));
    // An empty list has no valid index, so GoAtIndex(0) fails there. The second half of the
    // condition lets those rows go on.
    ASSERT_TRUE(show->GoAtIndex(c.index) || c.count == 0);
    EXPECT_EQ(show->HasNext(), c.hasNext);
    EXPECT_EQ(show->HasPrev(), c.hasPrev);
    EXPECT_EQ(show->GoNext(), c.nextMoves);
    EXPECT_EQ(Index(show), c.afterNext);
    // Puts the index back by hand so that the step backwards starts from the row's own position
    // and not from where GoNext left it.
    show->Settings()->ImageIndex = c.index;
    EXPECT_EQ(show->GoPrev(), c.prevMoves);
    EXPECT_EQ(Index(show), c.afterPrev);
    EXPECT_EQ(show->GoAtIndex(-1), false);
    // One past the end is refused as well. For five pictures that is index 5, for none it is index
    // 0. Together with -1 this checks both bounds, and a refused call must leave the index as it
    // was.
    EXPECT_EQ(show->GoAtIndex(c.count), false);
    EXPECT_EQ(Index(show), c.afterPrev);
    End(show);
  }
}

TEST_F(SlideshowTest, AnEmptyShowKeepsTheStartingPicture) {
  auto show = MivoSlideshow::Create(Settings(List({})));
  // Taken before Show, so the comparison below proves that showing an empty list neither replaces
  // the picture nor starts a transition.
  const QImage start = View(show)->GetImage();
  show->Show();
  EXPECT_FALSE(show->CurrentFile());
  EXPECT_EQ(View(show)->GetImage(), start);
  EXPECT_FALSE(IsChanging(View(show)));
}

// Whether a transition runs is decided by the identity of the file object, not by its path.
// Listing one path twice gives two objects, which is what separates the cases here.
TEST_F(SlideshowTest, ThePictureChangesOnlyForAnotherFileObject) {
  const fs::path same = Picture("same.jpg", Qt::red);
  auto show = Start(Settings(List({same, same}), true));
  MivoSlideView* view = View(show);
  ASSERT_TRUE(IsChanging(view));
  FinishChange(view);
  // The same index again refreshes without a transition.
  EXPECT_TRUE(show->GoAtIndex(0));
  EXPECT_FALSE(IsChanging(view));
  // The same file as another object is shown again.
  EXPECT_TRUE(show->GoNext());
  EXPECT_TRUE(IsChanging(view));
  FinishChange(view);

  // One picture with repeat: forward lands on the same file, and nothing changes.
  auto single = Start(Settings(List({same}), true));
  FinishChange(View(single));
  EXPECT_TRUE(single->GoNext());
  EXPECT_EQ(Index(single), 0);
  EXPECT_FALSE(IsChanging(View(single)));
}

TEST_F(SlideshowTest, AutomaticPlayHoldsEachPictureAndEndsAfterTheLast) {
  for (const bool repeat : {false, true}) {
    SCOPED_TRACE(repeat ? "repeating" : "once");
    auto settings = Settings(List(Pictures(3)), repeat);
    // An interval in seconds becomes whole milliseconds with the fraction dropped: 1.2345 s is
    // 1234.5 ms, and the timer is expected to hold 1234.
    settings->Interval = 1.2345;
    auto show = Start(settings);
    MivoSlideView* view = View(show);
    QTimer* timer = show->View()->TimerAutoPlay();
    for (int64_t index : {0, 1, 2}) {
      EXPECT_EQ(Index(show), index);
      EXPECT_FALSE(timer->isActive());  // armed only once the change has completed
      FinishChange(view);
      EXPECT_EQ(timer->interval(), 1234);
      FireTimer(timer);
    }
    // The third firing happens on the last picture, index 2. With repeat it wraps to 0 and the
    // show runs on; without it the index stays at 2 and the show begins to end.
    if (repeat) {
      EXPECT_EQ(Index(show), 0);
      EXPECT_EQ(show->CurrentState(), MivoSlideshow::State::Running);
    } else {
      EXPECT_EQ(Index(show), 2);
      EXPECT_EQ(show->CurrentState(), MivoSlideshow::State::Ending);
    }
    End(show);
  }
}

// A file that holds no picture it can show, a pipe that nobody writes to, a socket, a device or
// a loop of links under a picture's name among them, is passed over without waiting and told
// once the show has ended.
TEST_F(SlideshowTest, APictureThatCannotBeDecodedIsPassedOverAndToldOnceWhenTheShowEnds) {
  // Good pictures stand on both sides of the refused one, so a step forward from 0 must land on 2
  // and a step back from 2 on 0.
  const fs::path before = Picture("before.jpg", Qt::red);
  const fs::path after = Picture("after.jpg", Qt::blue);
  const QString cannot = MC::Msg_ExchangeFormat_CannotOpen() + QStringLiteral(": ");
  std::vector<std::pair<fs::path, QString>> refused;
  for (const BrokenPictures::Case& c : BrokenPictures::All())
    refused.emplace_back(BrokenPictures::Write(pictures_, c.name, c.bytes), BrokenPictures::Told(c));
  const fs::path pipe = pictures_ / "pipe.jpg", socket = pictures_ / "socket.jpg", device = pictures_ / "device.png",
                 self = pictures_ / "self.jpg", one = pictures_ / "one.png";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_TRUE(TestSupport::MakeSocket(socket));
  // Reading this device yields zero bytes without end, so a reader that took it for an ordinary
  // file would never reach the end of the data.
  fs::create_symlink("/dev/zero", device);
  TestSupport::MakeLinkLoops(self, one, pictures_ / "other.png");
  // Opening a pipe for reading normally blocks until somebody opens it for writing. The watchdog
  // has to be created after the pipe and live through the whole loop, because its verdict is asked
  // for after the last round.
  const TestSupport::PipeWatchdog watchdog(pipe);
  for (const fs::path& special : {pipe, socket, device}) refused.emplace_back(special, MC::Msg_Picture_SpecialFile());
  for (const fs::path& loop : {self, one}) refused.emplace_back(loop, MC::Sys_ELOOP());
  for (const auto& [broken, reason] : refused) {
    // Drawn at once, or from the thumbnail the worker made ahead.
    for (const bool ahead : {false, true}) {
      SCOPED_TRACE(broken.filename().string() + (ahead ? " made ahead" : " drawn at once"));
      dialogs_->alerts.clear();
      auto settings = Settings(List({before, broken, after}));
      // With automatic play off, the explicit calls below make the moves, so the expected indexes
      // do not depend on how long the pump runs.
      settings->IsAutoPlay = false;
      auto show = Start(settings);
      MivoSlideView* view = View(show);
      if (ahead) {
        FinishChange(view);
        const auto next = settings->Files()->GetFileAtIndex(1);
        // A refused file also counts as prepared once the worker is done with it. Waiting for that
        // makes sure the failure comes from the worker's attempt and not from one made on this
        // thread.
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return view->HasPreparedFor(next); }));
      }
      // Forward past it, and back past it again: it is told once, when the show has ended.
      ASSERT_TRUE(show->GoNext());
      EXPECT_EQ(Index(show), 2);
      FinishChange(view);
      ASSERT_TRUE(show->GoPrev());
      EXPECT_EQ(Index(show), 0);
      EXPECT_TRUE(dialogs_->alerts.empty());
      End(show);
      // The report is not expected to be there the moment the show closes, so events are pumped
      // until it arrives.
      ASSERT_TRUE(TestSupport::PumpUntil([&] { return !dialogs_->alerts.empty(); }));
      ASSERT_EQ(dialogs_->alerts.size(), 1u);
      const QString told = dialogs_->alerts[0].explanation;
      // The whole text is compared, in the form path, then the cannot-open message, then the
      // reason. Meeting the file twice, once in each direction, must therefore leave a single
      // entry and not a repeated one.
      EXPECT_EQ(told, TextFileIO::PathText(broken) + QStringLiteral(": ") + cannot + reason);
    }
  }
  EXPECT_FALSE(watchdog.Fired()) << "the show waited on the pipe";
  // Automatic play past the last picture it can show ends the show as after the last one.
  const BrokenPictures::Case last = BrokenPictures::All().front();
  // The broken file is last in the list, so when the timer fires on index 0 there is no further
  // picture to show and the show must start ending instead of stopping on the broken one.
  auto show = Start(Settings(List({before, BrokenPictures::Write(pictures_, last.name, last.bytes)})));
  FinishChange(View(show));
  FireTimer(show->View()->TimerAutoPlay());
  EXPECT_EQ(show->CurrentState(), MivoSlideshow::State::Ending);
  End(show);
}

// A file Qt's reader does not take, or refuses part-way, is told in the show's list with the
// catalogue's reason first and the reader's own words only after it.
TEST_F(SlideshowTest, AFileTheReaderRefusesIsToldWithTheCataloguesReasonFirst) {
  const fs::path before = Picture("before.jpg", Qt::red);
  const QString cannot = MC::Msg_ExchangeFormat_CannotOpen() + QStringLiteral(": ");
  // Builds the expected reason through the same catalogue pattern the program uses, with the
  // catalogue's sentence as first argument and Qt's English words as second.
  const auto told = [](const QString& reason, const char* words) {
    return MC::FillMsg(MC::Msg_ReasonWithDetail(), reason, QString::fromLatin1(words));
  };
  // The two cases fail at different stages. The first holds bytes that no reader recognises. The
  // second opens with the BMP signature, so a reader accepts it and then fails on the data that
  // follows.
  const struct Case {
    const char* name;
    QByteArray bytes;
    QString reason;
  } cases[] = {
      {"noise.jpg", QByteArray("no reader knows these bytes"), told(MC::Msg_Picture_UnknownFormat(), "Unsupported image format")},
      {"garbage.bmp", QByteArray("BM") + QByteArray(64, '\x7f'), told(MC::Msg_Picture_DataBroken(), "Unable to read image data")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path refused = BrokenPictures::Write(pictures_, c.name, c.bytes);
    dialogs_->alerts.clear();
    auto settings = Settings(List({before, refused}));
    settings->IsAutoPlay = false;
    auto show = Start(settings);
    FinishChange(View(show));
    // The result is left unchecked because nothing showable lies beyond the refused file. The call
    // is there to make the show meet that file.
    show->GoNext();
    End(show);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !dialogs_->alerts.empty(); }));
    EXPECT_EQ(dialogs_->alerts[0].explanation.toStdString(),
              (TextFileIO::PathText(refused) + QStringLiteral(": ") + cannot + c.reason).toStdString());
  }
}

// A GIF or a JPEG cut short is shown with what it has, drawn at once or made ahead, and named as
// damaged in the list told when the show ends; a whole one is not named.
TEST_F(SlideshowTest, ACutPictureIsShownAndNamedAsDamagedWhenTheShowEnds) {
  const fs::path before = Picture("before.jpg", Qt::red);
  QByteArray jpeg;
  {
    // The inner scope closes the buffer before the bytes are used. QBuffer writes straight into
    // the array it was given, so the encoded picture is complete in jpeg afterwards.
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(MadePictures::Rgb8Pattern(320, 240).save(&buffer, "JPEG", 90));
  }
  const QByteArray gif = MadePictures::Gif(40, 30);
  const struct Case {
    const char* kind;
    QByteArray whole;
    const char* reason;
  } cases[] = {{"gif", gif, "The file ends before its first image does"},
               {"jpg", jpeg, "Premature end of JPEG file"}};
  for (const Case& c : cases) {
    const std::string whole = std::string("whole.") + c.kind, cutName = std::string("cut.") + c.kind;
    const fs::path wholeFile = BrokenPictures::Write(pictures_, whole.c_str(), c.whole);
    // Keeps the first two thirds of the bytes: 900 bytes would become 600. The header survives, so
    // the reader still recognises the format and has something to show before the data runs out.
    const fs::path cut = BrokenPictures::Write(pictures_, cutName.c_str(), c.whole.left(c.whole.size() * 2 / 3));
    for (const bool ahead : {false, true}) {
      SCOPED_TRACE(std::string(c.kind) + (ahead ? " made ahead" : " drawn at once"));
      dialogs_->alerts.clear();
      // The whole picture is shown in the same run as the cut one, so the single entry expected at
      // the end also proves that an undamaged file is not reported.
      auto settings = Settings(List({before, wholeFile, cut}));
      settings->IsAutoPlay = false;
      auto show = Start(settings);
      MivoSlideView* view = View(show);
      // Each round settles the current picture first and then steps to index. Unlike a file that
      // cannot be decoded, the cut one at index 2 is landed on and not skipped.
      for (int64_t index = 1; index <= 2; ++index) {
        FinishChange(view);
        if (ahead) {
          const auto next = settings->Files()->GetFileAtIndex(index);
          ASSERT_TRUE(TestSupport::PumpUntil([&] { return view->HasPreparedFor(next); }));
        }
        ASSERT_TRUE(show->GoNext());
        EXPECT_EQ(Index(show), index);
      }
      FinishChange(view);
      EXPECT_TRUE(dialogs_->alerts.empty());
      End(show);
      ASSERT_TRUE(TestSupport::PumpUntil([&] { return !dialogs_->alerts.empty(); }));
      ASSERT_EQ(dialogs_->alerts.size(), 1u);
      EXPECT_EQ(dialogs_->alerts[0].explanation,
                TextFileIO::PathText(cut) + QStringLiteral(": ") +
                    MC::FillMsg(MC::Msg_Picture_Damaged(), BrokenPictures::EndsEarly(c.reason)));
    }
  }
}

// A slide's damage is told from the decode that made it: each picture of a show made ahead is
// decoded once, on the worker, and the main thread decodes none of them again to find the cut one.
TEST_F(SlideshowTest, EachSlideIsDecodedOnceAndACutOneIsToldFromThatDecode) {
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(MadePictures::Rgb8Pattern(320, 240).save(&buffer, "JPEG", 90));
  }
  const std::vector<fs::path> files = {BrokenPictures::Write(pictures_, "first.jpg", jpeg),
                                       BrokenPictures::Write(pictures_, "second.jpg", jpeg),
                                       BrokenPictures::Write(pictures_, "cut.jpg", jpeg.left(jpeg.size() * 2 / 3))};
  // Both counters are running totals that earlier tests may have raised, so the test notes their
  // values first and compares differences.
  const uint64_t decodes = ThumbnailMaker::PictureDecodes();
  const uint64_t onMainThread = JpegDecoder::MainThreadReads();
  auto settings = Settings(List(files));
  settings->IsAutoPlay = false;
  auto show = Start(settings);
  MivoSlideView* view = View(show);
  for (int64_t index = 1; index <= 2; ++index) {
    FinishChange(view);
    const auto next = settings->Files()->GetFileAtIndex(index);
    // Stepping before the picture is ready would make the main thread decode it, which would spoil
    // both counts below.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return view->HasPreparedFor(next); }));
    ASSERT_TRUE(show->GoNext());
  }
  FinishChange(view);
  // Three files must add exactly three decodes. A second look at the cut file, made only to learn
  // of its damage, would make it four.
  EXPECT_EQ(ThumbnailMaker::PictureDecodes() - decodes, files.size());
  // The first picture, shown before any was made ahead.
  EXPECT_EQ(JpegDecoder::MainThreadReads() - onMainThread, 1u);
  End(show);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !dialogs_->alerts.empty(); }));
  EXPECT_EQ(dialogs_->alerts[0].explanation,
            TextFileIO::PathText(files.back()) + QStringLiteral(": ") +
                MC::FillMsg(MC::Msg_Picture_Damaged(), BrokenPictures::EndsEarly("Premature end of JPEG file")));
}

TEST_F(SlideshowTest, ReturnStopsAutomaticPlayAndGoesOnAtOnceWhenPressedAgain) {
  auto settings = Settings(List(Pictures(3)));
  settings->Interval = 0.5;
  auto show = Start(settings);
  MivoSlideView* view = View(show);
  QTimer* timer = show->View()->TimerAutoPlay();
  FinishChange(view);
  EXPECT_EQ(timer->interval(), 500);

  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_FALSE(settings->IsAutoPlay);
  FireTimer(timer);  // armed before: finds automatic play off
  EXPECT_EQ(Index(show), 0);
  EXPECT_FALSE(IsChanging(view));

  // Switching automatic play back on steps to the next picture immediately and does not wait out
  // another interval. The timer stays idle during that transition and is armed when the change
  // completes.
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_TRUE(settings->IsAutoPlay);
  EXPECT_EQ(Index(show), 1);
  EXPECT_TRUE(IsChanging(view));
  EXPECT_FALSE(timer->isActive());
  FinishChange(view);
  EXPECT_TRUE(timer->isActive());
}

TEST_F(SlideshowTest, KeysMoveAndEndTheShow) {
  auto settings = Settings(List(Pictures(3)));
  settings->IsAutoPlay = false;
  auto show = Start(settings);
  MivoSlideView* view = View(show);
  // The steps build on each other, each starting at the index the one before left. From 0 they go
  // to 1 and 2, the second Right stays at 2 because there is no repeat, Left goes back to 1, and
  // an ordinary letter such as A moves forward like Space.
  const struct {
    Qt::Key key;
    int64_t index;
  } steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Space, 2}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1}, {Qt::Key_A, 2}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.key);
    QTest::keyClick(view, step.key);
    EXPECT_EQ(Index(show), step.index);
    FinishChange(view);
  }
  EXPECT_EQ(show->CurrentState(), MivoSlideshow::State::Running);
  EXPECT_FALSE(settings->IsAutoPlay);

  // Escape makes the first request to close, so the show is fading here and not yet finished.
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_EQ(show->CurrentState(), MivoSlideshow::State::Ending);
}

TEST_F(SlideshowTest, APressOnThePictureEndsTheShowAndAClosedWindowAnswersNothing) {
  auto settings = Settings(List(Pictures(3)));
  auto show = Start(settings);
  // Guarded pointers, because the window is destroyed during the test. They turn null at that
  // moment, which is how the deletion is observed at the end.
  QPointer<WinMivoSlideShow> window = show->View();
  QPointer<MivoSlideView> view = View(show);
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(300, 200));
  EXPECT_EQ(show->CurrentState(), MivoSlideshow::State::Ending);
  FinishFade(window);
  ASSERT_TRUE(window);  // deleted later
  EXPECT_TRUE(window->IsClosed());
  EXPECT_EQ(show->CurrentState(), MivoSlideshow::State::Finished);

  // The window is closed but its objects still exist until the deferred deletion runs. Input and
  // status calls arriving in that gap must change neither the index nor the state.
  QTest::keyClick(view, Qt::Key_Right);
  QTest::mouseClick(window, Qt::LeftButton);
  window->StatusChanged();
  EXPECT_EQ(Index(show), 0);
  EXPECT_EQ(show->CurrentState(), MivoSlideshow::State::Finished);
  // Delivers the pending deletion explicitly, since deleteLater only posts an event. Until this
  // call the window pointer must still be valid.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(window);
}

TEST_F(SlideshowTest, TheFirstRequestFadesTheShowOutAndTheMarksAreActedOnOnceWhenItHasClosed) {
  for (const bool secondRequest : {false, true}) {
    SCOPED_TRACE(secondRequest ? "a second request during the fade" : "the fade runs out");
    dialogs_->alerts.clear();
    dialogs_->alertAnswers = {AlertButton::Cancel};
    const auto list = List(Pictures(2));
    auto settings = Settings(list);
    // One trash mark gives the end of the show something to ask about. The number of alerts then
    // tells how many times the marks were acted on.
    settings->ItemStatus(list->GetFileAtIndex(1))->IsDeleted = true;
    auto show = Start(settings);
    QPointer<WinMivoSlideShow> window = show->View();
    QPointer<WinMivoSlideshowController> controller;
    // The controller is a top-level window of its own, so it is searched for among the
    // application's windows. Closed ones are passed over, as one from the previous round may still
    // be awaiting deletion.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* bar = dynamic_cast<WinMivoSlideshowController*>(top); bar && !bar->IsClosed()) controller = bar;
    ASSERT_TRUE(controller);

    // Close returns false while the show is still fading and true once it is closed. The first
    // request already closes the controller, but the question about the marks has to wait for the
    // window.
    EXPECT_FALSE(show->Close());
    EXPECT_TRUE(controller->IsClosed());
    EXPECT_EQ(window->CurrentPhase(), FadingWindow::Phase::FadingOut);
    EXPECT_FALSE(show->IsClosed());
    EXPECT_TRUE(dialogs_->alerts.empty());

    if (secondRequest)
      EXPECT_TRUE(show->Close());
    else
      FinishFade(window);
    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(dialogs_->alerts.size(), 1u);
    EXPECT_TRUE(show->IsClosed());
    EXPECT_FALSE(show->View());
    EXPECT_EQ(show->CurrentState(), MivoSlideshow::State::Finished);
    // Closing a finished show again reports success and must not ask a second time.
    EXPECT_TRUE(show->Close());
    EXPECT_EQ(dialogs_->alerts.size(), 1u);
    // Only this test holds the show now: both windows let go when they closed.
    EXPECT_EQ(show.use_count(), 1);
  }
}

// The slide view starts at the window's origin and has the window's full 600 by 400, so no strip
// is reserved for a menu bar.
TEST_F(SlideshowTest, AWindowedShowIsAPlainWindowWithoutABar) {
  auto show = Start(Settings(List(Pictures(1))));
  WinMivoSlideShow* window = show->View();
  EXPECT_FALSE(window->isFullScreen());
  EXPECT_EQ(window->size(), QSize(600, 400));
  EXPECT_EQ(window->minimumSize(), QSize(64, 64));
  EXPECT_EQ(window->windowTitle(), MC::SlideShow());
  EXPECT_FALSE(window->FullScreenMenuBar());
  EXPECT_EQ(window->SlideView()->geometry(), QRect(0, 0, 600, 400));
}

TEST_F(SlideshowTest, ThePictureAheadIsDecodedOnTheWorkerAndUsedOnlyAtItsSize) {
  const auto list = List(Pictures(3));
  auto settings = Settings(list);
  settings->IsAutoPlay = false;  // no step of its own while the worker runs
  auto show = Start(settings);
  MivoSlideView* view = View(show);
  // The first picture has nobody to prepare it in advance, so it is drawn once on the main thread.
  // The second, fetched after the worker is done, must add no drawing there.
  EXPECT_EQ(Counting(list->GetFileAtIndex(0)).mainThreadPlots, 1);
  FinishChange(view);
  const auto second = list->GetFileAtIndex(1);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return view->HasPreparedFor(second); }));
  ASSERT_TRUE(show->GoNext());
  EXPECT_EQ(Counting(second).mainThreadPlots, 0);
  // Draws the same file on this thread at the same size and background, as a reference for the
  // worker's result. The count is checked before this, because this drawing takes place on the
  // main thread too.
  ProbeSlideView synchronous;
  synchronous.resize(view->size());
  synchronous.BackgroundColor = view->BackgroundColor;
  // Compared while the transition is still running, when the incoming picture is held as the next
  // image.
  EXPECT_EQ(view->GetImageNext(), synchronous.OpenImage(second));

  // Prepared for the old size: after a resize the third picture is drawn here.
  FinishChange(view);
  const auto third = list->GetFileAtIndex(2);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return view->HasPreparedFor(third); }));
  show->View()->resize(500, 300);
  // The new window size reaches the slide view through the event loop, so the test waits for it
  // before asking what is still prepared.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return view->size() == QSize(500, 300); }));
  // A prepared picture is only valid for the size it was made for. The one made at 600 by 400 no
  // longer counts at 500 by 300, so the step below draws it anew on the main thread.
  EXPECT_FALSE(view->HasPreparedFor(third));
  ASSERT_TRUE(show->GoNext());
  EXPECT_EQ(Counting(third).mainThreadPlots, 1);
  EXPECT_EQ(view->GetImageNext().size(), QSize(500, 300));
}

// The picture ahead, read on the worker from a share whose server stopped answering, does not
// hold the show's close: the read is let go, and what it brings once the share answers finds no
// show to take it.
TEST_F(SlideshowTest, AShowClosesWhileThePictureAheadWaitsOnAShare) {
  TestSupport::ScopedTempDir served;
  std::vector<fs::path> files;
  for (int i = 0; i < 3; ++i) {
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i * 90, 200, 200));
    const std::string name = "s" + std::to_string(i) + ".jpg";
    ASSERT_TRUE(image.save(QString::fromStdString((served.Path() / name).native())));
    // The pictures are written to the served folder but listed by their path below the mount
    // point, so reading them goes through the share. Those paths lead to the files only once the
    // mount is up, which is why the list is built after it.
    files.push_back(home_.Path() / "share" / name);
  }
  TestSupport::StoppableBindfs fuse(served.Path(), home_.Path() / "share");
  if (!fuse.Mounted()) GTEST_SKIP() << fuse.WhyNot();
  const auto list = List(files);
  auto settings = Settings(list);
  settings->IsAutoPlay = false;
  auto show = Start(settings);
  QPointer<WinMivoSlideShow> window = show->View();
  MivoSlideView* view = View(show);
  FinishChange(view);
  // The second picture has to be ready before the share is stopped, or the step to it would itself
  // wait on the share.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return view->HasPreparedFor(list->GetFileAtIndex(1)); }));

  fuse.Stop();
  // Both results are kept in variables and judged after the share runs again, so a failure is
  // reported with the share answering.
  bool waited = false;
  bool rescued = false;
  {
    // If the close did block on the share, this would start the share again after 60 seconds. The
    // test then ends with a failure instead of hanging.
    TestSupport::Watchdog dog([&] { fuse.Go(); }, std::chrono::seconds(60));
    // The second picture, read while the share answered, shown: the third is asked of the
    // worker, which waits on the share.
    EXPECT_TRUE(show->GoNext());
    FinishChange(view);
    // Waits up to 20 seconds for a thread to be stuck in a file access. Without this the close
    // could come before the worker had begun reading, and the test would prove nothing.
    waited = TestSupport::PumpUntil([] { return TestSupport::AThreadWaitsInAFileLook(); }, 20000);
    EXPECT_FALSE(show->Close());
    FinishFade(window);
    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(show->CurrentState(), MivoSlideshow::State::Finished);
    // The watchdog is ended before it is asked whether it fired, so the answer covers exactly the
    // steps above.
    dog.End();
    rescued = dog.Fired();
  }
  fuse.Go();
  EXPECT_TRUE(waited) << "the picture ahead was never read from the share";
  EXPECT_FALSE(rescued) << "the close waited on the stopped share";
}

// The end of a show at 09:05 on 3 March 2021.
class SlideshowFinishTest : public SlideshowTest {
 protected:
  SlideshowFinishTest() {
    // The test clock counts in microseconds, hence the factor of 1000 on Qt's milliseconds. The 30
    // seconds do not show up in the pickup's name, which stops at the minute.
    clock_->wall = QDateTime(QDate(2021, 3, 3), QTime(9, 5, 30)).toMSecsSinceEpoch() * 1000;
  }
  // Runs a show of files with the marks given, to its end.
  void RunShow(const std::shared_ptr<OFList>& list, std::initializer_list<int> pickups, std::initializer_list<int> trash) {
    auto settings = Settings(list);
    for (int i : pickups) settings->ItemStatus(list->GetFileAtIndex(i))->IsPickedup = true;
    for (int i : trash) settings->ItemStatus(list->GetFileAtIndex(i))->IsDeleted = true;
    End(Start(settings));
  }
  // The name expected for the fixed clock is the show's title, then 20210303_0905, the suffix if
  // there is one, and the extension.
  static fs::path PickupFile(const char* suffix = "") {
    return SpFolders::Pickups() / (MC::SlideShow() + QStringLiteral("20210303_0905") + QLatin1String(suffix) +
                                   QStringLiteral(".pickup")).toStdString();
  }
  // Returns bare names, sorted because a directory is listed in no particular order. It throws if
  // the trash folder does not exist, so call it only after something has been trashed.
  std::vector<fs::path> Trashed() const {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(data_.Path() / "Trash" / "files")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(SlideshowFinishTest, PicturesMarkedForPickupGoIntoANewPickupShownInAFolderWindow) {
  const auto files = Pictures(3);
  RunShow(List(files), {0, 2}, {});
  ASSERT_TRUE(fs::exists(PickupFile()));
  ASSERT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 1);
  const auto pickup = std::dynamic_pointer_cast<OrvelPickUpFolder>(FolderViewerMng::ViewerMng_GetViewerAtIndex(0)->Folder());
  ASSERT_TRUE(pickup);
  ASSERT_EQ(pickup->Count(), 2);
  // The pickup numbers its contents from 1, so marks 0 and 2 appear as entries 1 and 2, in list
  // order and without a gap for the unmarked picture.
  EXPECT_EQ(pickup->GetContentsAtNum(1)->FolderItem(), files[0]);
  EXPECT_EQ(pickup->GetContentsAtNum(2)->FolderItem(), files[2]);
  EXPECT_TRUE(dialogs_->alerts.empty());
  for (const auto& file : files) EXPECT_TRUE(fs::exists(file));

  // The clock stands still, so a second show ends in the same minute and its name is already
  // taken. The new pickup gets the suffix _2 and the first is not overwritten.
  RunShow(List(files), {1}, {});
  EXPECT_TRUE(fs::exists(PickupFile("_2")));
}

TEST_F(SlideshowFinishTest, PicturesMarkedForTheTrashGoThereWhenTheUserAgrees) {
  // Cancel comes first and must leave the files in place. The trash is looked at only after both
  // rounds, so it holds just what the agreed round moved.
  for (const AlertButton answer : {AlertButton::Cancel, AlertButton::Action}) {
    SCOPED_TRACE(answer == AlertButton::Action ? "OK" : "Cancel");
    dialogs_->alerts.clear();
    dialogs_->alertAnswers = {answer};
    const auto files = Pictures(4);
    const auto list = List(files);
    fs::remove(files[3]);  // marked, then deleted meanwhile
    RunShow(list, {}, {0, 1, 3});
    ASSERT_EQ(dialogs_->alerts.size(), 1u);
    const AlertRequest& ask = dialogs_->alerts[0];
    // The count is of marks, not of files still present: pictures 0, 1 and 3 are marked, and the
    // vanished one is still included in the three.
    EXPECT_EQ(ask.message, QStringLiteral("ゴミ箱チェックのつけられたファイルが3項目あります"));
    EXPECT_EQ(ask.explanation, QStringLiteral("これらを全てゴミ箱に移動してもよろしいですか?"));
    EXPECT_EQ(ask.actionCaption, QStringLiteral("OK"));
    EXPECT_EQ(ask.cancelCaption, QStringLiteral("キャンセル"));
    EXPECT_TRUE(ask.destructive) << "Return keeps the files";
    EXPECT_EQ(ask.iconIndex, 2);
    const bool moved = answer == AlertButton::Action;
    EXPECT_EQ(fs::exists(files[0]), !moved);
    EXPECT_EQ(fs::exists(files[1]), !moved);
    EXPECT_TRUE(fs::exists(files[2]));
    EXPECT_FALSE(fs::exists(PickupFile()));
  }
  // The missing p3 leaves no entry in the trash and does not keep the other two from being moved.
  EXPECT_EQ(Trashed(), (std::vector<fs::path>{"p0.jpg", "p1.jpg"}));
}

TEST_F(SlideshowFinishTest, APictureMarkedForBothIsRegisteredThenTrashed) {
  const auto files = Pictures(1);
  dialogs_->alertAnswers = {AlertButton::Action};
  RunShow(List(files), {0}, {0});
  EXPECT_FALSE(fs::exists(files[0]));
  EXPECT_EQ(Trashed(), std::vector<fs::path>{"p0.jpg"});
  // Reads the pickup back from disk. It must still hold its one entry although the picture has
  // since gone to the trash, which shows that the registration came first.
  const auto pickup = MakeFile<OrvelPickUpFolder>(PickupFile());
  EXPECT_EQ(pickup->Count(), 1);
}

TEST_F(SlideshowFinishTest, NoMarksNoPickupAndNoQuestion) {
  RunShow(List(Pictures(2)), {}, {});
  EXPECT_TRUE(dialogs_->alerts.empty());
  // The pickup folder itself must exist here, as is_empty throws for a missing path. The check is
  // that no pickup was written into it.
  EXPECT_TRUE(fs::is_empty(SpFolders::Pickups()));
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 0);
}

TEST_F(SlideshowFinishTest, WithoutAPickupFolderTheFailureIsLoggedAndTheQuestionStillComes) {
  const fs::path pickups = SpFolders::AppPrefFolder() / MC::WorkingPickup().toStdString();
  // An ordinary file takes the name the pickup folder needs, so the folder can neither be created
  // nor written to.
  std::ofstream(pickups) << "not a folder";
  // Empties the log first, so the count below covers this run alone.
  log_.Take();
  RunShow(List(Pictures(2)), {0}, {1});
  EXPECT_EQ(log_.Take(QStringLiteral("!MivoSlideshow.OnFinish")).size(), 1);
  // The pickup of picture 0 has failed by now, yet the trash question for picture 1 must still be
  // asked: one failing step does not cancel the next.
  EXPECT_EQ(dialogs_->alerts.size(), 1u);
}

}  // namespace
}  // namespace SlideshowTest
