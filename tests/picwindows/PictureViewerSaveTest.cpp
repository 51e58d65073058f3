// Saving a tab's edited picture: in place in the background (saved only once the write ended
// well), refused for a locked file with the Save As dialog as the fall-back, and under a new
// name.
#include "ViewerDialogScript.h"

#include "support/FakeViewerServices.h"
#include "picwindows/PictureViewerStatus.h"

#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "support/HeldVolume.h"
#include "support/OwnMountTable.h"
#include "support/ResourceLimits.h"
#include "support/ImmutableFlag.h"
#include "tasks/Task.h"

#include <QColor>
#include <QFile>

#include <cerrno>

namespace PicwindowsTest {

class PictureViewerSaveTest : public ViewerDialogFixture {
 protected:
  PictureViewerSaveTest() {
    viewer_ = PictureViewerInterface::Create(Jpeg("a.jpg", false, 40, 30));
    tab_ = viewer_->Status()->GetStatus();
    Edit(tab_, Qt::red);
  }

  std::filesystem::path Item(const char* name) const { return home_.Path() / name; }
  static QByteArray Bytes(const std::filesystem::path& file) {
    QFile f(QFile::decodeName(file.c_str()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  static bool IsRed(const std::filesystem::path& file) {
    const QImage picture = PictureViewerMng::OpenPicture(file);
    if (picture.isNull())
      return false;
    const QColor c = picture.pixelColor(20, 15);
    return c.red() > 220 && c.green() < 40 && c.blue() < 40;
  }

  std::shared_ptr<PictureViewerInterface> viewer_;
  std::shared_ptr<PictureViewerStatus> tab_;
};

// A writer that fails (a full disk, say), named as the save steps name themselves.
class FailingWrite : public Task {
 protected:
  void Open() override { SetTaskName(MC::Act_SaveImg()); }
  Variant RunTask(const Variant&) override {
    SetOutcome(TaskOutcome::Failed(QStringLiteral("No space left on device")));
    return {};
  }
};

// A writer of its own that says nothing of the file it wrote.
class PlainWrite : public Task {
 public:
  PlainWrite(QImage picture, std::filesystem::path file) : picture_(std::move(picture)), file_(std::move(file)) {}

 protected:
  Variant RunTask(const Variant&) override {
    if (!picture_.save(QFile::decodeName(file_.c_str()), "PNG"))
      SetOutcome(TaskOutcome::Failed(QStringLiteral("not written")));
    return {};
  }

 private:
  QImage picture_;
  std::filesystem::path file_;
};

TEST_F(PictureViewerSaveTest, ASaveCountsOnlyOnceItsWriteEndedWell) {
  const std::shared_ptr<EditablePicture> img = tab_->GetImg();
  ASSERT_TRUE(PictureViewerMng::SavePicture(tab_, false));
  // The landing comes through the event loop, which has not run yet.
  EXPECT_TRUE(img->IsEditted());
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !img->IsEditted(); }));
  EXPECT_TRUE(IsRed(Item("a.jpg")));
  EXPECT_TRUE(dialogs_->alerts.empty());

  // A writer that fails leaves the tab edited and tells the user.
  const std::shared_ptr<ImgFileSaver> saver = img->Saver;
  Edit(tab_, Qt::blue);
  auto output = std::make_shared<TestSupport::FakePictureOutput>();
  output->makeSavePicture = [](const QImage&, const std::filesystem::path&,
                               const std::shared_ptr<OrvelGraphicsExporterIF>&, bool) {
    return std::static_pointer_cast<Task>(MakeTask<FailingWrite>());
  };
  ServiceScope outputScope = PictureOutputService::Install(output);
  ASSERT_TRUE(PictureViewerMng::SavePicture(tab_, false));
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !dialogs_->alerts.empty(); }));
  EXPECT_TRUE(img->IsEditted());
  EXPECT_EQ(dialogs_->alerts[0].message, QStringLiteral("画像の保存に失敗しました"));
  EXPECT_EQ(dialogs_->alerts[0].iconIndex, 3);
  EXPECT_TRUE(IsRed(Item("a.jpg")));
  // One saver serves every save of the picture.
  EXPECT_EQ(img->Saver, saver);
}

// A save over the file, posted (Ctrl+S) or run to its end (a closing tab's, the quit's), takes
// what a later save keeps from the worker that wrote: the written file's form. A writer that tells
// none leaves it unknown, to be read at the next save: the landing reads nothing of the file.
TEST_F(PictureViewerSaveTest, ASaveOverTheFileTakesTheWrittenFormFromItsWriter) {
  using Timing = ImgFileSaver::Timing;
  const std::shared_ptr<EditablePicture> img = tab_->GetImg();
  for (const bool tellsForm : {true, false}) {
    auto output = std::make_shared<TestSupport::FakePictureOutput>();
    if (!tellsForm)
      output->makeSavePicture = [](const QImage& picture, const std::filesystem::path& file,
                                   const std::shared_ptr<OrvelGraphicsExporterIF>&, bool) {
        return std::static_pointer_cast<Task>(MakeTask<PlainWrite>(picture, file));
      };
    ServiceScope outputScope = PictureOutputService::Install(output);
    for (const Timing timing : {Timing::Posted, Timing::RunToEnd}) {
      SCOPED_TRACE(testing::Message() << (tellsForm ? "save step" : "plain writer")
                                      << (timing == Timing::Posted ? ", posted" : ", run to its end"));
      Edit(tab_, tellsForm ? Qt::blue : Qt::green);
      ASSERT_TRUE(img->IsEditted());
      ASSERT_TRUE(PictureViewerMng::SavePicture(tab_, false, timing));
      ASSERT_TRUE(TestSupport::PumpUntil([&] { return !img->IsEditted(); }));
      ASSERT_EQ(img->Form.has_value(), tellsForm);
      if (tellsForm) {
        const PictureForm onDisk = PictureForm::Of(Item("a.jpg"));
        EXPECT_EQ(img->Form->jpeg, onDisk.jpeg);
        EXPECT_EQ(img->Form->size, onDisk.size);
        EXPECT_EQ(img->Form->colours, onDisk.colours);
      }
    }
  }
}

// The form of the file a save goes over, when the tab knows none, is read on the volume's own
// thread on a share: a share that has not said in time is told (with the system's words for a
// time-out) and nothing is written; once it answers the save goes ahead.
TEST_F(PictureViewerSaveTest, ASaveOverAFileOnAShareThatDoesNotAnswerIsToldAndWritesNothing) {
  const TestSupport::OwnMountTable table({{home_.Path(), "fuse.sshfs"}});
  const std::shared_ptr<EditablePicture> img = tab_->GetImg();
  img->Form.reset();
  const QByteArray before = Bytes(Item("a.jpg"));
  {
    TestSupport::HeldVolume held(home_.Path());
    ASSERT_TRUE(held.Hangs());
    EXPECT_FALSE(PictureViewerMng::SavePicture(tab_, false));
    ASSERT_EQ(dialogs_->alerts.size(), 1u);
    EXPECT_EQ(dialogs_->alerts[0].message, QStringLiteral("画像の保存に失敗しました"));
    EXPECT_EQ(dialogs_->alerts[0].explanation,
              TextFileIO::PathText(Item("a.jpg")) + QStringLiteral(": ") + TextFileIO::ErrnoText(ETIMEDOUT));
  }
  EXPECT_EQ(Bytes(Item("a.jpg")), before);
  EXPECT_TRUE(img->IsEditted());
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return PictureViewerMng::SavePicture(tab_, false); }));
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !img->IsEditted(); }));
  EXPECT_TRUE(IsRed(Item("a.jpg")));
}

TEST_F(PictureViewerSaveTest, ALockedFileIsRefusedAndSaveAsMayFollow) {
  TestSupport::ScopedLock lock(Item("a.jpg"));
  ASSERT_TRUE(lock.Locked());
  EXPECT_FALSE(PictureViewerMng::SavePicture(tab_, false));
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  const AlertRequest& told = dialogs_->alerts[0];
  EXPECT_EQ(told.message, QStringLiteral("画像の保存に失敗しました"));
  EXPECT_EQ(told.explanation, TextFileIO::PathText(Item("a.jpg")) + QStringLiteral(": ") + TextFileIO::ErrnoText(EPERM) +
                                  QLatin1Char('\n') + MC::Msg_FileAction_UseSaveAs());
  EXPECT_EQ(told.actionCaption, QStringLiteral("OK"));
  EXPECT_EQ(told.cancelCaption, QString());
  EXPECT_EQ(told.iconIndex, 3);
  EXPECT_TRUE(dialogs_->typedSaveAsks.empty());

  // With the fall-back the Save As dialog follows, proposing a free name beside the locked file;
  // cancelled, nothing is saved.
  EXPECT_FALSE(PictureViewerMng::SavePicture(tab_, true));
  ASSERT_EQ(dialogs_->typedSaveAsks.size(), 1u);
  EXPECT_EQ(dialogs_->typedSaveAsks[0].suggestedName, QStringLiteral("a_2.jpg"));
  EXPECT_EQ(dialogs_->typedSaveAsks[0].folder, home_.Path());
  EXPECT_TRUE(tab_->GetImg()->IsEditted());
}

// A picture in a folder that takes no file (a read-only disk): its save is refused, and the Save As
// that follows proposes the user's Pictures folder, else the home folder, never the refused one.
TEST_F(PictureViewerSaveTest, SaveAsAfterARefusedFolderProposesAWritableOne) {
  const std::filesystem::path folder = Item("Disk");
  std::filesystem::create_directory(folder);
  const auto viewer = PictureViewerInterface::Create(Jpeg("Disk/b.jpg", false, 40, 30));
  const auto tab = viewer->Status()->GetStatus();
  Edit(tab, Qt::red);
  TestSupport::ScopedLock lock(folder);
  if (!lock.Locked())
    GTEST_SKIP() << "this process may not set the immutable flag";
  for (const bool pictures : {false, true}) {
    SCOPED_TRACE(pictures ? "with a Pictures folder" : "without one");
    if (pictures)
      std::filesystem::create_directory(Item("Pictures"));
    dialogs_->alerts.clear();
    dialogs_->typedSaveAsks.clear();
    EXPECT_FALSE(PictureViewerMng::SavePicture(tab, true));
    ASSERT_EQ(dialogs_->typedSaveAsks.size(), 1u);
    EXPECT_EQ(dialogs_->typedSaveAsks[0].folder, pictures ? Item("Pictures") : home_.Path());
    EXPECT_EQ(dialogs_->typedSaveAsks[0].suggestedName, QStringLiteral("b.jpg"));
  }
  viewer->Close(false);
}

TEST_F(PictureViewerSaveTest, SaveAsWritesANewFileWhichTheTabCountsAsSaved) {
  // Refused without a dialog: a picture held by an edit, a file deleted.
  const std::shared_ptr<void> editor = std::make_shared<int>(0);
  ASSERT_TRUE(tab_->GetImg()->Lock(editor));
  EXPECT_FALSE(PictureViewerMng::SavePictureAs(tab_));
  EXPECT_FALSE(PictureViewerMng::SavePicture(tab_, true));
  tab_->GetImg()->UnLock(editor);
  const auto gone = PictureViewerInterface::Create(Jpeg("gone.jpg", false, 40, 30));
  const auto goneTab = gone->Status()->GetStatus();
  Edit(goneTab);
  std::filesystem::remove(Item("gone.jpg"));
  EXPECT_FALSE(PictureViewerMng::SavePictureAs(goneTab));
  EXPECT_TRUE(dialogs_->typedSaveAsks.empty());

  dialogs_->typedSaveAnswers = {{Item("b.png"), {}}};
  EXPECT_TRUE(PictureViewerMng::SavePictureAs(tab_));
  EXPECT_TRUE(IsRed(Item("b.png")));
  EXPECT_EQ(tab_->File->DisplayName(), QStringLiteral("b.png"));
  EXPECT_EQ(viewer_->ViewerWindow()->windowTitle(), MC::Orvel() + QStringLiteral(" b.png"));
  EXPECT_FALSE(tab_->GetImg()->IsEditted());
  // What a save over it keeps came with the write: b.png's own form, not a.jpg's.
  ASSERT_TRUE(tab_->GetImg()->Form);
  EXPECT_EQ(tab_->GetImg()->Form->png.colourType, PictureForm::Of(Item("b.png")).png.colourType);
  EXPECT_EQ(tab_->GetImg()->Form->png.fileBytes, qint64(std::filesystem::file_size(Item("b.png"))));

  // A write that tells no form leaves it unknown, to be read at the next save: the landing reads
  // nothing of the new file on the main thread.
  auto output = std::make_shared<TestSupport::FakePictureOutput>();
  output->makeSavePicture = [](const QImage& picture, const std::filesystem::path& file,
                               const std::shared_ptr<OrvelGraphicsExporterIF>&, bool) {
    return std::static_pointer_cast<Task>(MakeTask<PlainWrite>(picture, file));
  };
  ServiceScope outputScope = PictureOutputService::Install(output);
  Edit(tab_, Qt::red);
  dialogs_->typedSaveAnswers = {{Item("c.png"), {}}};
  EXPECT_TRUE(PictureViewerMng::SavePictureAs(tab_));
  EXPECT_TRUE(IsRed(Item("c.png")));
  EXPECT_FALSE(tab_->GetImg()->Form);
}

// Save As into a folder that refuses writes, over a writable file there or as a new file: refused
// before anything is written, told with the system's reason, the dialog asked again where the
// user left it (here cancelled); nothing is written and the tab keeps its file.
TEST_F(PictureViewerSaveTest, SaveAsIntoAFolderThatRefusesWritesIsRefusedAndAskedAgain) {
  const std::filesystem::path folder = Item("Locked");
  std::filesystem::create_directory(folder);
  const std::filesystem::path kept = folder / "kept.png";
  ASSERT_TRUE(PictureViewerMng::OpenPicture(Item("a.jpg")).save(QFile::decodeName(kept.c_str()), "PNG"));
  const QByteArray keptBytes = Bytes(kept);
  TestSupport::ScopedLock lock(folder);
  if (!lock.Locked())
    GTEST_SKIP() << "this process may not set the immutable flag";
  for (const std::filesystem::path& chosen : {kept, folder / "new.png"}) {
    SCOPED_TRACE(chosen.filename().string());
    dialogs_->alerts.clear();
    dialogs_->typedSaveAsks.clear();
    dialogs_->typedSaveAnswers = {{chosen, {}}};
    EXPECT_FALSE(PictureViewerMng::SavePictureAs(tab_));
    ASSERT_EQ(dialogs_->alerts.size(), 1u);
    EXPECT_EQ(dialogs_->alerts[0].message, QStringLiteral("画像の保存に失敗しました"));
    EXPECT_EQ(dialogs_->alerts[0].explanation,
              TextFileIO::PathText(chosen) + QStringLiteral(": ") + TextFileIO::ErrnoText(EPERM));
    ASSERT_EQ(dialogs_->typedSaveAsks.size(), 2u);
    EXPECT_EQ(dialogs_->typedSaveAsks[1].folder, folder);
    EXPECT_EQ(tab_->File->FolderItem(), Item("a.jpg"));
    EXPECT_TRUE(tab_->GetImg()->IsEditted());
  }
  EXPECT_EQ(Bytes(kept), keptBytes);
  std::vector<std::filesystem::path> left;
  for (const auto& item : std::filesystem::directory_iterator(folder))
    left.push_back(item.path());
  EXPECT_EQ(left, std::vector<std::filesystem::path>{kept});
}

// A write that fails half-way (a full disk) tells why below the file's name; nothing is left.
TEST_F(PictureViewerSaveTest, AFailedWriteTellsItsReason) {
  dialogs_->typedSaveAnswers = {{Item("full.png"), {}}};
  {
    TestSupport::ScopedFileSizeLimit full(64);
    PictureViewerMng::SavePictureAs(tab_);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !dialogs_->alerts.empty(); }));
  }
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, QStringLiteral("画像の保存に失敗しました"));
  EXPECT_EQ(dialogs_->alerts[0].explanation, TextFileIO::PathText(Item("full.png")) + QStringLiteral(": ") +
                                                 TextFileIO::ErrnoText(EFBIG));
  EXPECT_FALSE(std::filesystem::exists(Item("full.png")));
  EXPECT_TRUE(tab_->GetImg()->IsEditted());
}

TEST_F(PictureViewerSaveTest, ASaveAsOfThePictureWithTheDialogCancelledSavesNothing) {
  EXPECT_FALSE(PictureViewerMng::SavePictureAs(tab_));
  ASSERT_EQ(dialogs_->typedSaveAsks.size(), 1u);
  EXPECT_EQ(dialogs_->typedSaveAsks[0].suggestedName, QStringLiteral("a.jpg"));
  EXPECT_EQ(tab_->File->FolderItem(), Item("a.jpg"));

  // Chosen: the file of the chosen name's type, written at once; the tab shows it from then on.
  dialogs_->typedSaveAnswers = {{Item("c.png"), {}}};
  EXPECT_TRUE(PictureViewerMng::SavePictureAs(tab_));
  EXPECT_TRUE(IsRed(Item("c.png")));
  EXPECT_EQ(tab_->File->FolderItem(), Item("c.png"));
}

}  // namespace PicwindowsTest
