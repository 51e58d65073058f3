// The one save step of picture jobs: what it writes, with which exporter, where it refuses, and
// its archive.
#include "viewer/SavePictureStep.h"

#include "viewer/DefaultGraphicsExporter.h"
#include "viewer/PictureWrite.h"
#include "viewer/RemoveFileStep.h"
#include "viewer/ViewerRegistration.h"
#include "viewer/ViewerServices.h"

#include "core/DictionaryServices.h"
#include "core/Exceptions.h"
#include "core/PictureObject.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "osbridge/FolderItemObject.h"
#include "osbridge/ImageMetadata.h"
#include "osbridge/PictureFixtures.h"
#include "support/ImmutableFlag.h"
#include "support/PostedTask.h"
#include "support/ScriptedDialogs.h"
#include "support/StoppableBindfs.h"
#include "support/TestSupport.h"
#include "tasks/TaskGroup.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>

#include <cerrno>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

// Named: the test sources are compiled together, and other files have helpers of these names.
namespace SaveStepTest {

QImage Filled(QColor colour, int width = 12, int height = 8) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

QByteArray FileBytes(const fs::path& file) {
  QFile f(QFile::decodeName(file.c_str()));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The format the file's contents are in ("png"); empty when they are no picture.
QByteArray WrittenFormat(const fs::path& file) { return QImageReader(QFile::decodeName(file.c_str())).format(); }

QRgb FirstPixel(const fs::path& file) { return QImage(QFile::decodeName(file.c_str())).pixel(0, 0); }

std::shared_ptr<OrvelGraphicsExporterIF> Png() { return std::make_shared<DefaultGraphicsExporter>("PNG"); }

// The step before the save in a job: hands on its picture.
class GivePicture : public Task {
 public:
  explicit GivePicture(QImage picture) : picture_(std::move(picture)) {}

 protected:
  Variant RunTask(const Variant&) override { return PictureObject::ToVariant(picture_); }

 private:
  QImage picture_;
};

// A stop that reaches the job while it runs (the progress window's button): asks the job to cancel.
class StopsItsJob : public Task {
 public:
  std::weak_ptr<Task> job;

 protected:
  Variant RunTask(const Variant& param) override {
    if (const std::shared_ptr<Task> held = job.lock()) held->ReqCancel();
    return param;
  }
};

// A PNG writer that runs a step while it encodes, or hands over only the first half of its file
// (a file that does not read back).
class HookedPng : public DefaultGraphicsExporter {
 public:
  HookedPng(std::function<void()> whileEncoding, bool cut)
      : DefaultGraphicsExporter("PNG"), hook_(std::move(whileEncoding)), cut_(cut) {}
  bool EncodePicture(const QImage& picture, QByteArray& bytes, const PictureForm& form = {}) override {
    if (hook_) hook_();
    const bool encoded = DefaultGraphicsExporter::EncodePicture(picture, bytes, form);
    if (cut_) bytes.truncate(bytes.size() / 2);
    return encoded;
  }

 private:
  std::function<void()> hook_;
  bool cut_;
};

class SavePictureStepTest : public ::testing::Test {
 protected:
  SavePictureStepTest() {
    DialogService::Install(dialogs_);
    ViewerRegistration::Register();  // the class entry under which a step is copied
  }
  ~SavePictureStepTest() override { DialogService::Install(nullptr); }

  fs::path Folder() const { return temp_.Path(); }

  ServiceScope output_ = PictureOutputService::Install(std::make_shared<PictureOutputService>());
  std::shared_ptr<TestSupport::ScriptedDialogs> dialogs_ = std::make_shared<TestSupport::ScriptedDialogs>();
  TestSupport::ScopedTempDir temp_;
};

TEST_F(SavePictureStepTest, WritesWithItsExporterSetsTheFolderDateAndLetsGo) {
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Folder().c_str(), old, 0), 0);
  auto exporter = std::make_shared<DefaultGraphicsExporter>("BMP");
  auto task = MakeTask<SavePictureStep>(Filled(Qt::red), Folder() / "a.png", exporter);
  EXPECT_EQ(task->TaskName(), "画像の保存");
  EXPECT_EQ(task->TaskInfo(), "待機中...");
  task->Run(Variant());
  EXPECT_EQ(task->ErrorCode(), 0);
  EXPECT_EQ(task->TaskInfo(), "終了しました");
  EXPECT_EQ(WrittenFormat(Folder() / "a.png"), "bmp");  // the exporter's format, whatever the name
  struct stat st {};
  ASSERT_EQ(::stat(Folder().c_str(), &st), 0);
  EXPECT_GT(st.st_mtim.tv_sec, 1000000000 + 86400);
  EXPECT_TRUE(task->Picture().isNull());
  EXPECT_EQ(task->Exporter(), exporter);
  EXPECT_TRUE(dialogs_->typedSaveAsks.empty());
}

TEST_F(SavePictureStepTest, WithoutAnExporterTheNameDecides) {
  struct Case {
    const char* name;
    TaskOutcome::Kind kind;
    const char* format;  // null: nothing written
  };
  const Case cases[] = {
      {"a.jpg", TaskOutcome::Kind::Done, "jpeg"}, {"b.PNG", TaskOutcome::Kind::Done, "png"},
      {"c.gif", TaskOutcome::Kind::Failed, nullptr}, {"d", TaskOutcome::Kind::Failed, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto task = MakeTask<SavePictureStep>(Filled(Qt::blue), Folder() / c.name);
    task->Run(Variant());
    EXPECT_EQ(task->Outcome().kind, c.kind);
    if (c.kind == TaskOutcome::Kind::Failed) { EXPECT_EQ(task->Outcome().path, TextFileIO::PathText(Folder() / c.name)); }
    if (c.format) {
      EXPECT_EQ(WrittenFormat(Folder() / c.name), c.format);
    } else {
      EXPECT_FALSE(fs::exists(Folder() / c.name));
    }
  }
  // Refused by name: the user is told which format, by its name rather than its type code.
  auto gif = MakeTask<SavePictureStep>(Filled(Qt::blue), Folder() / "e.gif");
  gif->Run(Variant());
  EXPECT_EQ(gif->Outcome().reason, MC::FillMsg(MC::Msg_ExchangeFormat_CannotWriteFormat(), "GIF"));

  // No picture ends the run before the destination is looked at.
  auto nothing = MakeTask<SavePictureStep>(QImage(), Folder() / "f.png");
  nothing->Run(Variant());
  EXPECT_EQ(nothing->Outcome(), TaskOutcome::NoInput());
  EXPECT_TRUE(dialogs_->typedSaveAsks.empty());
  auto nowhere = MakeTask<SavePictureStep>(Filled(Qt::blue), fs::path());
  nowhere->Run(Variant());
  EXPECT_EQ(nowhere->Outcome(), TaskOutcome::NoInput());
}

TEST_F(SavePictureStepTest, InAGroupItWritesThePictureBeforeItAndAFailureKeepsTheOldFile) {
  auto group = MakeTask<TaskGroup>();
  group->AddTaskToGroup(MakeTask<GivePicture>(Filled(Qt::green)));
  group->AddTaskToGroup(MakeTask<SavePictureStep>(QImage(), Folder() / "given.png", Png()));
  group->Run(Variant());
  EXPECT_EQ(group->ErrorCode(), 0);
  EXPECT_EQ(FirstPixel(Folder() / "given.png"), QColor(Qt::green).rgb());

  // Its own picture goes before the one handed in.
  auto own = MakeTask<SavePictureStep>(Filled(Qt::red), Folder() / "own.png", Png());
  own->Run(PictureObject::ToVariant(Filled(Qt::green)));
  EXPECT_EQ(FirstPixel(Folder() / "own.png"), QColor(Qt::red).rgb());

  // A format change whose write fails stops before the old file goes.
  const fs::path old = Folder() / "old.png";
  ASSERT_TRUE(PictureWrite::Save(*Png(), old, Filled(Qt::red)).IsDone());
  auto change = MakeTask<TaskGroup>();
  change->AddTaskToGroup(MakeTask<GivePicture>(Filled(Qt::green)));
  change->AddTaskToGroup(MakeTask<SavePictureStep>(QImage(), Folder() / "old.gif"));
  change->AddTaskToGroup(MakeTask<RemoveFileStep>(old));
  change->Run(Variant());
  EXPECT_EQ(change->Outcome().path, TextFileIO::PathText(Folder() / "old.gif"));
  EXPECT_TRUE(fs::exists(old));
  EXPECT_FALSE(fs::exists(Folder() / "old.gif"));
}

// A change of format in place (picture, write under the new name, removal of the old file) that
// is stopped: before the write the old file stays and nothing new is written; once the write has
// begun the stop is refused and the job ends done, the old file gone, as the disk says.
TEST_F(SavePictureStepTest, AStopAfterTheWriteBeganLeavesTheJobDone) {
  for (const bool duringEncode : {true, false}) {
    SCOPED_TRACE(duringEncode ? "stopped during the encode" : "stopped after the write");
    const fs::path old = Folder() / "old.bmp", written = Folder() / "old.png";
    ASSERT_TRUE(PictureWrite::Save(*std::make_shared<DefaultGraphicsExporter>("BMP"), old, Filled(Qt::red)).IsDone());
    auto job = MakeTask<TaskGroup>();
    const std::weak_ptr<Task> held = job;
    std::function<void()> stop;
    if (duringEncode)
      stop = [held] {
        if (const std::shared_ptr<Task> task = held.lock()) task->ReqCancel();
      };
    auto save = MakeTask<SavePictureStep>(QImage(), written, std::make_shared<HookedPng>(stop, false), true);
    save->SetMetadataSource(old);
    auto stopper = MakeTask<StopsItsJob>();
    stopper->job = job;
    job->AddTaskToGroup(MakeTask<GivePicture>(Filled(Qt::green)));
    job->AddTaskToGroup(save);
    if (!duringEncode) job->AddTaskToGroup(stopper);
    job->AddTaskToGroup(MakeTask<RemoveFileStep>(old));
    job->Run(Variant());
    EXPECT_EQ(job->Outcome().kind, duringEncode ? TaskOutcome::Kind::Cancelled : TaskOutcome::Kind::Done);
    EXPECT_EQ(fs::exists(old), duringEncode);
    EXPECT_EQ(fs::exists(written), !duringEncode);
    if (!duringEncode) EXPECT_EQ(FirstPixel(written), QColor(Qt::green).rgb());
    fs::remove(old);
    fs::remove(written);
  }
}

// The old file of a change of format goes only once the new one reads back whole through the
// program's own reader; a new file that does not is told, naming the old one, which stays.
TEST_F(SavePictureStepTest, AChangeOfFormatRemovesTheOldFileOnlyOnceTheNewOneReadsBack) {
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut" : "whole");
    const fs::path old = Folder() / "p.bmp", written = Folder() / "p.png";
    ASSERT_TRUE(
        PictureWrite::Save(*std::make_shared<DefaultGraphicsExporter>("BMP"), old, Filled(Qt::red, 64, 64)).IsDone());
    auto job = MakeTask<TaskGroup>();
    job->AddTaskToGroup(MakeTask<GivePicture>(Filled(Qt::green, 64, 64)));
    auto save = MakeTask<SavePictureStep>(QImage(), written, std::make_shared<HookedPng>(nullptr, cut), true);
    save->SetMetadataSource(old);
    job->AddTaskToGroup(save);
    job->AddTaskToGroup(MakeTask<RemoveFileStep>(old));
    job->Run(Variant());
    EXPECT_EQ(fs::exists(old), cut);
    if (cut) {
      const TaskOutcome told = job->Outcome();
      EXPECT_EQ(told.kind, TaskOutcome::Kind::Failed);
      EXPECT_EQ(told.path, TextFileIO::PathText(old));
      EXPECT_TRUE(told.reason.startsWith(MC::FillMsg(MC::Msg_Convert_NotReadBack(), "p.png", QString())))
          << told.reason.toStdString();
    } else {
      EXPECT_EQ(job->ErrorCode(), 0);
      EXPECT_EQ(FirstPixel(written), QColor(Qt::green).rgb());
    }
    fs::remove(old);
    fs::remove(written);
  }
}

// A destination that cannot be written (the file locked, a writable file in a folder that
// refuses writes, a new file in such a folder) fails the step with the file and the system's
// reason; the user is never asked for another place, and nothing is written anywhere.
TEST_F(SavePictureStepTest, ADestinationThatCannotBeWrittenFailsWithItsReasonAndAsksNothing) {
  const fs::path target = Folder() / "x.png";
  ASSERT_TRUE(PictureWrite::Save(*Png(), target, Filled(Qt::red)).IsDone());
  const fs::path lockedFolder = Folder() / "locked";
  fs::create_directory(lockedFolder);
  const fs::path inLocked = lockedFolder / "w.png";
  ASSERT_TRUE(PictureWrite::Save(*Png(), inLocked, Filled(Qt::red)).IsDone());
  const QByteArray before = FileBytes(target);
  const QByteArray beforeInLocked = FileBytes(inLocked);
  TestSupport::ScopedLock locked(target);
  if (!locked.Locked()) GTEST_SKIP() << "this process may not set the immutable flag";
  TestSupport::ScopedLock folderLocked(lockedFolder);
  ASSERT_TRUE(folderLocked.Locked());
  for (const fs::path& destination : {target, inLocked, lockedFolder / "z.png"}) {
    SCOPED_TRACE(destination.filename().string());
    dialogs_->typedSaveAnswers.push_back({Folder() / "y.png", QString()});
    auto task = MakeTask<SavePictureStep>(Filled(Qt::blue), destination, Png());
    task->Run(Variant());
    EXPECT_EQ(task->Outcome(), TaskOutcome::Failed(TextFileIO::ErrnoText(EPERM), TextFileIO::PathText(destination)));
    EXPECT_TRUE(dialogs_->typedSaveAsks.empty());
    EXPECT_TRUE(dialogs_->alerts.empty());
    dialogs_->typedSaveAnswers.clear();
  }
  EXPECT_EQ(FileBytes(target), before);
  EXPECT_EQ(FileBytes(inLocked), beforeInLocked);
  std::vector<fs::path> left;
  for (const auto& item : fs::directory_iterator(lockedFolder)) left.push_back(item.path());
  EXPECT_EQ(left, std::vector<fs::path>{inLocked});
  EXPECT_FALSE(fs::exists(Folder() / "y.png"));
}

// The checks before a save, asked on the main thread of a file on a volume whose server stopped
// answering, do not wait on it; once it answers, they say what they find there.
TEST_F(SavePictureStepTest, TheChecksOfAFileOnAVolumeThatDoesNotAnswerDoNotWaitOnIt) {
  const fs::path served = Folder() / "served";
  fs::create_directories(served / "sub");
  ASSERT_TRUE(PictureWrite::Save(*Png(), served / "a.png", Filled(Qt::red)).IsDone());
  const fs::path share = Folder() / "share";
  TestSupport::StoppableBindfs fuse(served, share);
  if (!fuse.Mounted()) GTEST_SKIP() << fuse.WhyNot();
  fuse.Stop();
  QStringList stopped;
  {
    TestSupport::Watchdog dog([&] { fuse.Go(); }, std::chrono::seconds(30));
    stopped << SavePictureStep::WhyNotWritableFile(share / "sub") << SavePictureStep::WhyNotWritable(share / "b.png")
            << SavePictureStep::WhyNotSavedOver(share / "a.png");
    dog.End();
    ASSERT_FALSE(dog.Fired()) << "a check waited on the volume that does not answer";
  }
  EXPECT_EQ(stopped, (QStringList{QString(), QString(), QString()}));

  fuse.Go();
  EXPECT_TRUE(TestSupport::PumpUntil(
      [&] { return SavePictureStep::WhyNotWritableFile(share / "sub") == MC::Msg_Save_FolderThere(); }));
  EXPECT_TRUE(SavePictureStep::WhyNotSavedOver(share / "a.png").isEmpty());
}

// In a batch of files, one that cannot be written is skipped: the others are saved, and the job's
// one alert names the file skipped and why. The step is the one the output service makes for a
// batch edit, a format change or the viewer's Save: it never asks for another place.
TEST_F(SavePictureStepTest, ABatchSkipsAFileThatCannotBeWrittenAndTellsIt) {
  const fs::path locked = Folder() / "locked.png";
  ASSERT_TRUE(PictureWrite::Save(*Png(), locked, Filled(Qt::red)).IsDone());
  const QByteArray before = FileBytes(locked);
  TestSupport::ScopedLock lock(locked);
  if (!lock.Locked()) GTEST_SKIP() << "this process may not set the immutable flag";
  const auto batch = MakeTask<TaskGroup>();
  batch->SetTaskName(QStringLiteral("batch"));
  batch->SetGoesOnAfterFailure(true);
  for (const fs::path& file : {locked, Folder() / "free.png"}) {
    const auto group = MakeTask<TaskGroup>();
    group->SetFileOfMembers(TextFileIO::PathText(file));
    group->AddTaskToGroup(MakeTask<GivePicture>(Filled(Qt::blue)));
    group->AddTaskToGroup(PictureOutputService::Get()->MakeSavePicture(QImage(), file, Png(), false));
    batch->AddTaskToGroup(group);
  }
  ASSERT_TRUE(TestSupport::RunPosted(batch));
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !dialogs_->alerts.empty(); }));
  EXPECT_EQ(FirstPixel(Folder() / "free.png"), QColor(Qt::blue).rgb());
  EXPECT_EQ(FileBytes(locked), before);
  EXPECT_TRUE(dialogs_->typedSaveAsks.empty());
  EXPECT_TRUE(dialogs_->saveAsks.empty());
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, MC::FillMsg(MC::Msg_Fail(), "batch"));
  EXPECT_EQ(dialogs_->alerts[0].explanation, TextFileIO::PathText(locked) + ": " + TextFileIO::ErrnoText(EPERM));
}

TEST_F(SavePictureStepTest, ANewFileWhoseNameWasTakenMeanwhileGoesToTheNextFreeName) {
  const fs::path target = Folder() / "n.png";
  auto task = MakeTask<SavePictureStep>(Filled(Qt::blue), target, Png(), true);
  QFile taken(QFile::decodeName(target.c_str()));
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.write("someone else's");
  taken.close();
  const fs::path written = FolderItemObject::FromVariant(task->Run(Variant()));
  EXPECT_EQ(task->ErrorCode(), 0);
  EXPECT_EQ(written, Folder() / "n_2.png");
  EXPECT_EQ(FileBytes(target), "someone else's");
  EXPECT_EQ(FirstPixel(Folder() / "n_2.png"), QColor(Qt::blue).rgb());
}

TEST_F(SavePictureStepTest, WrittenElsewhereItKeepsTheSourcesMetadataAtTheWrittenSize) {
  const fs::path source = Folder() / "source.jpg";
  PictureFixtures::Write(source, PictureFixtures::Quadrants(40, 30), "jpeg");
  PictureFixtures::SetExifTag(source, "Exif.Image.Make", "Orvel Camera Works");
  PictureFixtures::SetExifTag(source, "Exif.Photo.PixelXDimension", "40");
  auto task = MakeTask<SavePictureStep>(PictureFixtures::Quadrants(20, 15), Folder() / "converted.jpg",
                                        std::make_shared<DefaultGraphicsExporter>("JPEG"));
  task->SetMetadataSource(source);
  task->Run(Variant());
  ASSERT_EQ(task->ErrorCode(), 0);
  const auto groups = ImageMetadata::Read(Folder() / "converted.jpg");
  ASSERT_TRUE(groups && groups->tiff && groups->exif);
  EXPECT_EQ(groups->tiff->Value(QStringLiteral("Make")).ToString(), "Orvel Camera Works");
  EXPECT_EQ(groups->exif->Value(QStringLiteral("PixelXDimension")).ToInt64(), 20);
}

TEST_F(SavePictureStepTest, TheArchiveRestoresDestinationAndSettings) {
  const fs::path destination = Folder() / "caf\xe9.jpg";  // not UTF-8
  auto task =
      MakeTask<SavePictureStep>(Filled(Qt::blue), destination, std::make_shared<DefaultGraphicsExporter>("TIFF"));
  const QByteArray archive = task->Archive();
  const std::shared_ptr<Dictionary> dict = DictionaryServices::Dictionary_InitDictWithArchive(archive);
  ASSERT_TRUE(dict);
  EXPECT_EQ(dict->Count(), 3);
  EXPECT_TRUE(dict->Value(Variant(QByteArray("Class:TSavePicture"))).ToBoolean());
  EXPECT_EQ(dict->Value(Variant(QByteArray("ParamLocation"))).ToText(),
            QByteArray::fromStdString(destination.native()));
  EXPECT_EQ(dict->Value(Variant(QByteArray("ParamQTG"))).ToText(), "TIFF");

  // Restored, the archived settings win over the name's type.
  auto restored = MakeTask<SavePictureStep>();
  restored->InitWithArchive(archive);
  EXPECT_EQ(restored->File(), destination);
  ASSERT_TRUE(restored->Exporter());
  EXPECT_EQ(restored->Exporter()->SettingsDescription(), "TIFF");
  EXPECT_TRUE(restored->Picture().isNull());

  // The copy goes through the class registry, under the name stored job lists use.
  const std::shared_ptr<Task> copy = task->Copy();
  ASSERT_TRUE(std::dynamic_pointer_cast<SavePictureStep>(copy));
  EXPECT_EQ(copy->FullTypeName(), "TSavePicture");
  EXPECT_EQ(std::dynamic_pointer_cast<SavePictureStep>(copy)->File(), destination);

  // Without archived settings the destination's type decides, as for a step made without.
  auto unset = Dictionary::Create();
  unset->SetValue(Variant(QByteArray("Class:TSavePicture")), Variant(true));
  unset->SetValue(Variant(QByteArray("ParamLocation")),
                  Variant(QByteArray::fromStdString((Folder() / "p.bmp").native())));
  auto byName = MakeTask<SavePictureStep>();
  byName->InitWithArchive(DictionaryServices::Dictionary_Description(unset));
  ASSERT_TRUE(byName->Exporter());
  EXPECT_EQ(byName->Exporter()->SettingsDescription(), "BMP");

  // Nothing set, nothing archived but the mark; a dictionary without the mark restores nothing.
  auto empty = MakeTask<SavePictureStep>();
  EXPECT_EQ(DictionaryServices::Dictionary_InitDictWithArchive(empty->Archive())->Count(), 1);
  dict->Remove(Variant(QByteArray("Class:TSavePicture")));
  auto untouched = MakeTask<SavePictureStep>();
  untouched->InitWithArchive(DictionaryServices::Dictionary_Description(dict));
  EXPECT_TRUE(untouched->File().empty());
  EXPECT_FALSE(untouched->Exporter());

  // A format the exporter refuses reaches the caller.
  auto gif = Dictionary::Create();
  gif->SetValue(Variant(QByteArray("Class:TSavePicture")), Variant(true));
  gif->SetValue(Variant(QByteArray("ParamQTG")), Variant(QByteArray("GIF")));
  EXPECT_THROW(MakeTask<SavePictureStep>()->InitWithArchive(DictionaryServices::Dictionary_Description(gif)),
               UnsupportedFormatException);
}

}  // namespace SaveStepTest
