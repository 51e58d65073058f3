#include "picwindows/EditablePicture.h"

#include "PicwindowsTestSupport.h"

#include <vector>

namespace PicwindowsTest {
namespace {

const QString kLockedRow = QStringLiteral("このリソースは現在ロックされています");

// Colour i of a run of edits; 0 is the picture opened.
QColor Step(int i) { return QColor(10 * i, 255 - 10 * i, 7 * i); }

QRgb Pixel(const QImage& picture) { return picture.isNull() ? 0 : picture.pixel(0, 0); }

class EditablePictureTest : public ModelFixture {
 protected:
  static std::unique_ptr<EditablePicture> Opened(int64_t maxUndo) {
    return std::make_unique<EditablePicture>(maxUndo, Solid(4, 4, Step(0)), std::filesystem::path());
  }
  // One edit as the picture editor lands it: a new state, then the result in its place.
  static void Edit(EditablePicture& picture, int step, const EditablePicture::Owner& owner = nullptr) {
    picture.Stack(owner);
    picture.ChangePicture(Solid(4, 4, Step(step)), owner);
  }
  static int UndoAll(EditablePicture& picture) {
    int undos = 0;
    while (picture.EnableUndo() && undos < 100) {
      picture.Undo();
      ++undos;
    }
    return undos;
  }
};

TEST_F(EditablePictureTest, TheHistoryKeepsAsManyOlderStatesAsItsDepth) {
  struct Case {
    int64_t maxUndo;
    int edits;
    int64_t crIndex;
  };
  // A damaged setting may hold a negative depth: the history still has the current state.
  const std::vector<Case> cases = {{3, 4, 3}, {3, 2, 2}, {1, 3, 1}, {0, 2, 0}, {-1, 2, 0}, {-2, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "maxUndo " << c.maxUndo << ", edits " << c.edits);
    const auto picture = Opened(c.maxUndo);
    for (int i = 1; i <= c.edits; ++i) Edit(*picture, i);

    EXPECT_EQ(picture->CrIndex(), c.crIndex);
    EXPECT_EQ(Pixel(picture->Picture(false)), Step(c.edits).rgb());
    EXPECT_EQ(UndoAll(*picture), c.crIndex);
    // The oldest state kept: the states beyond the depth were dropped, oldest first.
    EXPECT_EQ(Pixel(picture->Picture(false)), Step(c.edits - int(c.crIndex)).rgb());
    EXPECT_FALSE(picture->EnableUndo());
  }
}

TEST_F(EditablePictureTest, UndoAndRedoMoveThroughTheStatesAndANewEditDropsTheRedo) {
  const auto picture = Opened(3);
  for (int i = 1; i <= 3; ++i) Edit(*picture, i);
  EXPECT_FALSE(picture->EnableRedo());

  picture->Undo();
  picture->Undo();
  EXPECT_EQ(picture->CrIndex(), 1);
  EXPECT_EQ(Pixel(picture->Picture(false)), Step(1).rgb());
  ASSERT_TRUE(picture->EnableRedo());
  picture->Redo();
  EXPECT_EQ(Pixel(picture->Picture(false)), Step(2).rgb());

  picture->Undo();
  Edit(*picture, 4);
  EXPECT_EQ(picture->CrIndex(), 2);
  EXPECT_FALSE(picture->EnableRedo());
  picture->Redo();
  EXPECT_EQ(picture->CrIndex(), 2);
  EXPECT_EQ(Pixel(picture->Picture(false)), Step(4).rgb());
}

TEST_F(EditablePictureTest, StepsBeyondEitherEndChangeNothingAndLogNothing) {
  const auto picture = Opened(2);
  picture->Undo();
  EXPECT_EQ(picture->CrIndex(), 0);
  Edit(*picture, 1);
  Edit(*picture, 2);
  picture->Redo();
  EXPECT_EQ(picture->CrIndex(), 2);
  EXPECT_EQ(Rows("!"), QStringList());
}

TEST_F(EditablePictureTest, AnyEditCountsAsUnsavedEvenWhenUndone) {
  const auto picture = Opened(3);
  EXPECT_FALSE(picture->IsEditted());
  Edit(*picture, 1);
  EXPECT_TRUE(picture->IsEditted());
  picture->Undo();
  EXPECT_TRUE(picture->IsEditted());

  // The first state dropped out of a history without older states.
  const auto flat = Opened(0);
  Edit(*flat, 1);
  EXPECT_TRUE(flat->IsEditted());
}

TEST_F(EditablePictureTest, TheStateAnEditLeavesGoesToASwapFileAndComesBackOnUndo) {
  QImage opened = MPicMng::NewMPicture(4, 4, 32, 1, 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) opened.setPixel(x, y, qRgb(x * 60, y * 60, 90));
  EditablePicture picture(3, opened, std::filesystem::path());
  log_.Take();

  Edit(picture, 1);
  const QStringList released = Rows("CPicture|Release: to tempfile=");
  EXPECT_EQ(released.size(), 1);
  EXPECT_EQ(picture.Width(), 4);

  picture.Undo();
  const QImage back = picture.Picture(false);
  EXPECT_EQ(Rows("CPicture|Load: from tempfile=").size(), 1);
  EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), opened.convertToFormat(QImage::Format_ARGB32));
}

// An edit landed before the swap file of the state it leaves is written (the worker writes it
// afterwards): that state stays in memory until its file is handed over, then goes into that
// very file; a file for a state that is current again (undone meanwhile) is deleted.
TEST_F(EditablePictureTest, TheStateAnEditLeavesGoesIntoItsSwapFileWrittenLater) {
  for (const bool undoneFirst : {false, true}) {
    SCOPED_TRACE(undoneFirst ? "undone before the file came" : "file handed over");
    const QImage opened = Solid(4, 4, Step(0));
    EditablePicture picture(3, opened, std::filesystem::path());
    log_.Take();
    picture.Stack(nullptr, EditablePicture::SwapOut::WhenWritten);
    picture.ChangePicture(Solid(4, 4, Step(1)), nullptr);
    EXPECT_TRUE(Rows("CPicture|Release:").isEmpty());  // nothing written at the landing

    if (undoneFirst) picture.Undo();
    CPicture::WrittenSwap written = CPicture::WriteSwap(opened);
    ASSERT_TRUE(written.file);
    const std::filesystem::path file = written.file->Path();
    picture.TakeWrittenSwap(std::move(written));
    EXPECT_EQ(std::filesystem::exists(file), !undoneFirst);
    EXPECT_EQ(Rows("CPicture|Release: to tempfile=" + QString::fromStdString(file.filename().string())).size(),
              undoneFirst ? 0 : 1);

    if (!undoneFirst) picture.Undo();
    EXPECT_EQ(Pixel(picture.Picture(false)), Step(0).rgb());
    EXPECT_EQ(Rows("CPicture|Load: from tempfile=").size(), undoneFirst ? 0 : 1);
  }
}

// Undo and redo write no swap file on the calling thread: the state left stays in memory until a
// worker's file has landed, so that a step back to it meanwhile takes it from there (its file then
// dropped); once the file has landed, the step back reads it. (The log is read only where no event
// ran since its last reading: the log window takes the rows when events run.)
TEST_F(EditablePictureTest, AStateLeftByUndoOrRedoIsWrittenOnAWorkerAndKeptInMemoryUntilThen) {
  const auto landed = [] { return TestSupport::PumpUntil([] { return EditablePicture::UnlandedSwapWrites() == 0; }); };
  const auto picture = Opened(3);
  Edit(*picture, 1);
  Edit(*picture, 2);
  log_.Take();

  picture->Undo();
  EXPECT_EQ(EditablePicture::UnlandedSwapWrites(), 1);
  picture->Redo();
  EXPECT_TRUE(picture->IsPictureInMemory());
  EXPECT_EQ(Pixel(picture->Picture(false)), Step(2).rgb());
  ASSERT_TRUE(landed());
  EXPECT_TRUE(picture->IsPictureInMemory());

  picture->Undo();
  EXPECT_EQ(EditablePicture::UnlandedSwapWrites(), 1);
  EXPECT_EQ(Pixel(picture->Picture(false)), Step(1).rgb());
  ASSERT_TRUE(landed());
  log_.Take();
  picture->Redo();
  EXPECT_FALSE(picture->IsPictureInMemory());
  EXPECT_EQ(Pixel(picture->Picture(false)), Step(2).rgb());
  EXPECT_EQ(Rows("CPicture|Load: from tempfile=").size(), 1);

}

// An edit lands only with the undo copy of the state before it. When that swap file cannot be
// written, whether at once or later on a worker, the history is as before the edit: the same
// state on show, the redo that was there, the saved state not marked changed; no exception.
TEST_F(EditablePictureTest, AnEditWhoseUndoCopyCannotBeWrittenLeavesTheHistoryAsItWas) {
  using How = SwapRefusal::How;
  using SwapOut = EditablePicture::SwapOut;
  for (const How how : {How::Locked, How::Full}) {
    for (const SwapOut swapOut : {SwapOut::Now, SwapOut::WhenWritten}) {
      for (const bool afterUndo : {false, true}) {
        SCOPED_TRACE(testing::Message() << SwapRefusal::Name(how) << (swapOut == SwapOut::Now ? ", now" : ", later")
                                        << (afterUndo ? ", after an undo" : ", opened"));
        const auto picture = Opened(3);
        if (afterUndo) {
          Edit(*picture, 1);
          Edit(*picture, 2);
          picture->Undo();
        }
        const int64_t index = picture->CrIndex();
        const bool edited = picture->IsEditted();
        const QImage before = picture->Picture(false);

        // Checked after the scope: under the file-size limit a failure could not be reported.
        TaskOutcome outcome;
        TaskOutcome expected;
        TaskOutcome stacked;
        QRgb landed = 0;
        {
          SwapRefusal refusal(how);
          if (!refusal.Usable()) GTEST_SKIP() << "this process may not lock folders";
          expected = refusal.Failure();
          if (swapOut == SwapOut::Now) {
            outcome = picture->Stack(nullptr, swapOut);
          } else {
            stacked = picture->Stack(nullptr, swapOut);
            picture->ChangePicture(Solid(4, 4, Step(9)), nullptr);
            landed = Pixel(picture->Picture(false));
            outcome = picture->TakeWrittenSwap(CPicture::WriteSwap(before));
          }
        }
        EXPECT_EQ(outcome, expected);
        EXPECT_EQ(stacked, TaskOutcome::Done());
        if (swapOut == SwapOut::WhenWritten) {
          EXPECT_EQ(landed, Step(9).rgb());
        }
        EXPECT_EQ(picture->CrIndex(), index);
        EXPECT_EQ(Pixel(picture->Picture(false)), Pixel(before));
        EXPECT_EQ(picture->IsEditted(), edited);
        EXPECT_EQ(picture->EnableRedo(), afterUndo);
        if (afterUndo) {
          picture->Redo();
          EXPECT_EQ(Pixel(picture->Picture(false)), Step(2).rgb());
          EXPECT_EQ(UndoAll(*picture), 2);
          EXPECT_EQ(Pixel(picture->Picture(false)), Step(0).rgb());
        }
      }
    }
  }
}

// Undo, redo and a release only free memory: a state whose swap file cannot be written stays in
// memory, and every state is still there to step to.
TEST_F(EditablePictureTest, AStateThatCannotLeaveMemoryStaysInIt) {
  using How = SwapRefusal::How;
  for (const How how : {How::Locked, How::Full}) {
    SCOPED_TRACE(SwapRefusal::Name(how));
    const auto picture = Opened(3);
    Edit(*picture, 1);
    log_.Take();
    // What each step showed, checked after the scope (under the file-size limit a failure could
    // not be reported); an exception escapes the test.
    std::vector<QRgb> shown;
    {
      SwapRefusal refusal(how);
      if (!refusal.Usable()) GTEST_SKIP() << "this process may not lock folders";
      picture->Undo();
      shown.push_back(Pixel(picture->Picture(false)));
      picture->Redo();
      shown.push_back(Pixel(picture->Picture(false)));
      picture->Release();
      shown.push_back(Pixel(picture->Picture(false)));
      // Released again, the state whose write failed is not taken for written.
      picture->Release();
      shown.push_back(Pixel(picture->Picture(false)));
    }
    EXPECT_EQ(shown, (std::vector<QRgb>{Step(0).rgb(), Step(1).rgb(), Step(1).rgb(), Step(1).rgb()}));
    EXPECT_FALSE(Rows(QStringLiteral("!EditablePicture|Exception:IOException;")).isEmpty());
    picture->Undo();
    EXPECT_EQ(Pixel(picture->Picture(false)), Step(0).rgb());
  }
}

TEST_F(EditablePictureTest, TheLockHasOneOwnerAndLapsesWithIt) {
  const auto picture = Opened(3);
  auto a = std::make_shared<int>(1);
  auto b = std::make_shared<int>(2);

  EXPECT_FALSE(picture->Lock(nullptr));
  EXPECT_TRUE(picture->Lock(a));
  EXPECT_FALSE(picture->Lock(a));
  EXPECT_FALSE(picture->Lock(b));
  EXPECT_TRUE(picture->IsOwner(a));
  EXPECT_FALSE(picture->IsOwner(b));

  EXPECT_FALSE(picture->UnLock(b));
  EXPECT_TRUE(picture->IsLocked());
  EXPECT_TRUE(picture->IsOwner(a));

  a.reset();
  EXPECT_FALSE(picture->IsLocked());
  EXPECT_TRUE(picture->Lock(b));
  picture->UnLock(b);
  EXPECT_FALSE(picture->IsLocked());
}

TEST_F(EditablePictureTest, WhileLockedOnlyTheOwnerChangesThePicture) {
  const auto picture = Opened(3);
  const auto a = std::make_shared<int>(1);
  const auto b = std::make_shared<int>(2);
  Edit(*picture, 1);
  Edit(*picture, 2);
  picture->Undo();
  ASSERT_TRUE(picture->Lock(a));
  log_.Take();

  struct Case {
    const char* name;
    std::function<void()> write;
    const char* sender;
  };
  const std::vector<Case> refused = {
      {"Undo()", [&] { picture->Undo(); }, "StackablePicture"},
      {"Redo()", [&] { picture->Redo(); }, "StackablePicture"},
      {"Undo(b)", [&] { picture->Undo(b); }, "StackablePicture"},
      {"Stack(b)", [&] { picture->Stack(b); }, "EditablePicture"},
      {"ChangePicture(b)", [&] { picture->ChangePicture(Solid(4, 4, Qt::black), b); }, "EditablePicture"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    c.write();
    EXPECT_EQ(Rows("!"), QStringList(QStringLiteral("!") + c.sender + QStringLiteral("|") + kLockedRow));
    EXPECT_EQ(picture->CrIndex(), 1);
    EXPECT_EQ(Pixel(picture->Picture(false)), Step(1).rgb());
    EXPECT_TRUE(picture->EnableRedo());
  }

  Edit(*picture, 3, a);
  EXPECT_EQ(picture->CrIndex(), 2);
  EXPECT_EQ(Pixel(picture->Picture(false)), Step(3).rgb());
  picture->Undo(a);
  EXPECT_EQ(picture->CrIndex(), 1);
  EXPECT_EQ(Rows("!"), QStringList());
}

TEST_F(EditablePictureTest, APictureWithNeitherPictureNorFileIsLogged) {
  struct Case {
    const char* name;
    QImage picture;
    std::filesystem::path file;
    bool logged;
  };
  const std::vector<Case> cases = {
      {"neither", QImage(), {}, true},
      {"picture only", Solid(2, 2, Qt::red), {}, false},
      {"file only", QImage(), home_.Path() / "a.png", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Take();
    EditablePicture picture(3, c.picture, c.file);
    EXPECT_EQ(log_.Take().contains("!EditablePicture|Inital error: P,Fが共に未指定です"), c.logged);
    EXPECT_EQ(picture.Width(), c.picture.width() > 0 ? 2 : 0);
  }
}

TEST_F(EditablePictureTest, AStateWithoutAPictureTakesNoEdit) {
  // The file is gone and nothing was swapped out: nothing to stack on.
  EditablePicture picture(3, QImage(), home_.Path() / "gone.png");
  picture.Stack(nullptr);
  EXPECT_EQ(picture.CrIndex(), 0);
  EXPECT_TRUE(picture.Picture(false).isNull());
  EXPECT_FALSE(picture.EnableUndo());
}

}  // namespace
}  // namespace PicwindowsTest
