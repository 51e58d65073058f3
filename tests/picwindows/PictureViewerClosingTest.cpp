// The questions before a picture viewer window or tab closes, and the arrow keys that step
// through the tabs.
#include "ViewerDialogScript.h"

#include "support/FakeViewerServices.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureViewerTabBar.h"

#include "core/MainThread.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "tasks/Task.h"
#include "viewer/ItemStatusStack.h"
#include "viewer/ItemStatusTable.h"

#include <QKeyEvent>

#include <cerrno>
#include <chrono>
#include <future>
#include <utility>

namespace PicwindowsTest {

// Drives picture viewers through closing with scripted answers, then checks which tabs are left,
// what was asked and what reached the disk. The answers are queued in dialogs_->alertAnswers
// before a close, and dialogs_->alerts keeps the requests in the order they came, so a test that
// closes repeatedly clears that list before it compares the whole of it. Saves go through the
// installed PictureOutputService; the tests put in writers that fail or that wait for the main
// thread, and hold the ServiceScope across the close. The last test sends arrow keys to the window
// and follows the current tab.
class PictureViewerClosingTest : public ViewerDialogFixture {
 protected:
  static int64_t Tabs(const std::shared_ptr<PictureViewerInterface>& viewer) {
    return viewer->Status()->StatusTable()->StackCount();
  }
  // One string per alert, "message / explanation / icon index", so that a single comparison checks
  // the wording, the number and the order of the questions.
  QStringList AlertTexts() const {
    QStringList texts;
    for (const AlertRequest& a : dialogs_->alerts)
      texts << a.message + QStringLiteral(" / ") + a.explanation + QStringLiteral(" / ") + QString::number(a.iconIndex);
    return texts;
  }
  // Reads the file again from the home folder instead of asking the tab, so it tells whether a
  // save arrived. The bounds leave room for JPEG loss: an exact red would not survive the
  // encoding. The picture must be at least 21 x 16 for the pixel to exist.
  bool IsRed(const char* name) const {
    const QColor c = PictureViewerMng::OpenPicture(home_.Path() / name).pixelColor(20, 15);
    return c.red() > 220 && c.green() < 40;
  }
};

// A writer that fails.
class FailingWriteOnClose : public Task {
 public:
  // The default failure carries plain text; the full disk test hands in a SystemError instead,
  // whose message comes from errno.
  explicit FailingWriteOnClose(TaskOutcome failure = TaskOutcome::Failed(QStringLiteral("No space left on device")))
      : failure_(std::move(failure)) {}

 protected:
  // The failure travels in the outcome alone: nothing is thrown, nothing is written, and the
  // returned value is empty.
  Variant RunTask(const Variant&) override {
    SetOutcome(failure_);
    return {};
  }

 private:
  TaskOutcome failure_;
};

// The program's own write, begun only once the main thread has run meanwhile (during() there):
// a write that held the main thread would wait for itself, and fails after a long bound.
class WriteAfterAMainThreadTurn : public Task {
 public:
  // An empty during is allowed: the write then still waits for a turn of the main thread but does
  // nothing in it.
  WriteAfterAMainThreadTurn(std::shared_ptr<Task> write, std::function<void()> during)
      : write_(std::move(write)), during_(std::move(during)) {}

 protected:
  // Must run off the main thread, since it blocks until a function posted there has run.
  Variant RunTask(const Variant& param) override {
    // Shared with the posted function, which may still run after the wait below has given up and
    // this call has returned.
    const auto turned = std::make_shared<std::promise<void>>();
    std::future<void> seen = turned->get_future();
    MainThread::Post([turned, during = during_] {
      if (during)
        during();
      // Set only after during() has finished, so whatever it records is complete, and describes
      // the state before the write, when the worker goes on.
      turned->set_value();
    });
    // The bound turns a main thread that is stuck waiting for this write into a failed save with a
    // telling message, where the test would otherwise hang.
    if (seen.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      SetOutcome(TaskOutcome::Failed(QStringLiteral("the main thread did not turn during the write")));
      return {};
    }
    // Run right here on the same thread, not posted: a one-worker manager could not start it while
    // this task occupies the worker.
    write_->Run(param);
    // Hands on the inner result, so a write that fails is not taken for a success by the closing
    // code.
    SetOutcome(write_->Outcome());
    return {};
  }

 private:
  std::shared_ptr<Task> write_;
  std::function<void()> during_;
};

// Each save of the viewers written as WriteAfterAMainThreadTurn; during() sees the first.
std::shared_ptr<TestSupport::FakePictureOutput> WritingAfterATurn(std::function<void()> during) {
  auto output = std::make_shared<TestSupport::FakePictureOutput>();
  output->makeSavePicture = [during = std::move(during)](const QImage& picture, const std::filesystem::path& file,
                                                         const std::shared_ptr<OrvelGraphicsExporterIF>& exporter,
                                                         bool newFile) mutable {
    // Taken from a fresh FakePictureOutput without a hook; asking the output being set up here
    // would lead back into this function.
    const std::shared_ptr<Task> write =
        TestSupport::FakePictureOutput().MakeSavePicture(picture, file, exporter, newFile, {}, std::nullopt);
    // The exchange leaves during empty after the first call, which is why the function is mutable.
    // With saves of c and then a, only the write of c runs it.
    return std::static_pointer_cast<Task>(MakeTask<WriteAfterAMainThreadTurn>(write, std::exchange(during, nullptr)));
  };
  return output;
}

TEST_F(PictureViewerClosingTest, AWindowOfSeveralTabsAsksFirstThenEachEditedTabFromTheLast) {
  const auto viewer = Viewer({"a.jpg", "b.jpg", "c.jpg"});
  const QString question = QStringLiteral("このウインドウでは現在3枚の画像を開いています。これらを全て閉じてよろしいですか？");

  // A single answer is enough: cancelling the window's question ends the close before any tab is
  // asked about.
  dialogs_->alertAnswers = {AlertButton::Cancel};
  EXPECT_FALSE(viewer->Close(true));
  EXPECT_EQ(AlertTexts(), QStringList({question + QStringLiteral(" / 編集中の画像はありません / 1")}));
  EXPECT_EQ(dialogs_->alerts[0].actionCaption, QStringLiteral("OK"));
  EXPECT_EQ(dialogs_->alerts[0].cancelCaption, QStringLiteral("キャンセル"));
  EXPECT_EQ(Tabs(viewer), 3);

  // A tab restored with the window and never shown: its picture is not opened for the question.
  const auto table = viewer->Status()->StatusTable();
  // Index 3 is one past the last of the three tabs, so the new one goes to the end and a, b and c
  // keep their places.
  table->InsertNewStack(false, 3);
  const auto restored = Tab(viewer, 3);
  restored->File = Jpeg("d.jpg", false, 40, 30);
  dialogs_->alertAnswers = {AlertButton::Cancel};
  EXPECT_FALSE(viewer->Close(true));
  EXPECT_EQ(dialogs_->alerts.back().message,
            QStringLiteral("このウインドウでは現在4枚の画像を開いています。これらを全て閉じてよろしいですか？"));
  EXPECT_EQ(restored->Img, nullptr);
  // Back to three tabs, so the question text built at the top, with its count of 3, fits the next
  // close as well.
  table->RemoveStack(3);

  Edit(Tab(viewer, 0));
  Edit(Tab(viewer, 2));
  dialogs_->alerts.clear();
  // In the order asked: OK to the window, "do not save" for c, cancel for a. The unedited b uses
  // up no answer.
  dialogs_->alertAnswers = {AlertButton::Action, AlertButton::Alternate, AlertButton::Cancel};
  // False although two tabs have gone: a cancel at a tab stops the closing there and does not
  // bring back those already closed.
  EXPECT_FALSE(viewer->Close(true));
  const QString tabQuestion = QStringLiteral(" / 保存しないと画像に加えた変更は失われます。 / 2");
  EXPECT_EQ(AlertTexts(), QStringList({question + QStringLiteral(" / 編集中の画像は保存するかどうか選択できます。 / 1"),
                                       QStringLiteral("画像「c.jpg」は編集されています。変更を保存しますか？") + tabQuestion,
                                       QStringLiteral("画像「a.jpg」は編集されています。変更を保存しますか？") + tabQuestion}));
  EXPECT_EQ(dialogs_->alerts[1].actionCaption, QStringLiteral("保存"));
  EXPECT_EQ(dialogs_->alerts[1].cancelCaption, QStringLiteral("キャンセル"));
  EXPECT_EQ(dialogs_->alerts[1].alternateCaption, QStringLiteral("保存しない"));
  // c dropped its edits, b had none, a was kept.
  EXPECT_EQ(Tabs(viewer), 1);
  EXPECT_EQ(Tab(viewer, 0)->GetDisplayName(), QStringLiteral("a.jpg"));
  EXPECT_FALSE(viewer->IsClosed());
}

TEST_F(PictureViewerClosingTest, TheAnswerToTheTabQuestionDecidesWhetherItCloses) {
  struct Case {
    const char* name;
    std::deque<AlertButton> buttons;
    // Also decides what is expected of the dialogs: one Save As and the error text when set,
    // neither when not.
    bool failingWriter;
    bool closed;
    // Apart from closed, because a tab may close without a write, as it does for "do not save".
    bool written;
  };
  const Case cases[] = {
      {"save: written before the tab closes", {AlertButton::Action}, false, true, true},
      // The failure is told, then the Save As dialog is cancelled.
      {"save failing, save as cancelled", {AlertButton::Action, AlertButton::Action}, true, false, false},
      {"do not save", {AlertButton::Alternate}, false, true, false},
      {"cancel", {AlertButton::Cancel}, false, false, false},
      {"no answer (a failed dialog)", {kNoButton}, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case needs an untouched a.jpg: the first one leaves it red on disk, and the later ones
    // expect it not to be.
    const auto viewer = Viewer({"a.jpg"});
    Edit(Tab(viewer, 0));
    auto output = std::make_shared<TestSupport::FakePictureOutput>();
    if (c.failingWriter)
      output->makeSavePicture = [](const QImage&, const std::filesystem::path&,
                                   const std::shared_ptr<OrvelGraphicsExporterIF>&, bool) {
        return std::static_pointer_cast<Task>(MakeTask<FailingWriteOnClose>());
      };
    // Declared inside the loop, so a failing writer does not reach into the next case.
    ServiceScope outputScope = PictureOutputService::Install(output);
    dialogs_->alerts.clear();
    dialogs_->typedSaveAsks.clear();
    dialogs_->alertAnswers = c.buttons;
    EXPECT_EQ(viewer->Close(true), c.closed);
    EXPECT_EQ(viewer->IsClosed(), c.closed);
    EXPECT_EQ(IsRed("a.jpg"), c.written);
    EXPECT_EQ(dialogs_->typedSaveAsks.size(), c.failingWriter ? 1u : 0u);
    EXPECT_EQ(AlertTexts().join(QLatin1Char('\n')).contains(QStringLiteral("No space left on device")), c.failingWriter);
    // A tab that stays must keep its edits, whether the save failed or the question was cancelled.
    if (!c.closed) {
      EXPECT_TRUE(Tab(viewer, 0)->GetImg()->IsEditted());
    }
    // Closes without asking, for the cases whose viewer stayed open with edits.
    viewer->Close(false);
  }

  // One tab without edits closes unasked.
  const auto plain = Viewer({"b.jpg"});
  dialogs_->alerts.clear();
  EXPECT_TRUE(plain->Close(true));
  EXPECT_TRUE(plain->IsClosed());
  EXPECT_TRUE(dialogs_->alerts.empty());
}

// The save on closing fails for lack of room: the Save As that follows starts in a folder that
// can take the picture (the user's Pictures, else home), never the full one, with the tab's name.
TEST_F(PictureViewerClosingTest, SaveAsAfterAFullDiskProposesAFolderThatCanTakeIt) {
  // An ordinary folder; it counts as full only because the writer below answers ENOSPC. It has to
  // exist before a.jpg is put into it.
  std::filesystem::create_directory(home_.Path() / "Full");
  // The order matters: the Pictures folder made in the second pass stays, so the pass without one
  // has to come first.
  for (const bool pictures : {false, true}) {
    SCOPED_TRACE(pictures ? "with a Pictures folder" : "without one");
    if (pictures)
      std::filesystem::create_directory(home_.Path() / "Pictures");
    const auto viewer = Viewer({"Full/a.jpg"});
    Edit(Tab(viewer, 0));
    auto output = std::make_shared<TestSupport::FakePictureOutput>();
    output->makeSavePicture = [](const QImage&, const std::filesystem::path&,
                                 const std::shared_ptr<OrvelGraphicsExporterIF>&, bool) {
      return std::static_pointer_cast<Task>(MakeTask<FailingWriteOnClose>(TaskOutcome::SystemError(ENOSPC)));
    };
    ServiceScope outputScope = PictureOutputService::Install(output);
    dialogs_->alerts.clear();
    dialogs_->typedSaveAsks.clear();
    // Save, then OK to the failure; the Save As dialog is cancelled.
    dialogs_->alertAnswers = {AlertButton::Action, AlertButton::Action};
    EXPECT_FALSE(viewer->Close(true));
    EXPECT_TRUE(AlertTexts().join(QLatin1Char('\n')).contains(TextFileIO::ErrnoText(ENOSPC)));
    ASSERT_EQ(dialogs_->typedSaveAsks.size(), 1u);
    EXPECT_EQ(dialogs_->typedSaveAsks[0].folder, pictures ? home_.Path() / "Pictures" : home_.Path());
    EXPECT_EQ(dialogs_->typedSaveAsks[0].suggestedName, QStringLiteral("a.jpg"));
    viewer->Close(false);
  }
}

TEST_F(PictureViewerClosingTest, ATabSavedOnClosingIsWrittenWhileTheWindowRunsAndClosesOnceWritten) {
  const auto viewer = Viewer({"a.jpg", "b.jpg", "c.jpg"});
  Edit(Tab(viewer, 1));
  // Blue, so that c's picture landing in b.jpg by mistake would not pass for b's red one.
  Edit(Tab(viewer, 2), Qt::blue);
  // Makes b the current tab, the one that CloseTab(-1) below closes.
  Table(viewer)->ChangeStack(1);
  // Seen on the main thread while b is written.
  struct During {
    // Each start value is the opposite of, or differs from, what is expected later, so the test
    // fails if the function never runs on the main thread.
    int64_t tabs = -1;
    bool written = true;
    bool closedAgain = true;
    size_t alerts = 0;
  };
  const auto during = std::make_shared<During>();
  ServiceScope outputScope = PictureOutputService::Install(WritingAfterATurn([this, viewer, during] {
    during->tabs = Tabs(viewer);
    during->written = IsRed("b.jpg");
    // A close from elsewhere meanwhile (a quit) is refused unasked: b is not written twice.
    during->closedAgain = viewer->CloseTab(1);
    during->alerts = dialogs_->alerts.size();
    // A tab before it goes meanwhile (its picture unreadable, say).
    Table(viewer)->RemoveStack(0);
  }));
  dialogs_->alertAnswers = {AlertButton::Action};
  // While b is written, a is removed and b moves from index 1 to 0, c from 2 to 1. Closing by the
  // index known before the write would therefore hit c and lose its edits.
  EXPECT_TRUE(viewer->CloseTab(-1));
  EXPECT_EQ(during->tabs, 3);
  EXPECT_FALSE(during->written);
  EXPECT_FALSE(during->closedAgain);
  EXPECT_EQ(during->alerts, 1u);
  EXPECT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_TRUE(IsRed("b.jpg"));
  // b closed, not the tab that took its place: c keeps its edits.
  EXPECT_EQ(Names(viewer), QStringLiteral("*c.jpg"));
  EXPECT_TRUE(Tab(viewer, 0)->GetImg()->IsEditted());
}

TEST_F(PictureViewerClosingTest, AWindowClosingWithSavesClosesTheTabsAskedAboutAndThoseThatCameMeanwhile) {
  const auto viewer = Viewer({"a.jpg", "b.jpg", "c.jpg"});
  Edit(Tab(viewer, 0));
  Edit(Tab(viewer, 2));
  // While c is written a picture handed over opens in a new tab, which closes too.
  ServiceScope outputScope =
      PictureOutputService::Install(WritingAfterATurn([this, viewer] { viewer->OpenTab(Jpeg("d.jpg", false, 40, 30)); }));
  // One answer for the window, one for c and one for a. Neither b nor the d that arrives later has
  // edits, so neither is asked about.
  dialogs_->alertAnswers = {AlertButton::Action, AlertButton::Action, AlertButton::Action};
  EXPECT_TRUE(viewer->Close(true));
  EXPECT_TRUE(viewer->IsClosed());
  QStringList asked;
  for (const AlertRequest& a : dialogs_->alerts)
    asked << a.message;
  // The count stays at 3 because the window's question came before d was opened.
  EXPECT_EQ(asked, QStringList({QStringLiteral("このウインドウでは現在3枚の画像を開いています。これらを全て閉じてよろしいですか？"),
                                QStringLiteral("画像「c.jpg」は編集されています。変更を保存しますか？"),
                                QStringLiteral("画像「a.jpg」は編集されています。変更を保存しますか？")}));
  EXPECT_TRUE(IsRed("c.jpg"));
  EXPECT_TRUE(IsRed("a.jpg"));
}

TEST_F(PictureViewerClosingTest, TheArrowKeysStepThroughTheTabsRound) {
  const auto viewer = Viewer({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
  WinPictureViewer* window = Window(viewer);
  const auto table = viewer->Status()->StatusTable();
  // sendEvent delivers straight to the window and returns once it is handled, so the accepted flag
  // can be read at once, whatever has the focus.
  const auto press = [window](int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
    return event.isAccepted();
  };
  struct Case {
    const char* name;
    int64_t from;
    int key;
    int64_t to;
  };
  // Left and right wrap round: from 0 to 3 and from 3 to 0 with four tabs. The other keys leave
  // the tab alone but are expected to be accepted too.
  const Case cases[] = {
      {"left on the first", 0, Qt::Key_Left, 3},   {"right on the last", 3, Qt::Key_Right, 0},
      {"right", 1, Qt::Key_Right, 2},              {"left", 2, Qt::Key_Left, 1},
      {"up", 1, Qt::Key_Up, 1},                    {"down", 1, Qt::Key_Down, 1},
      {"return", 2, Qt::Key_Return, 2},            {"escape", 2, Qt::Key_Escape, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets its own start, so none depends on where the one before ended; the redraw
    // brings the window in line with the table before the key is sent.
    table->ChangeStack(c.from);
    viewer->Redraw();
    EXPECT_TRUE(press(c.key));
    EXPECT_EQ(table->CrIndex(), c.to);
    // The window follows: its tab bar and title.
    EXPECT_EQ(window->MTab()->CrIndex(), c.to);
    EXPECT_EQ(window->windowTitle(), MC::Orvel() + QStringLiteral(" ") + Tab(viewer, c.to)->GetDisplayName());
  }

  // With one tab the step has nowhere to go: the index stays 0, and the key still counts as
  // handled.
  const auto single = Viewer({"e.jpg"});
  WinPictureViewer* alone = Window(single);
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QCoreApplication::sendEvent(alone, &left);
  EXPECT_TRUE(left.isAccepted());
  EXPECT_EQ(single->Status()->StatusTable()->CrIndex(), 0);
}

}  // namespace PicwindowsTest
