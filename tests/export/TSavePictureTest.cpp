/*
 * Exercises the task that saves a picture to disk, running it alone, inside task groups and after
 * a round trip through its archive. A test builds the task from a picture, a destination and
 * sometimes an exporter, runs it, then compares the outcome with what really lies in a temporary
 * folder. The picture comes either from the task itself or from the step before it in a group. A
 * shared fixture installs scripted dialogs, so a test can prove that the user was not asked for
 * another place. Tests of refused writes lock a file or folder first and skip themselves when the
 * process may not do so.
 */
#include "ExportTestSupport.h"
#include "export/ExportRegistration.h"
#include "export/OrvelGraphicsExporter.h"
#include "export/PictureCodec.h"
#include "viewer/PictureWrite.h"
#include "export/TSavePicture.h"

#include "core/DictionaryServices.h"
#include "core/MainThread.h"
#include "messages/MC.h"
#include "core/PictureObject.h"
#include "osbridge/ImageMetadata.h"
#include "osbridge/PictureFixtures.h"
#include "support/ImmutableFlag.h"
#include "support/PostedTask.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "tasks/TaskGroup.h"
#include "viewer/RemoveFileStep.h"
#include "viewer/ViewerServices.h"

#include "core/TextFileIO.h"
#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

using ExportTest::FileBytes;
using ExportTest::Filled;
using ExportTest::WrittenFormat;

// The step before the save in a job: hands on its picture.
class GivePicture : public Task {
 public:
  explicit GivePicture(QImage picture) : picture_(std::move(picture)) {}

 protected:
  // The input is ignored. The picture leaves in the Variant form that a following save step takes
  // as its input, the same form the tests use when they hand a picture straight to Run.
  Variant RunTask(const Variant&) override { return PictureObject::ToVariant(picture_); }

 private:
  QImage picture_;
};

// The save dialog as scripted, also noting on which thread it was asked.
class ThreadNotingDialogs : public TestSupport::ScriptedDialogs {
 public:
  std::atomic<int> offMainThread{0};
  SaveFileAnswer AskSaveFileWithTypes(const SaveFileRequest& request) override {
    if (!MainThread::IsMainThread()) ++offMainThread;
    return ScriptedDialogs::AskSaveFileWithTypes(request);
  }
};

// Sets up what each test here shares: the scripted dialogs, the output service, the class
// registration and a temporary folder.
class TSavePictureTest : public ::testing::Test {
 protected:
  // Members are initialised before this body runs, so dialogs_ already exists when it is
  // installed.
  TSavePictureTest() {
    DialogService::Install(dialogs_);
    ExportRegistration::Register();  // the class entry under which a task is copied
  }
  // This body runs before the members are destroyed, so the service lets go of the dialogs while
  // the fixture still holds them.
  ~TSavePictureTest() override { DialogService::Install(nullptr); }

  fs::path Folder() const { return temp_.Path(); }

  // Held as a member so that the scope lasts for the whole test; the in-place test fetches this
  // service through PictureOutputService::Get().
  ServiceScope output_ = PictureOutputService::Install(std::make_shared<PictureOutputService>());
  std::shared_ptr<ThreadNotingDialogs> dialogs_ = std::make_shared<ThreadNotingDialogs>();
  TestSupport::ScopedTempDir temp_;
};

TEST_F(TSavePictureTest, WritesWithItsExporterSetsTheFolderDateAndLetsGo) {
  // The first entry is the access time, the second the modification time. Both are put far in the
  // past so that a later change of the folder's date shows clearly.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Folder().c_str(), old, 0), 0);
  auto exporter = std::make_shared<OrvelGraphicsExporter>("BMPf");
  // The exporter is kept in a variable because its identity is compared after the run.
  auto task = MakeTask<TSavePicture>(Filled(Qt::red), Folder() / "a.png", exporter);
  EXPECT_EQ(task->TaskName(), "画像の保存");
  EXPECT_EQ(task->TaskInfo(), "待機中...");
  task->Run(Variant());
  EXPECT_EQ(task->ErrorCode(), 0);
  EXPECT_EQ(task->TaskInfo(), "終了しました");
  EXPECT_EQ(WrittenFormat(Folder() / "a.png"), "bmp");  // the exporter's format, whatever the name
  struct stat st {};
  ASSERT_EQ(::stat(Folder().c_str(), &st), 0);
  // The bound is one day after the old date, so it tells a fresh date from the one set above
  // without depending on the exact clock.
  EXPECT_GT(st.st_mtim.tv_sec, 1000000000 + 86400);
  // After a finished run the task has dropped its destination and picture, but still holds the
  // very same exporter object. A caller that needs the path afterwards must keep its own copy.
  EXPECT_TRUE(task->ParamLocation.empty());
  EXPECT_TRUE(task->ParamPicture.isNull());
  EXPECT_EQ(task->ParamQTG, exporter);
  EXPECT_TRUE(dialogs_->typedSaveAsks.empty());
}

TEST_F(TSavePictureTest, WithoutAnExporterTheNameDecides) {
  struct Case {
    const char* name;
    TaskOutcome::Kind kind;
    const char* format;  // null: nothing written
  };
  // "b.PNG" shows that the case of the extension does not matter. "c.gif" has an extension whose
  // format cannot be written, and "d" has none to decide by; both must fail and leave no file.
  const Case cases[] = {
      {"a.jpg", TaskOutcome::Kind::Done, "jpeg"}, {"b.PNG", TaskOutcome::Kind::Done, "png"},
      {"c.gif", TaskOutcome::Kind::Failed, nullptr}, {"d", TaskOutcome::Kind::Failed, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With no third argument the task has no exporter, so the format has to come from the file
    // name.
    auto task = MakeTask<TSavePicture>(Filled(Qt::blue), Folder() / c.name);
    task->Run(Variant());
    EXPECT_EQ(task->Outcome().kind, c.kind);
    // A failure carries the destination as its path, which is how a surrounding job can tell which
    // file was meant.
    if (c.kind == TaskOutcome::Kind::Failed) { EXPECT_EQ(task->Outcome().path, TextFileIO::PathText(Folder() / c.name)); }
    if (c.format) {
      EXPECT_EQ(WrittenFormat(Folder() / c.name), c.format);
    } else {
      EXPECT_FALSE(fs::exists(Folder() / c.name));
    }
  }
  // Refused by name: the user is told which format, by its name rather than its type code.
  auto gif = MakeTask<TSavePicture>(Filled(Qt::blue), Folder() / "e.gif");
  gif->Run(Variant());
  EXPECT_EQ(gif->Outcome().reason, MC::FillMsg(MC::Msg_ExchangeFormat_CannotWriteFormat(), "GIF"));

  // No picture ends the run before the destination is looked at.
  auto nothing = MakeTask<TSavePicture>(QImage(), Folder() / "f.png");
  nothing->Run(Variant());
  EXPECT_EQ(nothing->Outcome(), TaskOutcome::NoInput());
  EXPECT_TRUE(dialogs_->typedSaveAsks.empty());
  // An empty destination counts as missing input, just like a null picture, and not as a failed
  // write.
  auto nowhere = MakeTask<TSavePicture>(Filled(Qt::blue), fs::path());
  nowhere->Run(Variant());
  EXPECT_EQ(nowhere->Outcome(), TaskOutcome::NoInput());
}

TEST_F(TSavePictureTest, InAGroupItWritesThePictureBeforeItAndAFailureKeepsTheOldFile) {
  const auto png = std::make_shared<OrvelGraphicsExporter>("PNGf");
  auto group = MakeTask<TaskGroup>();
  group->AddTaskToGroup(MakeTask<GivePicture>(Filled(Qt::green)));
  // The null picture makes the step fall back on its input, here the green picture that the group
  // passes on from the member before.
  group->AddTaskToGroup(MakeTask<TSavePicture>(QImage(), Folder() / "given.png", png));
  group->Run(Variant());
  EXPECT_EQ(group->ErrorCode(), 0);
  EXPECT_EQ(PictureCodec::Open(Folder() / "given.png").pixel(0, 0), QColor(Qt::green).rgb());

  // Its own picture goes before the one handed in.
  auto own = MakeTask<TSavePicture>(Filled(Qt::red), Folder() / "own.png", png);
  // Red is the task's own picture and green the input, so the pixel read back shows which of the
  // two was written.
  own->Run(PictureObject::ToVariant(Filled(Qt::green)));
  EXPECT_EQ(PictureCodec::Open(Folder() / "own.png").pixel(0, 0), QColor(Qt::red).rgb());

  // A format change whose write fails stops before the old file goes.
  const fs::path old = Folder() / "old.png";
  ASSERT_TRUE(PictureWrite::Save(*png, old, Filled(Qt::red)).IsDone());
  auto change = MakeTask<TaskGroup>();
  change->AddTaskToGroup(MakeTask<GivePicture>(Filled(Qt::green)));
  // No exporter is given, so the name decides and ".gif" is refused. The group then stops, and the
  // removal added after this step is not reached. The order matters: with the removal first, the
  // failure would cost the user the old file.
  change->AddTaskToGroup(MakeTask<TSavePicture>(QImage(), Folder() / "old.gif"));
  change->AddTaskToGroup(MakeTask<RemoveFileStep>(old));
  change->Run(Variant());
  // The group reports the failing member's path as its own outcome.
  EXPECT_EQ(change->Outcome().path, TextFileIO::PathText(Folder() / "old.gif"));
  EXPECT_TRUE(fs::exists(old));
  EXPECT_FALSE(fs::exists(Folder() / "old.gif"));
}

// A destination that cannot be written fails the step with the file and the system's reason; the
// user is never asked for another place, and nothing is written anywhere.
TEST_F(TSavePictureTest, ALockedDestinationFailsWithItsReasonAndAsksNothing) {
  const fs::path target = Folder() / "x.png";
  ASSERT_TRUE(PictureWrite::Save(*std::make_shared<OrvelGraphicsExporter>("PNGf"), target, Filled(Qt::red)).IsDone());
  // Taken before the lock so that the whole content can be compared at the end, not just a pixel.
  const QByteArray before = FileBytes(target);
  // The lock lives until the end of the test body, which is before the fixture's temporary folder
  // is destroyed.
  TestSupport::ScopedLock locked(target);
  if (!locked.Locked()) GTEST_SKIP() << "this process may not set the immutable flag";
  const fs::path lockedFolder = Folder() / "locked";
  // The folder has to be created before it is locked, and stays empty because nothing can be added
  // to it afterwards.
  fs::create_directory(lockedFolder);
  TestSupport::ScopedLock folderLocked(lockedFolder);
  // An assertion rather than a skip: the first lock has already shown that this process may set
  // the flag.
  ASSERT_TRUE(folderLocked.Locked());
  // Two ways to be refused: replacing an existing locked file, and creating a new file in a locked
  // folder. Both end in EPERM.
  for (const fs::path& destination : {target, lockedFolder / "z.png"}) {
    SCOPED_TRACE(destination.filename().string());
    // An answer lies ready in case the task asks. Were it used, y.png would appear, which is ruled
    // out after the loop.
    dialogs_->typedSaveAnswers.push_back({Folder() / "y.png", QString()});
    auto task = MakeTask<TSavePicture>(Filled(Qt::blue), destination, std::make_shared<OrvelGraphicsExporter>("PNGf"));
    task->Run(Variant());
    EXPECT_EQ(task->Outcome(), TaskOutcome::Failed(TextFileIO::ErrnoText(EPERM), TextFileIO::PathText(destination)));
    EXPECT_TRUE(dialogs_->typedSaveAsks.empty());
    EXPECT_TRUE(dialogs_->alerts.empty());
    // The unused answer is taken away so that the next round starts with exactly one.
    dialogs_->typedSaveAnswers.clear();
  }
  EXPECT_EQ(FileBytes(target), before);
  EXPECT_TRUE(fs::is_empty(lockedFolder));
  EXPECT_FALSE(fs::exists(Folder() / "y.png"));
}

// In a batch of files, one that cannot be written is skipped: the others are saved, and the job's
// one alert names the file skipped and why.
TEST_F(TSavePictureTest, ABatchSkipsAFileThatCannotBeWrittenAndTellsIt) {
  const fs::path locked = Folder() / "locked.png";
  ASSERT_TRUE(PictureWrite::Save(*std::make_shared<OrvelGraphicsExporter>("PNGf"), locked, Filled(Qt::red)).IsDone());
  TestSupport::ScopedLock lock(locked);
  if (!lock.Locked()) GTEST_SKIP() << "this process may not set the immutable flag";
  const auto batch = MakeTask<TaskGroup>();
  batch->SetTaskName(QStringLiteral("batch"));
  // Without this the batch would end at the locked file, which comes first, and free.png would not
  // be written.
  batch->SetGoesOnAfterFailure(true);
  for (const fs::path& file : {locked, Folder() / "free.png"}) {
    const auto group = MakeTask<TaskGroup>();
    // Gives the group the file it works on, as text; the alert checked below names the skipped
    // file in the same form.
    group->SetFileOfMembers(TextFileIO::PathText(file));
    group->AddTaskToGroup(MakeTask<GivePicture>(Filled(Qt::blue)));
    group->AddTaskToGroup(MakeTask<TSavePicture>(QImage(), file, std::make_shared<OrvelGraphicsExporter>("PNGf")));
    batch->AddTaskToGroup(group);
  }
  ASSERT_TRUE(TestSupport::RunPosted(batch));
  // The alert may arrive only after the job has run, so events are pumped until it is there before
  // it is counted.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !dialogs_->alerts.empty(); }));
  EXPECT_EQ(PictureCodec::Open(Folder() / "free.png").pixel(0, 0), QColor(Qt::blue).rgb());
  // Both groups were handed a blue picture, so red here means the locked file still has its old
  // content.
  EXPECT_EQ(PictureCodec::Open(locked).pixel(0, 0), QColor(Qt::red).rgb());
  EXPECT_TRUE(dialogs_->typedSaveAsks.empty());
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, MC::FillMsg(MC::Msg_Fail(), "batch"));
  // The explanation joins path and reason with a colon, as in "<folder>/locked.png: <text for
  // EPERM>".
  EXPECT_EQ(dialogs_->alerts[0].explanation, TextFileIO::PathText(locked) + ": " + TextFileIO::ErrnoText(EPERM));
}

// The step a batch edit, a format change or the viewer's Save makes writes where its caller
// promised the user: a file that cannot be written there is never asked about, only told once
// by the job, with the system's reason.
TEST_F(TSavePictureTest, AStepMadeForAnInPlaceWriteNeverAsksForAnotherPlace) {
  const fs::path locked = Folder() / "locked.png";
  ASSERT_TRUE(PictureWrite::Save(*std::make_shared<OrvelGraphicsExporter>("PNGf"), locked, Filled(Qt::red)).IsDone());
  const QByteArray before = FileBytes(locked);
  TestSupport::ScopedLock lock(locked);
  if (!lock.Locked()) GTEST_SKIP() << "this process may not set the immutable flag";
  const auto batch = MakeTask<TaskGroup>();
  batch->SetTaskName(QStringLiteral("batch"));
  batch->SetGoesOnAfterFailure(true);
  const auto group = MakeTask<TaskGroup>();
  group->SetFileOfMembers(TextFileIO::PathText(locked));
  group->AddTaskToGroup(MakeTask<GivePicture>(Filled(Qt::blue)));
  // The step comes from the service here instead of MakeTask, so the test covers the task as that
  // factory sets it up.
  group->AddTaskToGroup(PictureOutputService::Get()->MakeSavePicture(
      QImage(), locked, std::make_shared<OrvelGraphicsExporter>("PNGf"), false));
  batch->AddTaskToGroup(group);
  ASSERT_TRUE(TestSupport::RunPosted(batch));
  EXPECT_TRUE(dialogs_->typedSaveAsks.empty());
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, MC::FillMsg(MC::Msg_Fail(), "batch"));
  EXPECT_EQ(dialogs_->alerts[0].explanation, TextFileIO::PathText(locked) + ": " + TextFileIO::ErrnoText(EPERM));
  EXPECT_EQ(FileBytes(locked), before);
}

TEST_F(TSavePictureTest, ANewFileWhoseNameWasTakenMeanwhileGoesToTheNextFreeName) {
  const fs::path target = Folder() / "n.png";
  auto task = MakeTask<TSavePicture>(Filled(Qt::blue), target, std::make_shared<OrvelGraphicsExporter>("PNGf"));
  // Marks the destination as a name meant to be new. A file found there at run time must then be
  // left alone and not replaced.
  task->IsNewFile = true;
  // The file is created after the task was built but before it runs, so the clash can be noticed
  // only during the run.
  QFile taken(QFile::decodeName(target.c_str()));
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.write("someone else's");
  taken.close();
  task->Run(Variant());
  EXPECT_EQ(task->ErrorCode(), 0);
  EXPECT_EQ(FileBytes(target), "someone else's");
  // The free name is made by adding a number before the extension: n.png is taken, so the picture
  // goes to n_2.png.
  EXPECT_EQ(PictureCodec::Open(Folder() / "n_2.png").pixel(0, 0), QColor(Qt::blue).rgb());
}

TEST_F(TSavePictureTest, WrittenElsewhereItKeepsTheSourcesMetadataAtTheWrittenSize) {
  const fs::path source = Folder() / "source.jpg";
  PictureFixtures::Write(source, PictureFixtures::Quadrants(40, 30), "jpeg");
  PictureFixtures::SetExifTag(source, "Exif.Image.Make", "Orvel Camera Works");
  // Matches the source's real width of 40, so a tag copied over unchanged could be told from one
  // adapted to the written size.
  PictureFixtures::SetExifTag(source, "Exif.Photo.PixelXDimension", "40");
  auto exporter = std::make_shared<OrvelGraphicsExporter>("JPEG");
  // The limit of 20 takes effect together with the flag on the next line; the 40 pixel wide
  // picture is then written 20 wide.
  exporter->MaxSizePx = 20;
  exporter->IsLimitMaxSizePx = true;
  auto task = MakeTask<TSavePicture>(PictureFixtures::Quadrants(40, 30), Folder() / "converted.jpg", exporter);
  // The picture passed to the task is drawn in memory and not read from source.jpg, so the camera
  // tag can reach the result only through this path.
  task->MetadataSource = source;
  task->Run(Variant());
  ASSERT_EQ(task->ErrorCode(), 0);
  const auto groups = ImageMetadata::Read(Folder() / "converted.jpg");
  ASSERT_TRUE(groups && groups->tiff && groups->exif);
  EXPECT_EQ(groups->tiff->Value(QStringLiteral("Make")).ToString(), "Orvel Camera Works");
  // The camera name is carried over as it was, while the width is rewritten from 40 to 20 to fit
  // the reduced picture.
  EXPECT_EQ(groups->exif->Value(QStringLiteral("PixelXDimension")).ToInt64(), 20);
}

TEST_F(TSavePictureTest, TheArchiveRestoresDestinationAndSettings) {
  OrvelGraphicsExporter settings("JPEG");
  settings.Quality = 85;
  // 200 is 0xC8, so settings treated as plain ASCII text on their way through the archive would
  // not come back intact.
  settings.MaxSizePx = 200;  // a byte above 0x7F in the settings
  settings.IsLimitMaxSizePx = true;
  // The byte 0xE9 followed by a dot is not valid UTF-8. The path must therefore be archived as raw
  // bytes, since a detour through decoded text could change it.
  const fs::path destination = Folder() / "caf\xe9.jpg";  // not UTF-8
  auto task = MakeTask<TSavePicture>(Filled(Qt::blue), destination,
                                     OrvelGraphicsExporter::GetOrvelGraphicsExporter(settings.SettingsDescription()));
  const QByteArray archive = task->Archive();
  const std::shared_ptr<Dictionary> dict = DictionaryServices::Dictionary_InitDictWithArchive(archive);
  ASSERT_TRUE(dict);
  // The three entries are the class mark, the exporter's settings and the destination. The picture
  // is left out, which is why the restored task has none.
  EXPECT_EQ(dict->Count(), 3);
  EXPECT_TRUE(dict->Value(Variant(QByteArray("Class:TSavePicture"))).ToBoolean());
  EXPECT_EQ(dict->Value(Variant(QByteArray("ParamQTG"))).ToText(), settings.SettingsBytes());

  auto restored = MakeTask<TSavePicture>();
  restored->InitWithArchive(archive);
  EXPECT_EQ(restored->ParamLocation, destination);
  ASSERT_TRUE(restored->ParamQTG);
  EXPECT_EQ(restored->ParamQTG->SettingsDescription(), settings.SettingsDescription());
  EXPECT_TRUE(restored->ParamPicture.isNull());

  // The copy goes through the class registry.
  const auto copy = std::dynamic_pointer_cast<TSavePicture>(task->Copy());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ParamLocation, destination);

  // Nothing set, nothing archived but the mark; a dictionary without the mark restores nothing.
  auto empty = MakeTask<TSavePicture>();
  EXPECT_EQ(DictionaryServices::Dictionary_InitDictWithArchive(empty->Archive())->Count(), 1);
  // The destination and settings stay in the dictionary, so the empty result below is due to the
  // missing mark alone.
  dict->Remove(Variant(QByteArray("Class:TSavePicture")));
  auto untouched = MakeTask<TSavePicture>();
  untouched->InitWithArchive(DictionaryServices::Dictionary_Description(dict));
  EXPECT_TRUE(untouched->ParamLocation.empty());
  EXPECT_FALSE(untouched->ParamQTG);

  // A format the exporter refuses reaches the caller.
  auto gif = Dictionary::Create();
  // The mark has to be present, or the settings would be passed over before the exporter could
  // refuse them.
  gif->SetValue(Variant(QByteArray("Class:TSavePicture")), Variant(true));
  gif->SetValue(Variant(QByteArray("ParamQTG")), Variant(QByteArray("GIF")));
  EXPECT_THROW(MakeTask<TSavePicture>()->InitWithArchive(DictionaryServices::Dictionary_Description(gif)),
               UnsupportedFormatException);
}

}  // namespace
