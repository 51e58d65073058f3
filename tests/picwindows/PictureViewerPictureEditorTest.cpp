// The tab's editor and the edit executor: the lock from posting to landing, the landing on the
// main thread, and the faults of edits that answer nothing, throw, edit their input or are
// cancelled before they run.
#include "PictureEditFixture.h"

#include "core/ErrMng.h"
#include "core/MainThread.h"
#include "support/LogCapture.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

namespace PicwindowsTest {

using PictureViewerMng::TPicEditTaskExecutor;

class PictureViewerPictureEditorTest : public PictureEditFixture {
 protected:
  std::shared_ptr<TPicEditTaskExecutor> Posted() {
    return std::dynamic_pointer_cast<TPicEditTaskExecutor>(Current()->GetEditor()->GetCrTask());
  }
};

TEST_F(PictureViewerPictureEditorTest, TheEditorIsMadeOnceAndLetsGoOfAGoneState) {
  auto status = std::make_shared<PictureViewerStatus>();
  const std::shared_ptr<PictureViewerPictureEditor> editor = status->GetEditor();
  EXPECT_EQ(status->GetEditor(), editor);
  EXPECT_EQ(Current()->GetEditor(), Current()->GetEditor());
  status.reset();
  const auto owner = std::make_shared<int>(0);
  EXPECT_FALSE(editor->EditStart(owner));
  EXPECT_EQ(editor->EditEnd(owner, original_), TaskOutcome::Locked());
  EXPECT_TRUE(editor->Picture().isNull());
  editor->UpdateView();  // does nothing
}

TEST_F(PictureViewerPictureEditorTest, OnlyTheLockOwnerEndsAnEdit) {
  const std::shared_ptr<PictureViewerPictureEditor> editor = Current()->GetEditor();
  const auto owner = std::make_shared<int>(0);
  const auto other = std::make_shared<int>(0);
  ASSERT_TRUE(editor->EditStart(owner));
  EXPECT_FALSE(editor->EditStart(other));
  EXPECT_EQ(editor->EditEnd(other, original_.mirrored()), TaskOutcome::Locked());
  EXPECT_EQ(editor->EditEnd(other, QImage()), TaskOutcome::Locked());
  EXPECT_TRUE(Img()->IsOwner(owner));
  EXPECT_EQ(editor->EditEnd(owner, QImage()), TaskOutcome::NoInput());
  EXPECT_FALSE(Img()->IsLocked());
  EXPECT_EQ(Img()->CrIndex(), 0);
}

TEST_F(PictureViewerPictureEditorTest, AnEditHoldsTheLockFromPostingToItsLandingOnTheMainThread) {
  const std::shared_ptr<EditablePicture> img = Img();
  auto gate = std::make_unique<WorkerGate>();
  Win()->MPicRefH_Action();
  const std::shared_ptr<TPicEditTaskExecutor> first = Posted();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->EditTask());
  EXPECT_TRUE(img->IsLocked());

  // A second edit meanwhile finds the picture locked: it is posted without a task, yet it is
  // the last action.
  Win()->MPicTurnR_Action();
  const std::shared_ptr<TPicEditTaskExecutor> second = Posted();
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_FALSE(second->EditTask());
  ASSERT_TRUE(LastAction());
  EXPECT_EQ(LastAction()->FullTypeName(), QStringLiteral("TPicEditTurn"));

  gate->Open();
  // The worker is done with the edit, yet nothing lands before the main thread takes it.
  for (int i = 0; i < 5000 && !first->IsFinished(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(first->IsFinished());
  EXPECT_TRUE(img->IsLocked());
  EXPECT_EQ(img->CrIndex(), 0);

  ASSERT_TRUE(Landed(img));
  WaitForWorker();
  EXPECT_EQ(img->CrIndex(), 1);
  EXPECT_EQ(Picture(), Argb(original_).mirrored(false, true));
  EXPECT_EQ(LastAction()->FullTypeName(), QStringLiteral("TPicEditTurn"));
  EXPECT_FALSE(Current()->GetEditor()->GetCrTask());
  // The view shows the landed picture.
  EXPECT_EQ(Argb(Win()->MView()->Image()), Picture());
}

namespace {

std::atomic<int> editablePictureCalls{0};
std::atomic<int> editablePictureCallsOffMain{0};

void CountEditablePictureCall(const char*) {
  ++editablePictureCalls;
  if (!MainThread::IsMainThread())
    ++editablePictureCallsOffMain;
}

}  // namespace

TEST_F(PictureViewerPictureEditorTest, EveryCallOfTheEditablePictureComesFromTheMainThread) {
  editablePictureCalls = 0;
  editablePictureCallsOffMain = 0;
  EditablePicture::SetThreadWatch(&CountEditablePictureCall);
  TestSupport::OnExit unwatch([] { EditablePicture::SetThreadWatch(nullptr); });

  Win()->MPicTurnR_Action();
  ASSERT_TRUE(Landed(Img()));
  Win()->MPicColorHSV_Action();
  ASSERT_TRUE(Landed(Img()));
  Current()->GetEditor()->PostTask(MakeTask<ThrowingEdit>());
  ASSERT_TRUE(Landed(Img()));
  Img()->Undo();
  WaitForWorker();

  EXPECT_GT(editablePictureCalls.load(), 0);
  EXPECT_EQ(editablePictureCallsOffMain.load(), 0);
}

TEST_F(PictureViewerPictureEditorTest, AColourChangeThatEditsItsInputIsFullyUndone) {
  Win()->MPicColorHSV_Action();
  ASSERT_TRUE(Landed(Img()));
  QImage inverted = Argb(original_);
  inverted.invertPixels();
  EXPECT_EQ(Picture(), inverted);
  Img()->Undo();
  EXPECT_EQ(Picture(), Argb(original_));
}

TEST_F(PictureViewerPictureEditorTest, AnEditAnsweringNothingUnlocksAndTheNextIsAccepted) {
  Current()->GetEditor()->PostTask(MakeTask<EmptyEdit>());
  ASSERT_TRUE(Landed(Img()));
  EXPECT_EQ(Img()->CrIndex(), 0);
  EXPECT_FALSE(Img()->EnableUndo());
  EXPECT_EQ(Picture(), Argb(original_));

  Win()->MPicTurnR_Action();
  ASSERT_TRUE(Landed(Img()));
  EXPECT_EQ(Picture().size(), QSize(300, 400));
}

namespace {

std::atomic<int> swapHandOvers{0};

void CountSwapHandOver(const char* operation) {
  if (std::string_view(operation) == "TakeWrittenSwap")
    ++swapHandOvers;
}

}  // namespace

// A failed edit lands nothing, says so once with its name and reason, logs it under its name,
// writes no swap file of the picture it kept, and leaves the picture free for the next edit.
TEST_F(PictureViewerPictureEditorTest, AFailedEditIsToldOnceKeepsThePictureAndUnlocks) {
  struct Case {
    const char* name;
    FailingEdit::How how;
    QString reason;
  };
  const Case cases[] = {
      {"throws", FailingEdit::How::Throws, QStringLiteral("kaputt")},
      {"throws no std::exception", FailingEdit::How::ThrowsNonStd, QStringLiteral("RuntimeException")},
      {"ends failed", FailingEdit::How::EndsFailed, QStringLiteral("no room")},
      {"ends failed answering a picture", FailingEdit::How::EndsFailedWithPicture, QStringLiteral("no room")},
  };
  // The rows the log window drains while the test waits are kept too.
  TestSupport::LogCapture log;
  swapHandOvers = 0;
  EditablePicture::SetThreadWatch(&CountSwapHandOver);
  TestSupport::OnExit unwatch([] { EditablePicture::SetThreadWatch(nullptr); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_->alerts.clear();
    log.Take();
    const auto edit = MakeTask<FailingEdit>(c.how);
    Current()->GetEditor()->PostTask(edit);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !dialogs_->alerts.empty(); }));
    ASSERT_TRUE(Landed(Img()));
    WaitForWorker();
    ASSERT_EQ(dialogs_->alerts.size(), 1u);
    EXPECT_EQ(dialogs_->alerts[0].message, QStringLiteral("壊れた編集に失敗しました"));
    EXPECT_EQ(dialogs_->alerts[0].explanation, c.reason);
    EXPECT_EQ(edit->Outcome(), TaskOutcome::Failed(c.reason));
    EXPECT_EQ(log.Take(QStringLiteral("!壊れた編集|")), QStringList(QStringLiteral("!壊れた編集|") + c.reason));
    EXPECT_EQ(Img()->CrIndex(), 0);
    EXPECT_EQ(Picture(), Argb(original_));
    EXPECT_EQ(swapHandOvers.load(), 0);
  }

  // Nothing more is told, and the next edit lands, handing over the swap file of the picture
  // before it.
  Win()->MPicTurnR_Action();
  ASSERT_TRUE(Landed(Img()));
  EXPECT_EQ(Picture().size(), QSize(300, 400));
  EXPECT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_TRUE(TestSupport::PumpUntil([] { return swapHandOvers.load() == 1; }));
}

namespace {

// A step that answers no picture by design (it only writes one): in a viewer it edits nothing.
class NoPictureStep : public PicEditTask {
 public:
  QString FullTypeName() const override { return QStringLiteral("PicEditTest.NoPicture"); }

 protected:
  void Open() override { SetTaskName(QStringLiteral("書き出し")); }
  bool GivesPicture() const override { return false; }
};

}  // namespace

// An edit that ends done yet hands the viewer no picture is told as a failure with its reason,
// never dropped in silence.
TEST_F(PictureViewerPictureEditorTest, AnEditDoneWithoutAPictureIsToldFailed) {
  Current()->GetEditor()->PostTask(MakeTask<NoPictureStep>());
  ASSERT_TRUE(Landed(Img()));
  WaitForWorker();
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, MC::FillMsg(MC::Msg_Fail(), QStringLiteral("書き出し")));
  EXPECT_EQ(dialogs_->alerts[0].explanation, MC::Msg_Edit_NoPicture());
  EXPECT_EQ(Img()->CrIndex(), 0);
  EXPECT_EQ(Picture(), Argb(original_));
}

// Every way an edit lands in a viewer, when the swap file of the picture before it cannot be
// written (a locked swap folder, a full disk): the edit does not land, one alert under the
// edit's name gives the swap folder and the system's reason, no unexpected-exception report
// opens, and what the view shows is what a save writes; undo goes back past the failed edit to
// the state before the last edit that landed.
TEST_F(PictureViewerPictureEditorTest, AnEditWhoseUndoCopyCannotBeWrittenLandsNothingAndIsToldOnce) {
  std::vector<QString> reports;
  ErrMng::SetExceptionReportHook([&reports](const std::exception_ptr& e) {
    reports.push_back(ErrMng::ExceptionText(e));
    return false;
  });
  TestSupport::OnExit unhook([] { ErrMng::SetExceptionReportHook(nullptr); });
  struct Case {
    const char* name;
    std::function<void()> command;
    QString job;
  };
  const Case cases[] = {
      {"turn", [this] { Win()->MPicTurnR_Action(); }, MC::Act_TurnImg()},
      {"mirror", [this] { Win()->MPicRefH_Action(); }, MC::Act_ReflectImg()},
      {"resize", [this] { Win()->MPicResize_Action(); }, QStringLiteral("PicEditTest.Resize")},
      {"filter", [this] { Win()->MPicFilterEdit_Action(); }, QStringLiteral("PicEditTest.FillFilter")},
      {"filter engine",
       [this] {
         viewer_->Redraw();
         ASSERT_TRUE(Win()->MPicCI_Action(QStringLiteral("MPicCICrystallize")));
       },
       QStringLiteral("PicEditTest.CoreImage")},
      {"repeat of the last edit",
       [this] {
         MenuModel::SetTag(LastActionItem(), Variant(std::shared_ptr<Task>(MakeTask<TurnEdit>())));
         Win()->MPicLastAction_Action();
       },
       MC::Act_TurnImg()},
      {"crop",
       [this] {
         Current()->Selection = {10, 20, 100, 50};
         Win()->MPicClop_Action();
       },
       MC::Act_Clip()},
  };
  const std::filesystem::path saved = home_.Path() / "saved.png";
  for (const SwapRefusal::How how : {SwapRefusal::How::Locked, SwapRefusal::How::Full}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << SwapRefusal::Name(how) << ", " << c.name);
      // An edit that lands first, so that there is a step to undo.
      const QImage prior = Picture();
      Win()->MPicRefV_Action();
      ASSERT_TRUE(Landed(Img()));
      WaitForWorker();
      const QImage before = Picture();
      const int64_t index = Img()->CrIndex();
      dialogs_->alerts.clear();

      // Checked after the scope: under the file-size limit a failure could not be reported.
      TaskOutcome failure;
      bool told = false;
      bool unlocked = false;
      {
        SwapRefusal refusal(how);
        if (!refusal.Usable()) GTEST_SKIP() << "this process may not lock folders";
        failure = refusal.Failure();
        c.command();
        told = TestSupport::PumpUntil([&] { return !dialogs_->alerts.empty(); });
        unlocked = Landed(Img());
        WaitForWorker();
      }
      ASSERT_TRUE(told);
      ASSERT_TRUE(unlocked);
      ASSERT_EQ(dialogs_->alerts.size(), 1u);
      EXPECT_EQ(dialogs_->alerts[0].message, MC::FillMsg(MC::Msg_Fail(), c.job));
      EXPECT_EQ(dialogs_->alerts[0].explanation, failure.Text());
      EXPECT_EQ(reports, std::vector<QString>());
      EXPECT_EQ(Img()->CrIndex(), index);
      EXPECT_EQ(Picture(), before);
      EXPECT_EQ(Argb(Win()->MView()->Image()), before);
      ASSERT_EQ(Img()->SaveToFile(saved, ImgFileSaver::Timing::RunToEnd), saved);
      EXPECT_EQ(Argb(QImage(QFile::decodeName(saved.c_str()))), before);
      Img()->Undo();
      EXPECT_EQ(Picture(), prior);
      Current()->Selection = {};
    }
  }
}

// A crop whose new picture cannot be made (a selection far past the picture) is told once with
// the reason and gives the lock back; the picture stays as it was.
TEST_F(PictureViewerPictureEditorTest, ACropWhosePictureCannotBeMadeIsToldAndUnlocks) {
  Current()->Selection = {0, 0, 20000, 20000};
  Win()->MPicClop_Action();
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, MC::FillMsg(MC::Msg_Fail(), MC::Act_Clip()));
  EXPECT_EQ(dialogs_->alerts[0].explanation,
            MC::FillMsg(MC::Msg_Edit_NoMemory(), QStringLiteral("20000"), QStringLiteral("20000")));
  EXPECT_FALSE(Img()->IsLocked());
  EXPECT_EQ(Img()->CrIndex(), 0);
  EXPECT_EQ(Picture(), Argb(original_));
}

TEST_F(PictureViewerPictureEditorTest, AnEditCancelledBeforeItRunsUnlocks) {
  {
    WorkerGate gate;
    Win()->MPicTurnR_Action();
    const std::shared_ptr<TPicEditTaskExecutor> waiting = Posted();
    ASSERT_TRUE(waiting && waiting->EditTask());
    waiting->ReqCancel();
    EXPECT_TRUE(waiting->EditTask()->IsCanceled());
  }
  ASSERT_TRUE(Landed(Img()));
  WaitForWorker();
  EXPECT_EQ(Img()->CrIndex(), 0);
  EXPECT_EQ(Picture(), Argb(original_));

  Win()->MPicRefV_Action();
  ASSERT_TRUE(Landed(Img()));
  EXPECT_EQ(Picture(), Argb(original_).mirrored(true, false));
}

TEST_F(PictureViewerPictureEditorTest, TheExecutorShowsItsEditsStateAndWithoutOneNothing) {
  WorkerGate gate;
  Win()->MPicTurnR_Action();
  const std::shared_ptr<TPicEditTaskExecutor> running = Posted();
  Win()->MPicTurnR_Action();
  const std::shared_ptr<TPicEditTaskExecutor> refused = Posted();
  ASSERT_TRUE(running && refused);
  EXPECT_EQ(running->GetStates(), running->EditTask()->GetStates());
  EXPECT_EQ(running->GetIcon().size(), QSize(32, 32));
  EXPECT_EQ(refused->GetStates(), QString());
  EXPECT_EQ(refused->GetProgress(), 0);
  EXPECT_TRUE(refused->GetIcon().isNull());
  EXPECT_FALSE(refused->ReqStop());
  gate.Open();
  ASSERT_TRUE(Landed(Img()));
}

}  // namespace PicwindowsTest
