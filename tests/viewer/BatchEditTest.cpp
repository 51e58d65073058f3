// The batch picture edit: one edit applied to every selected picture as one background job.
#include "viewer/ViewerOptionalFuncsInterface.h"

#include "PictureJobsSupport.h"

#include "viewer/SavePictureStep.h"

#include "core/ClassRegistry.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "osbridge/OSLib.h"
#include "osbridge/PictureForm.h"
#include "tasks/PicEditTask.h"
#include "support/ImmutableFlag.h"
#include "support/LogCapture.h"
#include "support/ModalDialogs.h"
#include "widgets/MenuModel.h"

#include <QAction>
#include <QMenu>

#include <stdexcept>

namespace fs = std::filesystem;
namespace OFI = ViewerOptionalFuncsInterface;

namespace ViewerTest {

// An edit that paints the whole picture in the colour its settings dialog chose. The dialog is
// recorded and answered from a script shared by every copy.
class PaintEdit : public PicEditTask {
 public:
  static constexpr const char* kName = "ViewerTest.PaintEdit";
  inline static std::vector<QSize> dialogs;  // the preview of each settings dialog shown
  inline static bool confirm = true;

  QString FullTypeName() const override { return QString::fromLatin1(kName); }
  int64_t colour = 0xff0000ff;

 protected:
  void Open() override { SetTaskName(QStringLiteral("Paint")); }
  bool SettingRequested(const QImage& picture) override {
    dialogs.push_back(picture.size());
    if (confirm) colour = 0xff00ff00;
    return confirm;
  }
  QImage RunTask(const QImage& input) override {
    QImage picture = input;
    picture.fill(static_cast<QRgb>(colour));
    return picture;
  }
  std::shared_ptr<Dictionary> ArchiveTask() override {
    auto dict = Dictionary::Create();
    dict->SetValue(Variant("Colour"), Variant(colour));
    return dict;
  }
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override {
    colour = dict->Value(Variant("Colour")).ToInt64();
  }
};

// Fails on every picture: throws "kaputt", or ends failed by itself with "no room".
class FailingEdit : public PicEditTask {
 public:
  static constexpr const char* kName = "ViewerTest.FailingEdit";
  QString FullTypeName() const override { return QString::fromLatin1(kName); }
  bool throws = true;

 protected:
  void Open() override { SetTaskName(QStringLiteral("壊れた編集")); }
  QImage RunTask(const QImage&) override {
    if (throws) throw std::runtime_error("kaputt");
    SetOutcome(TaskOutcome::Failed(QStringLiteral("no room")));
    return {};
  }
  std::shared_ptr<Dictionary> ArchiveTask() override {
    auto dict = Dictionary::Create();
    dict->SetValue(Variant("Throws"), Variant(throws));
    return dict;
  }
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override {
    throws = dict->Value(Variant("Throws")).ToBoolean();
  }
};

// Works at 8 bits a channel, as the filters do: a 16-bit picture comes out at 8 bits, mirrored,
// except one no larger than keepsUpTo on each side, which keeps its 16 bits (an edit that a small
// sample cannot tell from one that keeps them).
class EightBitEdit : public PicEditTask {
 public:
  static constexpr const char* kName = "ViewerTest.EightBitEdit";
  QString FullTypeName() const override { return QString::fromLatin1(kName); }
  int64_t keepsUpTo = 0;

 protected:
  void Open() override { SetTaskName(QStringLiteral("ぼかし")); }
  QImage RunTask(const QImage& input) override {
    if (input.width() <= keepsUpTo && input.height() <= keepsUpTo) return input.mirrored(true, false);
    return input.convertToFormat(QImage::Format_ARGB32).mirrored(true, false);
  }
  std::shared_ptr<Dictionary> ArchiveTask() override {
    auto dict = Dictionary::Create();
    dict->SetValue(Variant("KeepsUpTo"), Variant(keepsUpTo));
    return dict;
  }
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override {
    keepsUpTo = dict->Value(Variant("KeepsUpTo")).ToInt64();
  }
};

// An edit whose class is not registered, so it cannot be copied.
class UnregisteredEdit : public PicEditTask {};

// Why a file whose contents no reader knows is not edited.
QString UnknownFormat() {
  return MC::Msg_ExchangeFormat_CannotOpen() + QStringLiteral(": ") +
         MC::FillMsg(MC::Msg_ReasonWithDetail(), MC::Msg_Picture_UnknownFormat(), QStringLiteral("Unsupported image format"));
}

class BatchEditTest : public PictureJobsFixture {
 protected:
  BatchEditTest() {
    ClassRegistry::RegisterNamedClass(PaintEdit::kName, TaskFactory<PaintEdit>());
    ClassRegistry::RegisterNamedClass(FailingEdit::kName, TaskFactory<FailingEdit>());
    ClassRegistry::RegisterNamedClass(EightBitEdit::kName, TaskFactory<EightBitEdit>());
    PaintEdit::dialogs.clear();
    PaintEdit::confirm = true;
    QMenu* picture = MenuModel::Shared().AddMenu(QStringLiteral("PicMenu"), QStringLiteral("Picture"));
    lastAction_ = MenuModel::Shared().AddItem(picture, QStringLiteral("MPicLastAction"), QString(), false);
  }
  ~BatchEditTest() override {
    MenuModel::Shared().Clear();
    ClassRegistry::Unregister(PaintEdit::kName);
    ClassRegistry::Unregister(FailingEdit::kName);
    ClassRegistry::Unregister(EightBitEdit::kName);
  }

  // A PNG of 16 bits a channel with alpha, each pixel its own values.
  static Path DeepPng(const Path& path, QSize size = QSize(20, 10)) {
    QImage picture(size, QImage::Format_RGBA64);
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x)
        picture.setPixelColor(x, y, QColor::fromRgba64(x * 3001 + 7, y * 5003 + 11, 40000 + x * y, 50001));
    EXPECT_TRUE(picture.save(QString::fromUtf8(path.c_str()), "PNG")) << path;
    EXPECT_EQ(PictureForm::Of(path).depth, 16);
    return path;
  }

  std::shared_ptr<PaintEdit> LastAction() const { return MenuModel::Tag(lastAction_).ToObjectAs<PaintEdit>(); }
  // The question's answers: MC.CopyAndEdit sits on the action button, MC.Cancel on the cancel
  // button (which Escape and the window's close press too), MC.OverWrite on the alternate one.
  static constexpr AlertButton kCopyAndEdit = AlertButton::Action;
  static constexpr AlertButton kCancel = AlertButton::Cancel;
  static constexpr AlertButton kOverWrite = AlertButton::Alternate;

  std::shared_ptr<PaintEdit> edit_ = MakeTask<PaintEdit>();
  QAction* lastAction_ = nullptr;
};

TEST_F(BatchEditTest, OnlyPictureFilesGetAGroupAndTheTaskIsKeptAsTheLastAction) {
  const fs::path folder = MakeFolder("Batch");
  PictureFile(folder / "x.jpg");
  WriteFile(folder / "y.txt", "text");
  auto viewer = ViewerOn(folder);
  Select(viewer, {"x.jpg", "y.txt"});
  dialogs_->alertAnswers = {kOverWrite};

  ASSERT_TRUE(OFI::ViewerOFI_PostPicEditTask(viewer, edit_, false));
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  const AlertRequest& question = dialogs_->alerts[0];
  EXPECT_EQ(question.message, MC::Msg_ActionCantnotUndo());
  EXPECT_EQ(question.explanation, MC::FillMsg(MC::Msg_ViewerOFI_ActionCannotUndoDet_q(), "Paint"));
  EXPECT_EQ(question.actionCaption, MC::CopyAndEdit());
  EXPECT_EQ(question.cancelCaption, MC::Cancel());
  EXPECT_EQ(question.alternateCaption, MC::OverWrite());
  EXPECT_EQ(question.iconIndex, 2);

  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0]->TaskName(), "Paint");  // failures are told under the edit's name
  const auto groups = Members(posted_[0]);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]->TaskName(), "x.jpg");
  // Written over without a backup: a damaged file is refused before it is opened.
  EXPECT_EQ(MemberKinds(groups[0]),
            (QStringList{"RefuseDamagedStep", "OpenImageStep", PaintEdit::kName, "TSavePicture"}));
  ASSERT_EQ(Members(groups[0]).size(), 4u);
  EXPECT_NE(Members(groups[0])[2], edit_);  // the job works on a copy
  ASSERT_TRUE(LastAction());
  EXPECT_NE(LastAction(), edit_);
  EXPECT_NE(LastAction(), Members(groups[0])[2]);

  RunOnBackground(posted_[0]);
  // The text file is told, not edited.
  ASSERT_EQ(posted_[0]->Failures().size(), 1u);
  EXPECT_EQ(posted_[0]->Failures()[0].path, TextFileIO::PathText(folder / "y.txt"));
  const QImage edited(QString::fromUtf8((folder / "x.jpg").c_str()));
  EXPECT_EQ(SniffedFormat(folder / "x.jpg"), "jpeg");
  EXPECT_LT(qRed(edited.pixel(3, 3)), 20);  // painted blue over the red picture
  EXPECT_GT(qBlue(edited.pixel(3, 3)), 230);
}

// A file's failure does not stop the job; the user hears once, under the edit's name, of each
// file and its reason, the log has them under that name, and no file changed.
TEST_F(BatchEditTest, AFailedEditIsToldOnceUnderItsNameAndTheFilesStay) {
  struct Case {
    const char* folder;
    bool throws;
    QString reason;
  };
  const Case cases[] = {
      {"Throws", true, QStringLiteral("kaputt")},
      {"EndsFailed", false, QStringLiteral("no room")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path folder = MakeFolder(c.folder);
    PictureFile(folder / "x.png");
    PictureFile(folder / "y.png");
    const QByteArray x = Bytes(folder / "x.png");
    const QByteArray y = Bytes(folder / "y.png");
    auto viewer = ViewerOn(folder);
    Select(viewer, {"x.png", "y.png"});
    dialogs_->alerts.clear();
    dialogs_->alertAnswers = {kOverWrite};
    TestSupport::LogCapture log;
    const auto edit = MakeTask<FailingEdit>();
    edit->throws = c.throws;

    ASSERT_TRUE(OFI::ViewerOFI_PostPicEditTask(viewer, edit, false));
    RunOnBackground(posted_.back());
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return dialogs_->alerts.size() >= 2; }));
    ASSERT_EQ(dialogs_->alerts.size(), 2u);  // the question, then the failures
    EXPECT_EQ(dialogs_->alerts[1].message, QStringLiteral("壊れた編集に失敗しました"));
    EXPECT_EQ(dialogs_->alerts[1].explanation, MC::FillMsg(MC::Msg_Job_FailedItems(), "2"));
    const QStringList lines = {TextFileIO::PathText(folder / "x.png") + ": " + c.reason,
                               TextFileIO::PathText(folder / "y.png") + ": " + c.reason};
    EXPECT_EQ(dialogs_->alerts[1].items, lines);
    EXPECT_EQ(log.Take(QStringLiteral("!壊れた編集|")),
              (QStringList{QStringLiteral("!壊れた編集|") + lines[0], QStringLiteral("!壊れた編集|") + lines[1]}));
    EXPECT_EQ(Bytes(folder / "x.png"), x);
    EXPECT_EQ(Bytes(folder / "y.png"), y);
  }
}

TEST_F(BatchEditTest, WithoutPictureFilesAnEmptyBatchIsPosted) {
  const fs::path folder = MakeFolder("Batch", {"y.txt"});
  auto viewer = ViewerOn(folder);
  Select(viewer, {"y.txt"});

  dialogs_->alertAnswers = {kCopyAndEdit};
  EXPECT_TRUE(OFI::ViewerOFI_PostPicEditTask(viewer, edit_, false));  // the question is asked first
  EXPECT_EQ(dialogs_->alerts.size(), 1u);
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_TRUE(Members(posted_[0]).empty());
  EXPECT_TRUE(LastAction());

  MenuModel::SetTag(lastAction_, Variant());
  EXPECT_TRUE(OFI::ViewerOFI_PostPicEditTask(viewer, edit_, true));  // nothing asked at all
  EXPECT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_TRUE(PaintEdit::dialogs.empty());
  EXPECT_TRUE(exporterDialogs_.empty());
  ASSERT_EQ(posted_.size(), 2u);
  EXPECT_TRUE(Members(posted_[1]).empty());
  EXPECT_TRUE(LastAction());
}

TEST_F(BatchEditTest, SettingsFirstThenOneQuestionThenOneExporterPerType) {
  const fs::path folder = MakeFolder("Batch");
  PictureFile(folder / "a.jpg", qRgb(200, 0, 0), QSize(7, 5));
  PictureFile(folder / "b.jpg");
  PictureFile(folder / "c.png", qRgb(0, 0, 200), QSize(9, 4));
  const QByteArray original = Bytes(folder / "a.jpg");
  auto viewer = ViewerOn(folder);
  Select(viewer, {"a.jpg", "b.jpg", "c.png"});
  dialogs_->alertAnswers = {kCopyAndEdit};

  ASSERT_TRUE(OFI::ViewerOFI_PostPicEditTask(viewer, edit_, true));
  EXPECT_EQ(PaintEdit::dialogs, std::vector<QSize>{QSize(7, 5)});
  EXPECT_EQ(dialogs_->alerts.size(), 1u);
  ASSERT_EQ(exporterDialogs_.size(), 2u);
  EXPECT_EQ(exporterDialogs_[0].format, "JPEG");
  EXPECT_EQ(exporterDialogs_[1].format, "PNGf");
  // Each format's settings show the first file of that format.
  EXPECT_EQ(exporterDialogs_[0].preview, QSize(7, 5));
  EXPECT_EQ(exporterDialogs_[1].preview, QSize(9, 4));

  const auto groups = Members(posted_.at(0));
  ASSERT_EQ(groups.size(), 3u);
  QStringList names;
  std::vector<std::shared_ptr<OrvelGraphicsExporterIF>> exporters;
  for (const auto& group : groups) {
    names << group->TaskName();
    EXPECT_EQ(MemberKinds(group).value(0), "TBackupFile");
    exporters.push_back(std::dynamic_pointer_cast<SavePictureStep>(Members(group).back())->Exporter());
  }
  EXPECT_EQ(names, (QStringList{"a.jpg", "b.jpg", "c.png"}));
  EXPECT_EQ(exporters[0], exporters[1]);
  EXPECT_NE(exporters[0], exporters[2]);
  // The confirmed settings travel with every copy.
  EXPECT_EQ(std::dynamic_pointer_cast<PaintEdit>(Members(groups[2])[2])->colour, 0xff00ff00);

  RunOnBackground(posted_[0]);
  EXPECT_FALSE(posted_[0]->HasError());
  EXPECT_EQ(Bytes(folder / "a_old.jpg"), original);
  EXPECT_NE(Bytes(folder / "a.jpg"), original);
  EXPECT_EQ(SniffedFormat(folder / "c.png"), "png");
}

TEST_F(BatchEditTest, CancellingAnyDialogPostsNothingAndKeepsTheLastAction) {
  const fs::path folder = MakeFolder("Batch");
  PictureFile(folder / "a.jpg");
  PictureFile(folder / "c.png");
  auto viewer = ViewerOn(folder);
  Select(viewer, {"a.jpg", "c.png"});
  const auto previous = MakeTask<PaintEdit>();
  MenuModel::SetTag(lastAction_, Variant(previous));

  exporterAnswers_ = {true, false};  // the second exporter dialog is cancelled
  EXPECT_FALSE(OFI::ViewerOFI_PostPicEditTask(viewer, edit_, false));
  EXPECT_EQ(exporterDialogs_.size(), 2u);
  dialogs_->alertAnswers = {kCancel};  // the question
  EXPECT_FALSE(OFI::ViewerOFI_PostPicEditTask(viewer, edit_, false));
  PaintEdit::confirm = false;
  EXPECT_FALSE(OFI::ViewerOFI_PostPicEditTask(viewer, edit_, true));
  EXPECT_EQ(PaintEdit::dialogs.size(), 1u);

  EXPECT_TRUE(posted_.empty());
  EXPECT_EQ(LastAction(), previous);
  // Nothing to act on, or a task that cannot be copied.
  EXPECT_FALSE(OFI::ViewerOFI_PostPicEditTask(nullptr, edit_, false));
  EXPECT_FALSE(OFI::ViewerOFI_PostPicEditTask(viewer, nullptr, false));
  EXPECT_FALSE(OFI::ViewerOFI_PostPicEditTask(viewer, MakeTask<UnregisteredEdit>(), false));
  viewer->Folder()->SelectNone();
  EXPECT_FALSE(OFI::ViewerOFI_PostPicEditTask(viewer, edit_, false));
  EXPECT_TRUE(posted_.empty());
}

// Every way out of a question before pictures are overwritten, other than the buttons that
// edit, leaves the files as they were: the real alert box left by Escape, by its close button
// or by its cancel button, on each command that asks.
TEST_F(BatchEditTest, LeavingAnOverwritingQuestionAnyOtherWayChangesNoFile) {
  const fs::path folder = MakeFolder("Batch");
  PictureFile(folder / "a.png");
  WriteFile(folder / "b.txt", "text");  // the conversion refuses it, and asks before going on
  const QByteArray original = Bytes(folder / "a.png");
  auto viewer = ViewerOn(folder);
  Select(viewer, {"a.png", "b.txt"});
  dialogs_->answerAlert = [](const AlertRequest& request) { return QtDialogService().ShowAlert(request); };

  struct Command {
    const char* name;
    QString cancelCaption;
    std::function<bool()> run;
  };
  const Command commands[] = {
      {"an edit", MC::Cancel(), [&] { return OFI::ViewerOFI_PostPicEditTask(viewer, edit_, false); }},
      {"an edit after its settings", MC::Cancel(), [&] { return OFI::ViewerOFI_PostPicEditTask(viewer, edit_, true); }},
      {"the conversion in place", MC::CancelStop(), [&] { return OFI::ViewerOFI_ExchangeTo(viewer, "JPEG"); }},
  };
  for (const Command& command : commands) {
    for (const TestSupport::AlertExit& exit : TestSupport::WaysOutOfAlert(command.cancelCaption)) {
      SCOPED_TRACE(std::string(command.name) + ", " + exit.name);
      const size_t asked = dialogs_->alerts.size();
      const size_t settingsAsked = exporterDialogs_.size();
      TestSupport::LeaveNextAlert(exit);
      EXPECT_FALSE(command.run());
      EXPECT_EQ(dialogs_->alerts.size(), asked + 1);
      EXPECT_TRUE(posted_.empty());
      if (command.cancelCaption == MC::Cancel()) {
        EXPECT_EQ(exporterDialogs_.size(), settingsAsked) << "the save options must not follow";
      }
    }
  }
  EXPECT_EQ(Bytes(folder / "a.png"), original);
  int entries = 0;
  for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 2) << "no backup and no converted copy";
}

// An edit question that cannot be shown overwrites nothing either.
TEST_F(BatchEditTest, AnEditQuestionThatCannotShowCancels) {
  const fs::path folder = MakeFolder("Batch");
  PictureFile(folder / "a.png");
  auto viewer = ViewerOn(folder);
  Select(viewer, {"a.png"});
  ErrMng::SetQuitHook([](int) {});
  const TestSupport::OnExit restore([] { ErrMng::SetQuitHook(nullptr); });
  dialogs_->answerAlert = [](const AlertRequest& request) -> AlertButton {
    if (request.message == MC::Msg_ActionCantnotUndo()) throw RuntimeException(QStringLiteral("no display"));
    return AlertButton::Cancel;  // the error alert that reports it: go on
  };
  EXPECT_FALSE(OFI::ViewerOFI_PostPicEditTask(viewer, edit_, false));
  EXPECT_TRUE(posted_.empty());
  EXPECT_TRUE(exporterDialogs_.empty());
}

// A file no exporter writes is left out; the others are edited, and the job's one alert names
// the file and its format by the name the user knows (never the type code).
TEST_F(BatchEditTest, AFileNoExporterWritesIsLeftOutWithOneMessage) {
  const fs::path folder = MakeFolder("Batch");
  PictureFile(folder / "a.jpg");
  WriteFile(folder / "p.psd", "8BPS");
  auto viewer = ViewerOn(folder);
  Select(viewer, {"a.jpg", "p.psd"});
  dialogs_->alertAnswers = {kOverWrite};

  ASSERT_TRUE(OFI::ViewerOFI_PostPicEditTask(viewer, edit_, false));
  EXPECT_EQ(dialogs_->alerts.size(), 1u);  // the question only, until the job has run
  const auto groups = Members(posted_.at(0));
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]->TaskName(), "a.jpg");
  RunOnBackground(posted_[0]);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return dialogs_->alerts.size() >= 2; }));
  ASSERT_EQ(dialogs_->alerts.size(), 2u);
  EXPECT_EQ(dialogs_->alerts[1].message, MC::FillMsg(MC::Msg_Fail(), "Paint"));
  const QString line = TextFileIO::PathText(folder / "p.psd") + ": " +
                       MC::FillMsg(MC::Msg_ExchangeFormat_CannotWriteFormat(), "PhotoshopPSD");
  EXPECT_EQ(dialogs_->alerts[1].explanation, line);
  EXPECT_EQ(log_.Take(QStringLiteral("!Paint|")), QStringList("!Paint|" + line));
  EXPECT_GT(qBlue(QImage(QString::fromUtf8((folder / "a.jpg").c_str())).pixel(3, 3)), 230);  // edited all the same
}

// On a mixed selection every file the edit does not do is named with why in the job's one
// alert; the others are edited, and a folder is no file to tell of.
TEST_F(BatchEditTest, EveryFileOfAMixedSelectionTheEditDoesNotDoIsListedWithWhy) {
  const fs::path folder = MakeFolder("Batch");
  for (const char* name : {"a.bmp", "c.png", "d.png", "e.jpg", "h.jpg"}) PictureFile(folder / name);
  // One white pixel; Qt writes no GIF.
  WriteFile(folder / "b.gif", std::string("GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;", 35));
  WriteFile(folder / "f.txt", "text");
  fs::create_directory(folder / "g");
  auto viewer = ViewerOn(folder);
  Select(viewer, {"a.bmp", "b.gif", "c.png", "d.png", "e.jpg", "f.txt", "g", "h.jpg"});
  fs::remove(folder / "h.jpg");  // gone since it was selected
  dialogs_->alertAnswers = {kOverWrite};

  ASSERT_TRUE(OFI::ViewerOFI_PostPicEditTask(viewer, edit_, false));
  QStringList edited;
  for (const auto& group : Members(posted_.at(0))) edited << group->TaskName();
  EXPECT_EQ(edited, (QStringList{"a.bmp", "c.png", "d.png", "e.jpg"}));
  RunOnBackground(posted_[0]);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return dialogs_->alerts.size() >= 2; }));
  ASSERT_EQ(dialogs_->alerts.size(), 2u);
  EXPECT_EQ(dialogs_->alerts[1].message, MC::FillMsg(MC::Msg_Fail(), "Paint"));
  EXPECT_EQ(dialogs_->alerts[1].items,
            (QStringList{TextFileIO::PathText(folder / "b.gif") + ": " +
                             MC::FillMsg(MC::Msg_ExchangeFormat_CannotWriteFormat(), "GIF"),
                         TextFileIO::PathText(folder / "f.txt") + ": " + MC::Msg_ExchangeFormat_CannotOpen() + ": " +
                             MC::Msg_Picture_TooShort(),
                         TextFileIO::PathText(folder / "h.jpg") + ": " + MC::Msg_FileNotFound()}));
  for (const char* name : {"a.bmp", "c.png", "d.png", "e.jpg"})
    EXPECT_GT(qBlue(QImage(QString::fromUtf8((folder / name).c_str())).pixel(3, 3)), 230) << name;
}

// A file that holds no picture, named as one or not, is told with the reason in the catalogue's
// words first and the reader's after them; the pictures of the selection are edited.
TEST_F(BatchEditTest, FilesThatHoldNoPictureAreToldWithTheReadersReason) {
  const fs::path folder = MakeFolder("Noise");
  PictureFile(folder / "a.jpg");
  WriteFile(folder / "noise.jpg", std::string("\x13\x77 random bytes that no reader knows \x01\x02", 40));
  WriteFile(folder / "text.png", "a text file under a picture's name\n");
  WriteFile(folder / "notes.txt", "a few words of text");
  auto viewer = ViewerOn(folder);
  Select(viewer, {"a.jpg", "noise.jpg", "notes.txt", "text.png"});
  dialogs_->alertAnswers = {kOverWrite};
  ASSERT_TRUE(OFI::ViewerOFI_PostPicEditTask(viewer, edit_, false));
  RunOnBackground(posted_.at(0));
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return dialogs_->alerts.size() >= 2; }));
  ASSERT_EQ(dialogs_->alerts.size(), 2u);
  QStringList told = dialogs_->alerts[1].items;
  told.sort();
  EXPECT_EQ(told, (QStringList{TextFileIO::PathText(folder / "noise.jpg") + ": " + UnknownFormat(),
                               TextFileIO::PathText(folder / "notes.txt") + ": " + UnknownFormat(),
                               TextFileIO::PathText(folder / "text.png") + ": " + UnknownFormat()}))
      << told.join(QLatin1Char('\n')).toStdString();
  EXPECT_GT(qBlue(QImage(QString::fromUtf8((folder / "a.jpg").c_str())).pixel(3, 3)), 230);
}

// Pictures that can be written, in a folder that refuses writes (the write needs the folder for
// its temporary and the rename): each is told with the system's reason before anything is asked
// or run, and each stays byte for byte.
TEST_F(BatchEditTest, WritableFilesInAFolderThatRefusesWritesAreEachToldAndKept) {
  const fs::path folder = MakeFolder("Locked");
  PictureFile(folder / "a.png");
  PictureFile(folder / "b.jpg");
  const QByteArray a = Bytes(folder / "a.png"), b = Bytes(folder / "b.jpg");
  auto viewer = ViewerOn(folder);
  Select(viewer, {"a.png", "b.jpg"});
  TestSupport::ScopedLock locked(folder);
  if (!locked.Locked()) GTEST_SKIP() << "this process may not set the immutable flag";

  ASSERT_TRUE(OFI::ViewerOFI_PostPicEditTask(viewer, edit_, true));
  EXPECT_TRUE(dialogs_->alerts.empty()) << "nothing to overwrite, nothing to ask";
  EXPECT_TRUE(PaintEdit::dialogs.empty());
  EXPECT_TRUE(exporterDialogs_.empty());
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_TRUE(Members(posted_[0]).empty());
  RunOnBackground(posted_[0]);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !dialogs_->alerts.empty(); }));
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, MC::FillMsg(MC::Msg_Fail(), "Paint"));
  EXPECT_EQ(dialogs_->alerts[0].items,
            (QStringList{TextFileIO::PathText(folder / "a.png") + ": " + TextFileIO::ErrnoText(EPERM),
                         TextFileIO::PathText(folder / "b.jpg") + ": " + TextFileIO::ErrnoText(EPERM)}));
  EXPECT_EQ(Bytes(folder / "a.png"), a);
  EXPECT_EQ(Bytes(folder / "b.jpg"), b);
}

TEST_F(BatchEditTest, RepeatingTheLastActionAsksOnlyTheQuestionAndTheExporters) {
  const fs::path folder = MakeFolder("Batch");
  PictureFile(folder / "a.jpg");
  auto viewer = ViewerOn(folder);
  Select(viewer, {"a.jpg"});
  ASSERT_TRUE(OFI::ViewerOFI_PostPicEditTask(viewer, edit_, true));
  const std::shared_ptr<PaintEdit> stored = LastAction();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->colour, 0xff00ff00);

  ASSERT_TRUE(OFI::ViewerOFI_PostPicEditTask(viewer, stored, false));
  EXPECT_EQ(PaintEdit::dialogs.size(), 1u);  // only the first call's
  EXPECT_EQ(dialogs_->alerts.size(), 2u);
  EXPECT_EQ(exporterDialogs_.size(), 2u);
  EXPECT_EQ(posted_.size(), 2u);
  ASSERT_TRUE(LastAction());
  EXPECT_NE(LastAction(), stored);  // a fresh copy
  EXPECT_EQ(LastAction()->colour, 0xff00ff00);
}

}  // namespace ViewerTest

namespace ViewerTest {

// An edit that leaves 16-bit files at 8 bits is asked about once for the whole batch, the files
// named (and the 8-bit one not): Save writes them, Cancel, Escape or the close button posts
// nothing and every file stays byte for byte.
TEST_F(BatchEditTest, AnEditThatLeavesSixteenBitFilesAtEightAsksOnceNamingThem) {
  const fs::path folder = MakeFolder("Deep");
  DeepPng(folder / "deep1.png");
  DeepPng(folder / "deep2.png");
  PictureFile(folder / "flat.png");
  const QByteArray deep1 = Bytes(folder / "deep1.png"), flat = Bytes(folder / "flat.png");
  auto viewer = ViewerOn(folder);
  Select(viewer, {"deep1.png", "deep2.png", "flat.png"});
  const auto edit = MakeTask<EightBitEdit>();

  // Declined, on the real alert box, every way out of it.
  for (const TestSupport::AlertExit& exit : TestSupport::WaysOutOfAlert(MC::Cancel())) {
    SCOPED_TRACE(exit.name);
    dialogs_->alerts.clear();
    dialogs_->alertAnswers = {kOverWrite};
    dialogs_->answerAlert = [](const AlertRequest& request) { return QtDialogService().ShowAlert(request); };
    TestSupport::LeaveNextAlert(exit);
    EXPECT_FALSE(OFI::ViewerOFI_PostPicEditTask(viewer, edit, false));
    ASSERT_EQ(dialogs_->alerts.size(), 2u);
    const AlertRequest& notice = dialogs_->alerts[1];
    EXPECT_EQ(notice.message, MC::Msg_Save_FewerBitsFiles());
    EXPECT_EQ(notice.items, (QStringList{"deep1.png", "deep2.png"}));
    EXPECT_EQ(notice.actionCaption, MC::Save());
    EXPECT_EQ(notice.cancelCaption, MC::Cancel());
    EXPECT_TRUE(posted_.empty());
  }
  EXPECT_EQ(Bytes(folder / "deep1.png"), deep1);
  EXPECT_EQ(Bytes(folder / "flat.png"), flat);

  dialogs_->answerAlert = nullptr;
  dialogs_->alerts.clear();
  dialogs_->alertAnswers = {kOverWrite, AlertButton::Action};
  ASSERT_TRUE(OFI::ViewerOFI_PostPicEditTask(viewer, edit, false));
  ASSERT_EQ(dialogs_->alerts.size(), 2u);
  ASSERT_EQ(posted_.size(), 1u);
  RunOnBackground(posted_[0]);
  EXPECT_FALSE(posted_[0]->HasError());
  EXPECT_TRUE(posted_[0]->Failures().empty());
  for (const char* name : {"deep1.png", "deep2.png"}) EXPECT_EQ(PictureForm::Of(folder / name).depth, 8) << name;
}

// No question where nothing is lost: an edit that keeps 16 bits writes them. One that keeps them
// on a small picture only is not asked about, and its 16-bit file is then not written at 8 bits
// but told, the file kept byte for byte; the 8-bit file is edited all the same.
TEST_F(BatchEditTest, SixteenBitsAreKeptOrTheFileIsRefusedWithoutAQuestion) {
  const fs::path folder = MakeFolder("Deep");
  DeepPng(folder / "deep.png");
  PictureFile(folder / "flat.png");
  auto viewer = ViewerOn(folder);
  Select(viewer, {"deep.png", "flat.png"});

  dialogs_->alertAnswers = {kOverWrite};
  ASSERT_TRUE(OFI::ViewerOFI_PostPicEditTask(viewer, edit_, false));  // paints, keeping 16 bits
  EXPECT_EQ(dialogs_->alerts.size(), 1u);
  RunOnBackground(posted_.at(0));
  EXPECT_FALSE(posted_[0]->HasError());
  EXPECT_EQ(PictureForm::Of(folder / "deep.png").depth, 16);

  const QByteArray deep = Bytes(folder / "deep.png");
  const auto deceiving = MakeTask<EightBitEdit>();
  deceiving->keepsUpTo = 8;
  dialogs_->alerts.clear();
  dialogs_->alertAnswers = {kOverWrite};
  ASSERT_TRUE(OFI::ViewerOFI_PostPicEditTask(viewer, deceiving, false));
  EXPECT_EQ(dialogs_->alerts.size(), 1u);
  RunOnBackground(posted_.at(1));
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return dialogs_->alerts.size() >= 2; }));
  EXPECT_EQ(dialogs_->alerts[1].explanation,
            TextFileIO::PathText(folder / "deep.png") + ": " + MC::FillMsg(MC::Msg_Save_FewerBitsRefused(), "deep.png"));
  EXPECT_EQ(posted_[1]->Failures().size(), 1u);  // the 8-bit file is edited all the same
  EXPECT_EQ(Bytes(folder / "deep.png"), deep);
}

// The guard of every job that writes over its file without a backup: when the damage check
// cannot be made, the file is not written, and the job tells why.
TEST_F(BatchEditTest, ADamageCheckThatCannotBeMadeRefusesTheWriteAndSaysWhy) {
  const fs::path folder = MakeFolder("Unchecked");
  PictureFile(folder / "a.png");
  auto viewer = ViewerOn(folder);
  OSLib::SetDamageCheckForTest([](const fs::path&) -> QString { throw std::runtime_error("no memory to look"); });
  const TestSupport::OnExit restore([] { OSLib::SetDamageCheckForTest(nullptr); });

  struct Command {
    const char* name;
    std::function<bool()> run;
  };
  const Command commands[] = {
      {"a batch edit written over", [&] { return OFI::ViewerOFI_PostPicEditTask(viewer, edit_, false); }},
      {"the conversion in place", [&] { return OFI::ViewerOFI_ExchangeTo(viewer, "JPEG"); }},
  };
  for (const Command& command : commands) {
    SCOPED_TRACE(command.name);
    viewer->Folder()->SelectNone();
    Select(viewer, {"a.png"});
    const QByteArray original = Bytes(folder / "a.png");
    dialogs_->alerts.clear();
    dialogs_->alertAnswers = {kOverWrite};
    posted_.clear();
    ASSERT_TRUE(command.run());
    ASSERT_EQ(posted_.size(), 1u);
    RunOnBackground(posted_[0]);
    ASSERT_EQ(posted_[0]->Failures().size(), 1u);
    const QString reason = posted_[0]->Failures()[0].reason;
    // The refusal names the file, then the reason, then the library's words.
    EXPECT_TRUE(reason.startsWith(MC::FillMsg(MC::Msg_Save_NotChecked(), "a.png", MC::Msg_Picture_CannotCheck())))
        << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("no memory to look"))) << reason.toStdString();
    EXPECT_EQ(Bytes(folder / "a.png"), original);
    EXPECT_FALSE(fs::exists(folder / "a.jpg"));
  }
}

}  // namespace ViewerTest
