#include "ExportTestSupport.h"
#include "export/ExportRegistration.h"
#include "export/OrvelGraphicsExporter.h"
#include "export/PictureFile.h"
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
using ExportTest::ScriptedExporter;
using ExportTest::WrittenFormat;

// The step before the save in a job: hands on its picture.
class GivePicture : public Task {
 public:
  explicit GivePicture(QImage picture) : picture_(std::move(picture)) {}

 protected:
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

// Reaches the task's protected question about the format options.
class OptionsProbe : public TSavePicture {
 public:
  using TSavePicture::TSavePicture;
  using TSavePicture::OpenFormatOptionSettingWindow;
};

class TSavePictureTest : public ::testing::Test {
 protected:
  TSavePictureTest() {
    DialogService::Install(dialogs_);
    ExportRegistration::Register();  // the class entry under which a task is copied
  }
  ~TSavePictureTest() override { DialogService::Install(nullptr); }

  fs::path Folder() const { return temp_.Path(); }

  ServiceScope output_ = PictureOutputService::Install(std::make_shared<PictureOutputService>());
  std::shared_ptr<ThreadNotingDialogs> dialogs_ = std::make_shared<ThreadNotingDialogs>();
  TestSupport::ScopedTempDir temp_;
};

TEST_F(TSavePictureTest, WritesWithItsExporterSetsTheFolderDateAndLetsGo) {
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Folder().c_str(), old, 0), 0);
  auto exporter = std::make_shared<OrvelGraphicsExporter>("BMPf");
  auto task = MakeTask<TSavePicture>(Filled(Qt::red), Folder() / "a.png", exporter);
  EXPECT_EQ(task->TaskName(), "画像の保存");
  EXPECT_EQ(task->TaskInfo(), "待機中...");
  task->Run(Variant());
  EXPECT_EQ(task->ErrorCode(), 0);
  EXPECT_EQ(task->TaskInfo(), "終了しました");
  EXPECT_EQ(WrittenFormat(Folder() / "a.png"), "bmp");  // the exporter's format, whatever the name
  struct stat st {};
  ASSERT_EQ(::stat(Folder().c_str(), &st), 0);
  EXPECT_GT(st.st_mtim.tv_sec, 1000000000 + 86400);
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
  const Case cases[] = {
      {"a.jpg", TaskOutcome::Kind::Done, "jpeg"}, {"b.PNG", TaskOutcome::Kind::Done, "png"},
      {"c.gif", TaskOutcome::Kind::Failed, nullptr}, {"d", TaskOutcome::Kind::Failed, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto task = MakeTask<TSavePicture>(Filled(Qt::blue), Folder() / c.name);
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
  auto gif = MakeTask<TSavePicture>(Filled(Qt::blue), Folder() / "e.gif");
  gif->Run(Variant());
  EXPECT_EQ(gif->Outcome().reason, MC::FillMsg(MC::Msg_ExchangeFormat_CannotWriteFormat(), "GIF"));

  // No picture ends the run before the destination is looked at, even when asked to ask.
  auto nothing = MakeTask<TSavePicture>(QImage(), Folder() / "f.png");
  nothing->ShouldOpenSettingOnRun = true;
  nothing->Run(Variant());
  EXPECT_EQ(nothing->Outcome(), TaskOutcome::NoInput());
  EXPECT_TRUE(dialogs_->typedSaveAsks.empty());
  auto nowhere = MakeTask<TSavePicture>(Filled(Qt::blue), fs::path());
  nowhere->Run(Variant());
  EXPECT_EQ(nowhere->Outcome(), TaskOutcome::NoInput());
}

TEST_F(TSavePictureTest, InAGroupItWritesThePictureBeforeItAndAFailureKeepsTheOldFile) {
  const auto png = std::make_shared<OrvelGraphicsExporter>("PNGf");
  auto group = MakeTask<TaskGroup>();
  group->AddTaskToGroup(MakeTask<GivePicture>(Filled(Qt::green)));
  group->AddTaskToGroup(MakeTask<TSavePicture>(QImage(), Folder() / "given.png", png));
  group->Run(Variant());
  EXPECT_EQ(group->ErrorCode(), 0);
  EXPECT_EQ(PictureFile::Open(Folder() / "given.png").pixel(0, 0), QColor(Qt::green).rgb());

  // Its own picture goes before the one handed in.
  auto own = MakeTask<TSavePicture>(Filled(Qt::red), Folder() / "own.png", png);
  own->Run(PictureObject::ToVariant(Filled(Qt::green)));
  EXPECT_EQ(PictureFile::Open(Folder() / "own.png").pixel(0, 0), QColor(Qt::red).rgb());

  // A format change whose write fails stops before the old file goes.
  const fs::path old = Folder() / "old.png";
  ASSERT_TRUE(png->SavePicture(old, Filled(Qt::red)));
  auto change = MakeTask<TaskGroup>();
  change->AddTaskToGroup(MakeTask<GivePicture>(Filled(Qt::green)));
  change->AddTaskToGroup(MakeTask<TSavePicture>(QImage(), Folder() / "old.gif"));
  change->AddTaskToGroup(MakeTask<RemoveFileStep>(old));
  change->Run(Variant());
  EXPECT_EQ(change->Outcome().path, TextFileIO::PathText(Folder() / "old.gif"));
  EXPECT_TRUE(fs::exists(old));
  EXPECT_FALSE(fs::exists(Folder() / "old.gif"));
}

TEST_F(TSavePictureTest, ALockedDestinationAsksForAnotherUntilOneCanBeWritten) {
  const fs::path target = Folder() / "x.png";
  ASSERT_TRUE(OrvelGraphicsExporter("PNGf").SavePicture(target, Filled(Qt::red)));
  const QByteArray before = FileBytes(target);
  TestSupport::ScopedLock locked(target);
  if (!locked.Locked()) GTEST_SKIP() << "this process may not set the immutable flag";
  const fs::path lockedFolder = Folder() / "locked";
  fs::create_directory(lockedFolder);
  TestSupport::ScopedLock folderLocked(lockedFolder);
  ASSERT_TRUE(folderLocked.Locked());

  // Before each question the user is told which file cannot be written and why.
  const auto refusal = [](const fs::path& file) {
    return TaskOutcome::Failed(TextFileIO::ErrnoText(EPERM), TextFileIO::PathText(file)).Text() + QChar(13) +
           MC::Msg_ExchangeFormat_ChooseAnother();
  };
  struct Case {
    const char* what;
    std::vector<fs::path> answers;
    TaskOutcome outcome;
    std::vector<fs::path> refused;  // told, one alert before each question
    fs::path written;
  };
  const Case cases[] = {
      {"declined: not saved, for the reason told",
       {},
       TaskOutcome::Failed(TextFileIO::ErrnoText(EPERM), TextFileIO::PathText(target)),
       {target},
       {}},
      {"a writable new file", {Folder() / "y.png"}, TaskOutcome::Done(), {target}, Folder() / "y.png"},
      {"another unwritable one first",
       {lockedFolder / "z.png", Folder() / "z.png"},
       TaskOutcome::Done(),
       {target, lockedFolder / "z.png"},
       Folder() / "z.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs_->typedSaveAsks.clear();
    dialogs_->alerts.clear();
    for (const fs::path& answer : c.answers) dialogs_->typedSaveAnswers.push_back({answer, QString()});
    auto task = MakeTask<TSavePicture>(Filled(Qt::blue), target, std::make_shared<OrvelGraphicsExporter>("PNGf"));
    task->Run(Variant());
    EXPECT_EQ(task->Outcome(), c.outcome);
    ASSERT_EQ(dialogs_->typedSaveAsks.size(), c.refused.size());
    ASSERT_EQ(dialogs_->alerts.size(), c.refused.size());
    for (size_t i = 0; i < c.refused.size(); ++i) {
      EXPECT_EQ(dialogs_->alerts[i].message, MC::FillMsg(MC::Msg_Cannot(), MC::Act_SaveImg()));
      EXPECT_EQ(dialogs_->alerts[i].explanation, refusal(c.refused[i]));
    }
    const SaveFileRequest& first = dialogs_->typedSaveAsks.front();
    EXPECT_EQ(first.title, "保存");
    EXPECT_EQ(first.prompt, "保存先を指定して下さい：");
    EXPECT_EQ(first.folder, Folder());
    EXPECT_EQ(first.suggestedName, "x.png");
    if (!c.written.empty()) {
      EXPECT_EQ(PictureFile::Open(c.written).pixel(0, 0), QColor(Qt::blue).rgb());
    }
    EXPECT_EQ(FileBytes(target), before);
    EXPECT_TRUE(fs::is_empty(lockedFolder));
  }
}

// In a batch of files, declining to save one that cannot be written elsewhere skips that file
// only: the others are saved, and the job's one alert names the file skipped and why.
TEST_F(TSavePictureTest, DecliningAnotherPlaceInABatchSkipsThatFileAndTellsIt) {
  const fs::path locked = Folder() / "locked.png";
  ASSERT_TRUE(OrvelGraphicsExporter("PNGf").SavePicture(locked, Filled(Qt::red)));
  TestSupport::ScopedLock lock(locked);
  if (!lock.Locked()) GTEST_SKIP() << "this process may not set the immutable flag";
  const auto batch = MakeTask<TaskGroup>();
  batch->SetTaskName(QStringLiteral("batch"));
  batch->SetGoesOnAfterFailure(true);
  for (const fs::path& file : {locked, Folder() / "free.png"}) {
    const auto group = MakeTask<TaskGroup>();
    group->SetFileOfMembers(TextFileIO::PathText(file));
    group->AddTaskToGroup(MakeTask<GivePicture>(Filled(Qt::blue)));
    group->AddTaskToGroup(MakeTask<TSavePicture>(QImage(), file, std::make_shared<OrvelGraphicsExporter>("PNGf")));
    batch->AddTaskToGroup(group);
  }
  ASSERT_TRUE(TestSupport::RunPosted(batch));  // the save dialog answers nothing: declined
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return dialogs_->alerts.size() >= 2; }));
  EXPECT_EQ(PictureFile::Open(Folder() / "free.png").pixel(0, 0), QColor(Qt::blue).rgb());
  EXPECT_EQ(PictureFile::Open(locked).pixel(0, 0), QColor(Qt::red).rgb());
  ASSERT_EQ(dialogs_->typedSaveAsks.size(), 1u);
  ASSERT_EQ(dialogs_->alerts.size(), 2u);  // why it asks, then the job's failure
  const QString line = TextFileIO::PathText(locked) + ": " + TextFileIO::ErrnoText(EPERM);
  EXPECT_EQ(dialogs_->alerts[0].explanation, line + QChar(13) + MC::Msg_ExchangeFormat_ChooseAnother());
  EXPECT_EQ(dialogs_->alerts[1].message, MC::FillMsg(MC::Msg_Fail(), "batch"));
  EXPECT_EQ(dialogs_->alerts[1].explanation, line);
}

// The step a batch edit, a format change or the viewer's Save makes writes where its caller
// promised the user: a file that cannot be written there is never asked about, only told once
// by the job, with the system's reason.
TEST_F(TSavePictureTest, AStepMadeForAnInPlaceWriteNeverAsksForAnotherPlace) {
  const fs::path locked = Folder() / "locked.png";
  ASSERT_TRUE(OrvelGraphicsExporter("PNGf").SavePicture(locked, Filled(Qt::red)));
  const QByteArray before = FileBytes(locked);
  TestSupport::ScopedLock lock(locked);
  if (!lock.Locked()) GTEST_SKIP() << "this process may not set the immutable flag";
  const auto batch = MakeTask<TaskGroup>();
  batch->SetTaskName(QStringLiteral("batch"));
  batch->SetGoesOnAfterFailure(true);
  const auto group = MakeTask<TaskGroup>();
  group->SetFileOfMembers(TextFileIO::PathText(locked));
  group->AddTaskToGroup(MakeTask<GivePicture>(Filled(Qt::blue)));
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

TEST_F(TSavePictureTest, TheQuestionIsAskedOnTheMainThreadAlsoFromAWorker) {
  // A destination the user is asked about even though it can be written.
  auto onWorker = MakeTask<TSavePicture>(Filled(Qt::blue), Folder() / "w.png");
  onWorker->ShouldOpenSettingOnRun = true;
  dialogs_->typedSaveAnswers.push_back({Folder() / "chosen.png", QString()});
  std::atomic<bool> done{false};
  std::thread worker([&] {
    onWorker->Run(Variant());
    done = true;
  });
  const bool finished = TestSupport::PumpUntil([&] { return done.load(); });
  worker.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(onWorker->ErrorCode(), 0);
  EXPECT_EQ(dialogs_->typedSaveAsks.size(), 1u);
  EXPECT_EQ(dialogs_->offMainThread.load(), 0);
  EXPECT_TRUE(fs::exists(Folder() / "chosen.png"));
  EXPECT_FALSE(fs::exists(Folder() / "w.png"));

  // On the main thread (a save that waits for its write) it asks at once; cancelled: declined.
  auto onMain = MakeTask<TSavePicture>(Filled(Qt::blue), fs::path("/nowhere/at/all.png"));
  onMain->ShouldOpenSettingOnRun = true;
  onMain->Run(Variant());
  EXPECT_EQ(onMain->Outcome(), TaskOutcome::Cancelled());
  ASSERT_EQ(dialogs_->typedSaveAsks.size(), 2u);
  EXPECT_EQ(dialogs_->typedSaveAsks.back().folder, fs::path("/nowhere/at"));
}

TEST_F(TSavePictureTest, ANewFileWhoseNameWasTakenMeanwhileGoesToTheNextFreeName) {
  const fs::path target = Folder() / "n.png";
  auto task = MakeTask<TSavePicture>(Filled(Qt::blue), target, std::make_shared<OrvelGraphicsExporter>("PNGf"));
  task->IsNewFile = true;
  QFile taken(QFile::decodeName(target.c_str()));
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.write("someone else's");
  taken.close();
  task->Run(Variant());
  EXPECT_EQ(task->ErrorCode(), 0);
  EXPECT_EQ(FileBytes(target), "someone else's");
  EXPECT_EQ(PictureFile::Open(Folder() / "n_2.png").pixel(0, 0), QColor(Qt::blue).rgb());
}

TEST_F(TSavePictureTest, WrittenElsewhereItKeepsTheSourcesMetadataAtTheWrittenSize) {
  const fs::path source = Folder() / "source.jpg";
  PictureFixtures::Write(source, PictureFixtures::Quadrants(40, 30), "jpeg");
  PictureFixtures::SetExifTag(source, "Exif.Image.Make", "Orvel Camera Works");
  PictureFixtures::SetExifTag(source, "Exif.Photo.PixelXDimension", "40");
  auto exporter = std::make_shared<OrvelGraphicsExporter>("JPEG");
  exporter->MaxSizePx = 20;
  exporter->IsLimitMaxSizePx = true;
  auto task = MakeTask<TSavePicture>(PictureFixtures::Quadrants(40, 30), Folder() / "converted.jpg", exporter);
  task->MetadataSource = source;
  task->Run(Variant());
  ASSERT_EQ(task->ErrorCode(), 0);
  const auto groups = ImageMetadata::Read(Folder() / "converted.jpg");
  ASSERT_TRUE(groups && groups->tiff && groups->exif);
  EXPECT_EQ(groups->tiff->Value(QStringLiteral("Make")).ToString(), "Orvel Camera Works");
  EXPECT_EQ(groups->exif->Value(QStringLiteral("PixelXDimension")).ToInt64(), 20);
}

TEST_F(TSavePictureTest, TheArchiveRestoresDestinationAndSettings) {
  OrvelGraphicsExporter settings("JPEG");
  settings.Quality = 85;
  settings.MaxSizePx = 200;  // a byte above 0x7F in the settings
  settings.IsLimitMaxSizePx = true;
  const fs::path destination = Folder() / "caf\xe9.jpg";  // not UTF-8
  auto task = MakeTask<TSavePicture>(Filled(Qt::blue), destination,
                                     OrvelGraphicsExporter::GetOrvelGraphicsExporter(settings.SettingsDescription()));
  const QByteArray archive = task->Archive();
  const std::shared_ptr<Dictionary> dict = DictionaryServices::Dictionary_InitDictWithArchive(archive);
  ASSERT_TRUE(dict);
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
  dict->Remove(Variant(QByteArray("Class:TSavePicture")));
  auto untouched = MakeTask<TSavePicture>();
  untouched->InitWithArchive(DictionaryServices::Dictionary_Description(dict));
  EXPECT_TRUE(untouched->ParamLocation.empty());
  EXPECT_FALSE(untouched->ParamQTG);

  // A format the exporter refuses reaches the caller.
  auto gif = Dictionary::Create();
  gif->SetValue(Variant(QByteArray("Class:TSavePicture")), Variant(true));
  gif->SetValue(Variant(QByteArray("ParamQTG")), Variant(QByteArray("GIF")));
  EXPECT_THROW(MakeTask<TSavePicture>()->InitWithArchive(DictionaryServices::Dictionary_Description(gif)),
               UnsupportedFormatException);
}

TEST_F(TSavePictureTest, FormatOptionsNeedADestinationAndAnExporter) {
  std::deque<bool> answers = {false, true};
  auto asking = std::make_shared<ScriptedExporter>("JPEG", &answers);
  EXPECT_FALSE(MakeTask<OptionsProbe>(Filled(Qt::blue), fs::path(), asking)->OpenFormatOptionSettingWindow());
  EXPECT_FALSE(MakeTask<OptionsProbe>(Filled(Qt::blue), Folder() / "o.jpg")->OpenFormatOptionSettingWindow());
  EXPECT_EQ(asking->asked, 0);
  auto probe = MakeTask<OptionsProbe>(Filled(Qt::blue), Folder() / "o.jpg", asking);
  EXPECT_FALSE(probe->OpenFormatOptionSettingWindow());
  EXPECT_TRUE(probe->OpenFormatOptionSettingWindow());
  EXPECT_EQ(asking->Quality, 20);
  EXPECT_EQ(asking->asked, 2);
  // The real exporter's dialog, accepted as it stands.
  ExportTest::SettingsDialogsConfirmed confirm;
  auto plain = MakeTask<OptionsProbe>(Filled(Qt::blue), Folder() / "o.jpg", std::make_shared<OrvelGraphicsExporter>("JPEG"));
  EXPECT_TRUE(plain->OpenFormatOptionSettingWindow());
  EXPECT_EQ(confirm.confirmed, 1);
}

}  // namespace
