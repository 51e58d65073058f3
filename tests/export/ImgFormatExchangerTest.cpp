/*
 * Checks picture format conversion on two levels. Most tests build a TExchangeImgFormat job with
 * the fixture's Job(), call Run() on the test's own thread and read the error code, progress and
 * failures afterwards. The others drive ImgFormatExchanger, which gathers files, a destination and
 * an exporter, then posts its job through a TaskMng, so those tests must pump events until the
 * result arrives. Results are mostly compared as the exact set of names in a folder, which makes a
 * leftover temporary or an extra copy fail the test. The BeforeRename hook lets a test act between
 * the writing of a temporary and its landing under the final name.
 */
#include "ExportTestSupport.h"
#include "export/ImgFormatExchanger.h"
#include "export/OrvelGraphicsExporter.h"
#include "export/PictureCodec.h"
#include "export/TExchangeImgFormat.h"

#include "files/FList.h"
#include "messages/MC.h"
#include "osbridge/CGImageDestination.h"
#include "osbridge/ImageMetadata.h"
#include "osbridge/PictureFixtures.h"
#include "osbridge/TrashPlaces.h"
#include "support/ImmutableFlag.h"
#include "support/LoggedRows.h"
#include "support/ScriptedDialogs.h"
#include "support/ResourceLimits.h"
#include "support/TestSupport.h"
#include "core/TempFolderItem.h"
#include "core/TextFileIO.h"
#include "tasks/TaskMng.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <set>
#include <cerrno>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using ExportTest::FileBytes;
using ExportTest::WrittenFormat;

// An ASSERT that fails here returns from this helper only, and the calling test runs on. The data
// is flushed when the QFile is destroyed at the end, so the file is complete once the call
// returns.
void WriteBytes(const fs::path& file, const QByteArray& bytes) {
  QFile out(QFile::decodeName(file.c_str()));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes);
}

// Lists hidden entries too and does not descend into subfolders, so a forgotten ".orvel-"
// temporary shows up in a comparison. A set is used because directory_iterator gives entries in no
// fixed order.
std::set<std::string> FolderNames(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().native());
  return names;
}

// googletest builds a new fixture object for each test, so the folder and the recorded dialogs
// start empty every time.
class ExchangeTest : public ::testing::Test {
 protected:
  fs::path Folder() const { return dir_.Path(); }
  // An empty "in" stands for the fixture's folder. The format argument is passed on separately
  // from the name, so a caller who names a file .jpg or .tif must also give the matching format.
  fs::path Picture(const std::string& name, const char* format = "png", const fs::path& in = {}) {
    const fs::path file = (in.empty() ? Folder() : in) / name;
    PictureFixtures::Write(file, PictureFixtures::Quadrants(16, 12), format);
    return file;
  }
  // An existing folder is accepted, as create_directory then just returns false. It makes one
  // level only, so the parent has to exist already.
  fs::path Sub(const std::string& name) {
    fs::create_directory(Folder() / name);
    return Folder() / name;
  }
  // A job as the exchanger posts it, run on this thread.
  std::shared_ptr<TExchangeImgFormat> Job(const std::vector<fs::path>& files, const QString& format, const fs::path& dest,
                                          const QString& extension) {
    auto list = std::make_shared<FList>();
    for (const fs::path& file : files) list->AddFile(file);
    // Format and extension are independent arguments: a test may pair the JPEG exporter with "png"
    // or with no extension at all. Each call asks for an exporter itself, so a test that needs
    // special exporter settings has to build its task by hand.
    return MakeTask<TExchangeImgFormat>(list, OrvelGraphicsExporter::GetOrvelGraphicsExporter(format), dest, extension);
  }

  // Answers dialogs for the length of a test and records alerts, so that a test can count them and
  // read their text.
  TestSupport::ScopedDialogs dialogs_;

 private:
  TestSupport::ScopedTempDir dir_;
};

TEST_F(ExchangeTest, ANewExchangerAndWhatItLists) {
  ImgFormatExchanger exchanger;
  EXPECT_EQ(exchanger.Count(), 0);
  EXPECT_EQ(exchanger.GetFormat(), "JPEG");
  EXPECT_EQ(exchanger.GetExtension(), "jpg");
  EXPECT_TRUE(exchanger.GetLocation().empty());
  ASSERT_TRUE(exchanger.Exporter());
  EXPECT_EQ(exchanger.Exporter()->OutputFileType(), "JPEG");

  // The two names differ in case alone and both must be listed, which needs a file system that
  // tells case apart.
  const fs::path upper = Picture("A.png");
  const fs::path lower = Picture("a.png");
  WriteBytes(Folder() / "notes.txt", "text");
  // The text file and the missing path are offered first, so the pictures sitting at indexes 0 and
  // 1 later show that neither took a place in the list.
  exchanger.AddFile(Folder() / "notes.txt");
  exchanger.AddFile(Folder() / "missing.png");
  exchanger.AddFile(upper);
  // The extra "." makes this path unequal to the first one when compared as written, so the
  // duplicate has to be recognised by more than its spelling.
  exchanger.AddFile(Folder() / "." / "A.png");  // the same file again
  exchanger.AddFile(lower);
  ASSERT_EQ(exchanger.Count(), 2);
  EXPECT_EQ(exchanger.GetFileAtIndex(0), upper);
  EXPECT_EQ(exchanger.GetFileAtIndex(1), lower);
  // One past the last index gives an empty path instead of a failure.
  EXPECT_TRUE(exchanger.GetFileAtIndex(2).empty());
  // No location was set here: it came from the files added.
  EXPECT_EQ(exchanger.GetLocation(), Folder());
}

TEST_F(ExchangeTest, TheDestinationIsTheFirstWritableFolder) {
  const fs::path locked = Sub("locked");
  const fs::path first = Picture("one.png", "png", locked);
  const fs::path second = Picture("two.png", "png", Sub("open"));
  // The lock follows the pictures because a locked folder would refuse them. As a local it is
  // released before the fixture removes its folder.
  TestSupport::ScopedLock lock(locked);
  if (!lock.Locked()) GTEST_SKIP() << "this process may not set the immutable flag";
  ImgFormatExchanger exchanger;
  exchanger.AddFile(first);
  // The first file's folder takes no writes, so the location stays empty until a file from a
  // writable folder supplies one.
  EXPECT_TRUE(exchanger.GetLocation().empty());
  exchanger.AddFile(second);
  EXPECT_EQ(exchanger.GetLocation(), Folder() / "open");
  // A folder that cannot be written never replaces it; a missing one clears it.
  exchanger.SetLocation(locked);
  EXPECT_EQ(exchanger.GetLocation(), Folder() / "open");
  exchanger.SetLocation(Folder() / "gone");
  EXPECT_TRUE(exchanger.GetLocation().empty());
}

// A trash takes no copy (only a move to the Trash puts an item there, with its record): pictures
// converted from a trash go elsewhere; without another destination the conversion is refused
// with the reason before anything is posted, and a folder of a trash never becomes one.
TEST_F(ExchangeTest, ATrashTakesNoCopy) {
  // The home trash lies under XDG_DATA_HOME, so this has to stand before HomeTrash() is asked for
  // its path.
  TestSupport::ScopedTempDir data("XDG_DATA_HOME");
  const fs::path files = TrashPlaces::HomeTrash() / "files";
  fs::create_directories(files);
  fs::create_directories(TrashPlaces::HomeTrash() / "info");
  const fs::path trashed = Picture("t.png", "png", files);
  // A trashed item is a pair: the file under "files" and a record of the same name plus
  // ".trashinfo" under "info".
  WriteBytes(TrashPlaces::HomeTrash() / "info" / "t.png.trashinfo", "[Trash Info]\nPath=/old/t.png\n");
  ImgFormatExchanger exchanger;
  exchanger.AddFile(trashed);
  ASSERT_EQ(exchanger.Count(), 1);
  EXPECT_TRUE(exchanger.GetLocation().empty());
  // The refusal names the trash folder the picture lies in, although GetLocation() itself is
  // empty.
  EXPECT_EQ(exchanger.CheckDestination(), TaskOutcome::Failed(MC::Msg_Trash_NoNewItem(), TextFileIO::PathText(files)));
  exchanger.SetLocation(Folder());
  EXPECT_EQ(exchanger.CheckDestination(), TaskOutcome::Done());
  exchanger.SetLocation(files);
  EXPECT_EQ(exchanger.GetLocation(), Folder());
  EXPECT_EQ(FolderNames(files), (std::set<std::string>{"t.png"}));
}

TEST_F(ExchangeTest, SetFormatMakesAFreshExporterAndTheFormatsExtension) {
  ImgFormatExchanger exchanger;
  exchanger.SetFormat("PNGf");
  EXPECT_EQ(exchanger.GetExtension(), "png");
  EXPECT_EQ(exchanger.Exporter()->OutputFileType(), "PNG");
  // This name yields an exporter and no alert, but an empty extension; format and extension are
  // thus looked up separately.
  exchanger.SetFormat("public.jpeg");
  EXPECT_EQ(exchanger.GetExtension(), "");
  ASSERT_TRUE(exchanger.Exporter());
  EXPECT_TRUE(dialogs_->alerts.empty());

  // An unsupported format is still remembered as the current one while the exporter becomes null,
  // and the user gets a single alert.
  exchanger.SetFormat("GIFf");
  EXPECT_FALSE(exchanger.Exporter());
  EXPECT_EQ(exchanger.GetFormat(), "GIFf");
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].iconIndex, 3);
  EXPECT_FALSE(dialogs_->alerts[0].message.isEmpty());
  EXPECT_FALSE(exchanger.OpenOptions());
  // A job from it converts nothing.
  const fs::path a = Picture("a.png");
  exchanger.AddFile(a);
  // Posting without an exporter still returns a task, which ends with code 4. It does not finish
  // inside this call, hence the wait.
  const std::shared_ptr<Task> posted = exchanger.DoExchange(std::make_shared<TaskMng>(1, 5));
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return posted->IsFinished(); }));
  EXPECT_EQ(posted->ErrorCode(), 4);
  EXPECT_EQ(FolderNames(Folder()), std::set<std::string>{"a.png"});
}

// Settings live in the exporter, so choosing a format discards them, even when it is the format
// already in use: "JPEG" is what a new exchanger starts with.
TEST_F(ExchangeTest, SetFormatBringsBackTheDefaultSettings) {
  ImgFormatExchanger exchanger;
  exchanger.Exporter()->Quality = 20;
  exchanger.Exporter()->IsLimitMaxSizePx = true;
  exchanger.SetFormat("JPEG");
  EXPECT_EQ(exchanger.Exporter()->Quality, OSLib::CGImageDestination::kJpegQuality);
  EXPECT_FALSE(exchanger.Exporter()->IsLimitMaxSizePx);
}

TEST_F(ExchangeTest, ThreePngsBecomeJpegsBesideThemAndTheSourcesStay) {
  const std::vector<fs::path> sources = {Picture("a.png"), Picture("b.png"), Picture("c.png")};
  std::vector<QByteArray> before;
  for (const fs::path& file : sources) before.push_back(FileBytes(file));
  // The umask belongs to the whole process, so it is fixed for the run and put back before any
  // ASSERT can leave the test. With 022 an ordinary new file gets 0666 & ~022 = 0644, the mode
  // expected below; a copy left with a temporary's private mode would fail.
  const mode_t old = ::umask(022);
  auto job = Job(sources, "JPEG", Folder(), "jpg");
  EXPECT_EQ(job->TaskInfo(), MC::Waiting_r());
  job->Run(Variant());
  ::umask(old);
  EXPECT_EQ(job->ErrorCode(), 0);
  EXPECT_EQ(job->Progress(), 100);
  EXPECT_EQ(job->TaskInfo(), MC::Finished());
  EXPECT_EQ(FolderNames(Folder()), (std::set<std::string>{"a.png", "b.png", "c.png", "a.jpg", "b.jpg", "c.jpg"}));
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
    EXPECT_EQ(WrittenFormat(Folder() / name), "jpeg") << name;
    struct stat facts {};
    ASSERT_EQ(::stat((Folder() / name).c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0644u) << name;
  }
  for (size_t i = 0; i < sources.size(); ++i) EXPECT_EQ(FileBytes(sources[i]), before[i]);
}

// Every case uses the JPEG exporter, whatever the extension, because only the naming is at stake.
TEST_F(ExchangeTest, NewNamesAreFreeNames) {
  struct Case {
    const char* label;
    std::vector<std::string> sources;  // PNGs, or JPEG when named .jpg
    std::vector<std::string> present;  // already in the destination
    QString extension;
    // Names that must appear in addition to the sources and the files already present.
    std::vector<std::string> made;
  };
  // In the first row a.png would be the source itself, so the copy becomes a_2.png. For view.tif
  // and view.png both copies want view.jpg: the first in the list gets it and the second becomes
  // view_2.jpg. With no extension only the last suffix of a.b.png is dropped and no dot is left at
  // the end; a dot given with the extension is not doubled.
  const Case cases[] = {
      {"own format in its own folder", {"a.png"}, {}, "png", {"a_2.png"}},
      {"a taken name", {"photo.png"}, {"photo.jpg"}, "jpg", {"photo_2.jpg"}},
      {"two sources of one body", {"view.tif", "view.png"}, {}, "jpg", {"view.jpg", "view_2.jpg"}},
      {"an empty extension takes the body as a name", {"a.b.png"}, {}, "", {"a.b"}},
      {"a leading dot", {"x.png"}, {}, ".jpeg", {"x.jpeg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TestSupport::ScopedTempDir dir;
    std::vector<fs::path> files;
    for (const std::string& name : c.sources)
      files.push_back(Picture(name, name.ends_with(".tif") ? "tiff" : "png", dir.Path()));
    for (const std::string& name : c.present) Picture(name, "jpeg", dir.Path());
    // Taken before the run and then extended by the new names, so a source that vanished fails as
    // surely as an unexpected file.
    std::set<std::string> expected = FolderNames(dir.Path());
    expected.insert(c.made.begin(), c.made.end());
    auto job = Job(files, "JPEG", dir.Path(), c.extension);
    job->Run(Variant());
    EXPECT_EQ(job->ErrorCode(), 0);
    EXPECT_EQ(FolderNames(dir.Path()), expected);
  }
}

TEST_F(ExchangeTest, ADestinationGoneAfterPostingSendsEachCopyToItsOwnFolder) {
  const fs::path a = Picture("a.png", "png", Sub("one"));
  const fs::path b = Picture("b.png", "png", Sub("two"));
  const fs::path dest = Sub("dest");
  auto job = Job({a, b}, "BMPf", dest, "bmp");
  // Removed only after the job has stored the path, so the loss can be noticed no earlier than
  // during Run(). The folder is still empty, which fs::remove requires.
  fs::remove(dest);
  job->Run(Variant());
  EXPECT_EQ(job->ErrorCode(), 0);
  EXPECT_EQ(WrittenFormat(Folder() / "one" / "a.bmp"), "bmp");
  EXPECT_EQ(WrittenFormat(Folder() / "two" / "b.bmp"), "bmp");
}

TEST_F(ExchangeTest, NothingToWorkOnEndsWithCode4AndNoTrace) {
  const fs::path a = Picture("a.png");
  struct Case {
    const char* label;
    std::shared_ptr<TExchangeImgFormat> job;
    bool visible;
  };
  // The job is made while a.png exists, and the file goes before the run, so the list still refers
  // to a file that is no longer there.
  auto gone = Job({a}, "JPEG", Folder(), "jpg");
  fs::remove(a);
  // Initializers are evaluated from top to bottom: the "no exporter" row writes b.png, and the
  // rows after it rely on that file. Moving that row down would change what they test.
  const Case cases[] = {
      {"empty list", Job({}, "JPEG", Folder(), "jpg"), true},
      {"every file deleted", gone, true},
      {"no exporter", MakeTask<TExchangeImgFormat>(std::make_shared<FList>(Picture("b.png")), nullptr, Folder(), "jpg"),
       false},
      {"no destination", Job({Folder() / "b.png"}, "JPEG", fs::path(), "jpg"), false},
      {"an extension leaving the folder", Job({Folder() / "b.png"}, "JPEG", Folder(), "x/../../y"), false},
      {"an extension with NUL", Job({Folder() / "b.png"}, "JPEG", Folder(), QString(QChar(u'\0')) + "x"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Read before the run, because a job that did nothing must keep the same text afterwards.
    // Hidden jobs are the ones whose text is empty.
    const QString info = c.job->TaskInfo();
    EXPECT_EQ(c.job->Visible(), c.visible);
    EXPECT_EQ(info.isEmpty(), !c.visible);
    c.job->Run(Variant());
    EXPECT_EQ(c.job->ErrorCode(), 4);
    EXPECT_EQ(c.job->Progress(), 0);
    EXPECT_EQ(c.job->TaskInfo(), info);
  }
  EXPECT_EQ(FolderNames(Folder()), std::set<std::string>{"b.png"});
  EXPECT_FALSE(fs::exists(Folder().parent_path().parent_path() / "y"));
}

TEST_F(ExchangeTest, AnUnreadableFileIsSkippedLoggedAndCounted) {
  const fs::path a = Picture("a.png");
  const fs::path b = Picture("b.png");
  WriteBytes(Folder() / "c.png", "not a picture");
  const fs::path d = Picture("d.png");
  auto job = Job({a, b, Folder() / "c.png", d}, "TIFF", Folder(), "tif");
  std::vector<int> progress;
  // Called once for each copy that is ready to land, so c.png, which gives no copy, adds no entry.
  // The values fit index * 100 / 4 for the last file finished: 0 while b is written, 2 * 100 / 4 =
  // 50 while d is. The step to 100 is seen only after Run().
  job->BeforeRename = [&](const fs::path&, const fs::path&) { progress.push_back(job->Progress()); };
  // Has to exist before Run() to catch the rows logged by it.
  TestSupport::LoggedRows log;
  job->Run(Variant());
  EXPECT_EQ(job->Progress(), 100);
  // Seen while the files a, b and d are written: after a (index 0) and after c (index 2).
  EXPECT_EQ(progress, (std::vector<int>{0, 0, 50}));
  EXPECT_EQ(FolderNames(Folder()), (std::set<std::string>{"a.png", "b.png", "c.png", "d.png", "a.tif", "b.tif", "d.tif"}));
  // Told with the decoder's reason after the catalogue's words, not the catalogue's words alone.
  const QString cannot = MC::Msg_ExchangeFormat_CannotOpen() + QStringLiteral(": ");
  const QStringList errors = log.Take().filter(QRegularExpression("^!"));
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].startsWith("!TExchangeImgFormat|failed to convert : c.png -- " + cannot)) << errors[0].toStdString();
  // The others were converted all the same; the one not converted is the run's failure.
  ASSERT_EQ(job->Failures().size(), 1u);
  const TaskOutcome failure = job->Failures()[0];
  EXPECT_EQ(failure.path, QString::fromStdString((Folder() / "c.png").native()));
  // The size check makes sure that a reason really follows the colon.
  EXPECT_TRUE(failure.reason.startsWith(cannot) && failure.reason.size() > cannot.size()) << failure.reason.toStdString();
}

// A picture that cannot be written (a full disk, a folder that refuses it, also one that refused
// it before the job was made) is skipped with the system's reason, and nothing of it is left in
// the folder.
TEST_F(ExchangeTest, APictureThatCannotBeWrittenIsSkippedWithTheSystemsReason) {
  // Full makes the write itself fail; the other two lock the folder after or before the job is
  // made, because a folder already refusing writes must not turn the job into a hidden one.
  enum class Refusal { Full, LockedAfter, LockedBefore };
  struct Case {
    const char* label;
    Refusal refusal;
  };
  for (const Case& c : {Case{"full disk", Refusal::Full}, Case{"folder locked once the job is made", Refusal::LockedAfter},
                        Case{"folder locked before", Refusal::LockedBefore}}) {
    SCOPED_TRACE(c.label);
    TestSupport::ScopedTempDir dir;
    const std::vector<fs::path> sources = {Picture("a.png", "png", dir.Path()), Picture("b.png", "png", dir.Path())};
    // Optional, so that one variable can be locked at either of two moments and released early.
    // Being declared after dir, it is also unlocked first when the skip below leaves the test.
    std::optional<TestSupport::ScopedLock> locked;
    if (c.refusal == Refusal::LockedBefore) locked.emplace(dir.Path());
    auto job = Job(sources, "JPEG", dir.Path(), "jpg");
    // A write beyond the process's file size limit fails with EFBIG, which plays the part of a
    // full disk here. An immutable folder answers with EPERM instead.
    int error = EFBIG;
    if (c.refusal == Refusal::Full) {
      TestSupport::ScopedFileSizeLimit full(64);
      job->Run(Variant());
    } else {
      if (!locked) locked.emplace(dir.Path());
      if (!locked->Locked()) GTEST_SKIP() << "this process may not set the immutable flag";
      // Listed in the progress window like any conversion, never a hidden job that does nothing.
      EXPECT_TRUE(job->Visible());
      job->Run(Variant());
      locked.reset();
      error = EPERM;
    }
    // Named by the copy that could not be written, not by its source.
    std::vector<TaskOutcome> expected;
    for (const char* copy : {"a.jpg", "b.jpg"})
      expected.push_back(TaskOutcome::Failed(TextFileIO::ErrnoText(error), TextFileIO::PathText(dir.Path() / copy)));
    // The failures are expected in the order of the list, a before b.
    EXPECT_EQ(job->Failures(), expected);
    EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"a.png", "b.png"}));
  }
}

// A destination on another volume that fills up: the copy that found no room is named with the
// system's reason, not its source; the source and the full volume are as they were.
TEST_F(ExchangeTest, ACopyThatFindsItsVolumeFullIsNamedNotItsSource) {
  // 16 << 10 is 16384 bytes, while the picture below holds 256 * 256 * 3 = 196608 bytes of colour,
  // twelve times as much.
  TestSupport::ScopedTmpfs volume(size_t{16} << 10);
  if (!volume.Mounted()) GTEST_SKIP() << volume.WhyNot();
  // Noise, which no compression makes smaller than the volume.
  QImage noise(256, 256, QImage::Format_RGB32);
  // A xorshift generator with a fixed seed, so each run gets the same picture. The seed must not
  // be zero, since zero would stay zero through every step.
  uint32_t state = 2463534242u;
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      // The top byte is forced to full opacity, leaving the low 24 bits as noise.
      noise.setPixel(x, y, state | 0xff000000u);
    }
  const fs::path source = Sub("p") / "a8g.png";
  ASSERT_TRUE(noise.save(QFile::decodeName(source.c_str()), "png"));
  const QByteArray before = FileBytes(source);
  auto job = Job({source}, "TIFF", volume.Path(), "tif");
  job->Run(Variant());
  EXPECT_EQ(job->Failures(), std::vector<TaskOutcome>{TaskOutcome::Failed(
                                 TextFileIO::ErrnoText(ENOSPC), TextFileIO::PathText(volume.Path() / "a8g.tif"))});
  EXPECT_EQ(FileBytes(source), before);
  // Not even a partly written temporary may remain on the volume.
  EXPECT_TRUE(FolderNames(volume.Path()).empty());
}

// The dialog's run ends with one alert listing the pictures skipped and why.
TEST_F(ExchangeTest, ARunThatSkippedPicturesEndsWithOneAlertListingThem) {
  ImgFormatExchanger exchanger;
  // Both pictures are written before the limit comes into force, as it would hit the fixtures too.
  exchanger.AddFile(Picture("a.png"));
  exchanger.AddFile(Picture("b.png"));
  std::shared_ptr<Task> posted;
  {
    // The limit has to last until the alert appears: the job is only posted by DoExchange(), and a
    // limit lifted earlier could let its writes succeed.
    TestSupport::ScopedFileSizeLimit full(64);
    posted = exchanger.DoExchange(std::make_shared<TaskMng>(1, 5));
    // Waits for the alert and not for the task's end, since the alert is what is examined next.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !dialogs_->alerts.empty(); }));
  }
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, MC::FillMsg(MC::Msg_Fail(), MC::Act_ChangeFormat()));
  EXPECT_EQ(dialogs_->alerts[0].explanation, MC::FillMsg(MC::Msg_Job_FailedItems(), "2"));
  const QString reason = TextFileIO::ErrnoText(EFBIG);
  EXPECT_EQ(dialogs_->alerts[0].items, (QStringList{TextFileIO::PathText(Folder() / "a.jpg") + ": " + reason,
                                                    TextFileIO::PathText(Folder() / "b.jpg") + ": " + reason}));
}

// A conversion killed mid-file leaves its hidden temporary; the next run into that folder
// removes those of ended processes and leaves a running one's and every other file.
TEST_F(ExchangeTest, ATemporaryOfAKilledConversionIsSweptByTheNextRun) {
  // Gives a process id whose owner has certainly ended. The child leaves by _exit so that it runs
  // none of the test program's exit handlers, and waitpid reaps it, because a zombie would still
  // count as an existing process.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  // This process is the running writer. Changing nothing but the pid afterwards gives a mark that
  // differs in that one field, so the sweep must tell the two apart by whether the process lives.
  TempFolderItem::Writer writer = TempFolderItem::Self();
  const std::string running = ".orvel-" + TempFolderItem::WriterMark(writer) + "_00000000deadbeef.tmp";
  writer.pid = ended;
  const std::string stale = ".orvel-" + TempFolderItem::WriterMark(writer) + "_00000000deadbeef.tmp";
  // Three names that must stay: one of a live writer, one with no mark at all, and one that
  // carries the ended pid without the rest of a mark.
  const std::string others[] = {running, ".orvel-notes.tmp", ".orvel-" + std::to_string(ended) + "_x.tmp"};
  WriteBytes(Folder() / stale, "a whole picture");
  for (const std::string& name : others) WriteBytes(Folder() / name, "kept");
  auto job = Job({Picture("a.png")}, "JPEG", Folder(), "jpg");
  job->Run(Variant());
  EXPECT_EQ(job->ErrorCode(), 0);
  EXPECT_EQ(FolderNames(Folder()), (std::set<std::string>{"a.png", "a.jpg", others[0], others[1], others[2]}));
}

// Several files are converted at once: a cancel lets the copy landed stay, and the copies
// written meanwhile go with their temporaries.
TEST_F(ExchangeTest, ACancelStopsBeforeTheNextFile) {
  std::vector<fs::path> sources;
  std::set<std::string> expected = {"a.jpg"};
  for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png"}) {
    sources.push_back(Picture(name));
    expected.insert(name);
  }
  auto job = Job(sources, "JPEG", Folder(), "jpg");
  // The request comes when the first copy is about to be renamed. That rename still goes through,
  // so a.jpg is the one copy expected, and the run ends with code 2.
  job->BeforeRename = [&](const fs::path&, const fs::path&) { job->ReqCancel(); };
  job->Run(Variant());
  EXPECT_EQ(job->ErrorCode(), 2);
  EXPECT_EQ(FolderNames(Folder()), expected);
}

// Many files of one name at once: each copy's free name is the one a run of one file after
// another gives it, whichever copy is written first.
TEST_F(ExchangeTest, CopiesConvertedAtOnceTakeTheirNamesInTheListsOrder) {
  const fs::path dest = Sub("out");
  Picture("v.png", "png", dest);  // taken already
  std::vector<fs::path> sources;
  std::vector<QSize> sizes;
  for (int k = 0; k < 8; ++k) {
    // The first the largest, so that the later ones are written sooner.
    sizes.emplace_back(400 - 40 * k, 300 - 30 * k);
    const fs::path file = Sub("s" + std::to_string(k)) / "v.png";
    PictureFixtures::Write(file, PictureFixtures::Quadrants(sizes.back().width(), sizes.back().height()), "png");
    sources.push_back(file);
  }
  auto job = Job(sources, "PNGf", dest, "png");
  job->Run(Variant());
  ASSERT_EQ(job->ErrorCode(), 0);
  for (int k = 0; k < 8; ++k) {
    // v.png is taken, so source 0 must become v_2.png and source 7 v_9.png.
    const fs::path copy = dest / ("v_" + std::to_string(k + 2) + ".png");
    EXPECT_EQ(QImageReader(QString::fromStdString(copy.native())).size(), sizes[size_t(k)]) << copy;
  }
  // Eight copies and the v.png that was there before.
  EXPECT_EQ(FolderNames(dest).size(), 9u);
}

// An opaque picture is written without an alpha channel, with the same pixels; a translucent
// one keeps its alpha.
TEST_F(ExchangeTest, AnOpaquePictureIsWrittenWithoutAlpha) {
  QImage translucent = PictureFixtures::Quadrants(16, 12).convertToFormat(QImage::Format_ARGB32);
  translucent.setPixel(0, 0, qRgba(10, 20, 30, 128));
  struct Case {
    const char* label;
    const char* format;
    QString extension;
    bool opaque;
    int limit;  // 0: full size
  };
  const Case cases[] = {
      {"PNG", "PNGf", "png", true, 0},
      {"TIFF", "TIFF", "tif", true, 0},
      {"PNG within a size limit", "PNGf", "png", true, 8},
      {"a translucent picture", "PNGf", "png", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TestSupport::ScopedTempDir dir;
    // A JPEG has no alpha channel, so in the opaque rows a channel found in the copy could only
    // have been added by the conversion.
    const fs::path source = dir.Path() / (c.opaque ? "photo.jpg" : "photo.png");
    if (c.opaque)
      PictureFixtures::Write(source, PictureFixtures::Quadrants(16, 12), "jpeg");
    else
      PictureFixtures::Write(source, translucent, "png");
    auto list = std::make_shared<FList>(source);
    auto exporter = OrvelGraphicsExporter::GetOrvelGraphicsExporter(c.format);
    // Set on the exporter before the task is made; a limit of 0 goes with the flag switched off
    // and means full size.
    exporter->MaxSizePx = c.limit;
    exporter->IsLimitMaxSizePx = c.limit > 0;
    auto job = MakeTask<TExchangeImgFormat>(list, exporter, dir.Path(), c.extension);
    job->Run(Variant());
    ASSERT_EQ(job->ErrorCode(), 0);
    const QImage written(QString::fromStdString((dir.Path() / ("photo." + c.extension.toStdString())).native()));
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.hasAlphaChannel(), !c.opaque);
    // A copy scaled to the limit has other pixels, so only full-size rows are compared. The
    // reference is the decoded source and not the drawn picture, since JPEG coding has already
    // altered it. Both sides are brought to ARGB32 so that a difference in storage format does not
    // count.
    if (c.limit == 0) {
      const QImage decoded = PictureCodec::Open(source);
      EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32), decoded.convertToFormat(QImage::Format_ARGB32));
    }
  }
}

TEST_F(ExchangeTest, ANameTakenBeforeTheRenameIsLeftAlone) {
  auto job = Job({Picture("a.png")}, "JPEG", Folder(), "jpg");
  int calls = 0;
  job->BeforeRename = [&](const fs::path& temporary, const fs::path& target) {
    ++calls;
    // The temporary lies in the destination itself, so the final rename stays within one file
    // system.
    EXPECT_EQ(temporary.parent_path(), Folder());
    EXPECT_TRUE(temporary.filename().native().starts_with(".orvel-"));
    // Takes a.jpg after the job has settled on that name. The job must neither overwrite it nor
    // give up, but choose again, which brings the hook a second call with a_2.jpg as the target.
    if (calls == 1) WriteBytes(target, "someone else's");
  };
  job->Run(Variant());
  EXPECT_EQ(job->ErrorCode(), 0);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(FileBytes(Folder() / "a.jpg"), "someone else's");
  EXPECT_EQ(WrittenFormat(Folder() / "a_2.jpg"), "jpeg");
  EXPECT_EQ(FolderNames(Folder()), (std::set<std::string>{"a.png", "a.jpg", "a_2.jpg"}));
}

TEST_F(ExchangeTest, TheCopyKeepsTheSourcesMetadataUpright) {
  const fs::path source = Folder() / "photo.jpg";
  PictureFixtures::Write(source, PictureFixtures::Quadrants(40, 30), "jpeg");
  // Set after the picture is written, since the tag is added to a file that already exists.
  PictureFixtures::SetExifTag(source, "Exif.Image.Make", "Orvel Camera Works");
  auto job = Job({source}, "PNGf", Folder(), "png");
  job->Run(Variant());
  ASSERT_EQ(job->ErrorCode(), 0);
  // The tag came from a JPEG's EXIF data and is looked for in the PNG, so it has to survive the
  // change of container.
  const auto groups = ImageMetadata::Read(Folder() / "photo.png");
  ASSERT_TRUE(groups && groups->tiff);
  EXPECT_EQ(groups->tiff->Value(QStringLiteral("Make")).ToString(), "Orvel Camera Works");
}

}  // namespace
