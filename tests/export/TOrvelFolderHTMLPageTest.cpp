/*
 * Runs the export that turns a folder of pictures into a small static web site and checks the
 * files it leaves, its progress, its outcome and what the user is told. A run goes through five
 * steps in order: CopyFile lays down the template, CreateList gathers the pictures, CreateIndex
 * fills the page title, CreateDB writes the list script and CreateImg writes pictures and
 * thumbnails. Some tests call the steps one by one, others call Run, and those that expect an
 * alert hand the task to a TaskMng. The fixture supplies a tiny template through ORVEL_DATA_DIR,
 * which is copied under XDG_DATA_HOME before it is used. A test that alters the template therefore
 * also needs a new data folder.
 */
#include "export/TOrvelFolderHTMLPage.h"

#include "export/ExportRegistration.h"

#include "core/ErrMng.h"
#include "core/TextFileIO.h"
#include "files/OrvelFolder.h"
#include "files/OrvelViewersMng.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "tasks/TaskMng.h"

#include "osbridge/PictureFixtures.h"
#include "support/BrokenPictureReasons.h"
#include "support/FakeViewerServices.h"
#include "support/ImmutableFlag.h"
#include "support/MadePictures.h"
#include "support/ResourceLimits.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

namespace fs = std::filesystem;
using TestSupport::ScopedTempDir;

namespace {

// Creates the missing parent folders first. Binary mode and the explicit string length keep the
// bytes exact, so cut image data with zero bytes in it can be written as well as text.
void WriteGalleryText(const fs::path& file, const QByteArray& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes.toStdString();
}

// A file that is missing reads as empty, so a comparison with expected text fails in the ordinary
// way instead of stopping the test program.
QByteArray ReadGalleryText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

// Saved under a plain name first: Qt's file names cannot carry bytes that are not UTF-8.
void WriteGalleryPicture(const fs::path& file, int width, int height, QColor colour) {
  fs::create_directories(file.parent_path());
  QImage picture(width, height, QImage::Format_ARGB32);
  picture.fill(colour);
  // The extension is kept because QImage::save picks the format from it: a.jpg is saved as
  // saving.jpg and then renamed. Both names lie in one folder, so the rename never crosses file
  // systems.
  const fs::path plain = file.parent_path() / ("saving" + file.extension().native());
  // A failed ASSERT leaves this helper alone, not the calling test, which goes on without the
  // picture.
  ASSERT_TRUE(picture.save(QString::fromStdString(plain.native())));
  fs::rename(plain, file);
}

// A folder of given items under a given name: names no file system allows, and items that do
// something when the export asks for them.
class ListedFolder : public OrvelFolder {
 public:
  ListedFolder(fs::path item, QString name, FileList items)
      : OrvelFolder(std::move(item)), name_(std::move(name)), items_(std::move(items)) {}
  int64_t Count() override { return int64_t(items_.size()); }
  // Items are numbered from 1. With three items, 3 gives items_[2], while 0 and 4 give null
  // instead of reading outside the list.
  std::shared_ptr<OrvelFile> GetContentsAtNum(int64_t n) override {
    return n >= 1 && n <= Count() ? items_[size_t(n - 1)] : nullptr;
  }
  QString DisplayName() override { return name_; }

 private:
  QString name_;
  FileList items_;
};

// A file shown under another name (a null name: its own); runs onLook at every look at it.
class ProbeFile : public OrvelFile {
 public:
  ProbeFile(fs::path item, QString name) : OrvelFile(std::move(item)), name_(std::move(name)) {}
  // Null and empty are told apart here: a null name falls back to the file's own, an empty one
  // would be shown as empty.
  QString DisplayName() override { return name_.isNull() ? OrvelFile::DisplayName() : name_; }
  // The hook runs before the real answer is taken, so whatever it changes on disk or in the task
  // is already in force when the caller goes on. The export may look at a file in more than one
  // step, so a hook has to check for itself that its moment has come.
  bool Exists() override {
    if (onLook) onLook();
    return OrvelFile::Exists();
  }
  // Left unset for most files; calling an empty std::function would throw, hence the test before
  // the call.
  std::function<void()> onLook;

 private:
  QString name_;
};

// Stands in for the service that opens the finished site. It reports the item as handled and keeps
// its path, so a test can check both which folder was opened and how often.
struct OpenRecorder : OpenFolderItemService {
  bool IsAvailable() const override { return true; }
  OrvelViewersMng::OpenResult OpenFolderItem(const fs::path& item) override {
    opened.push_back(item);
    return OrvelViewersMng::OpenResult::Handled;
  }
  std::vector<fs::path> opened;
};

class HTMLPageTest : public testing::Test {
 protected:
  void SetUp() override {
    // The template: its page holds the title placeholder twice, so that only the first is
    // seen to be replaced.
    const fs::path html = shipped_.Path() / "HTML";
    WriteGalleryText(html / "index.html", "<title><def:title></title><h1><def:title></h1>");
    // The lines around the placeholder show that the text before and after the list survives the
    // replacement.
    WriteGalleryText(html / "gallery" / "imgdb.js", "//list\n<def:imgdb>\n//end");
    WriteGalleryText(html / "gallery" / "gallery.js", "var List;");
    fs::create_directories(html / "gallery" / "img");
    fs::create_directories(html / "gallery" / "thumb");
    // Swallows the log lines that the failing exports would produce. The sink is set through a
    // static function and outlives the fixture object, so TearDown has to put it back.
    ErrMng::SetSyslogSink([](int, const QString&) {});
  }
  void TearDown() override { ErrMng::SetSyslogSink(nullptr); }

  // The path is named but not created: the export refuses a destination that exists, so a test
  // needing a second run has to remove this folder or choose another.
  fs::path Site() const { return work_.Path() / "website_pics"; }
  fs::path Pictures() const { return work_.Path() / "pics"; }

  // The pictures must be on disk before this is called, because the listing is taken here.
  std::shared_ptr<OrvelFolder> LoadedFolder() {
    auto folder = MakeFile<OrvelFolder>(Pictures());
    folder->Count();  // listed on the main thread, as the viewer's folder is
    return folder;
  }

  ScopedTempDir shipped_{"ORVEL_DATA_DIR"};
  ScopedTempDir data_{"XDG_DATA_HOME"};
  ScopedTempDir work_;
};

TEST_F(HTMLPageTest, ExportsThePicturesOfAFolderStepByStepAndOpensTheSite) {
  WriteGalleryPicture(Pictures() / "a.jpg", 800, 400, QColor(0, 0, 255));
  // A subfolder among the pictures must not reach the list; the script checked below has a line
  // for a.jpg alone.
  fs::create_directories(Pictures() / "sub");
  auto task = MakeTask<TOrvelFolderHTMLPage>(Site(), LoadedFolder());

  ASSERT_TRUE(task->CopyFile());
  EXPECT_EQ(task->Progress(), 5);
  ASSERT_TRUE(task->CreateList());
  // Gathering the list moves no progress, so the value stays at the 5 reached by the copy.
  EXPECT_EQ(task->Progress(), 5);
  ASSERT_TRUE(task->CreateIndex());
  EXPECT_EQ(task->Progress(), 10);
  ASSERT_TRUE(task->CreateDB());
  EXPECT_EQ(task->Progress(), 25);
  ASSERT_TRUE(task->CreateImg());
  // One picture carries the whole span from 25 to 95. The rest up to 100 belongs to Run, not to
  // the steps.
  EXPECT_EQ(task->Progress(), 95);

  EXPECT_EQ(ReadGalleryText(Site() / "index.html"), "<title>pics</title><h1><def:title></h1>");
  EXPECT_EQ(ReadGalleryText(Site() / "gallery" / "imgdb.js"),
            "//list\nList.Add('a.jpg','gallery/thumb/0.jpg','gallery/img/0.jpg','');\n//end");
  EXPECT_TRUE(fs::exists(Site() / "gallery" / "gallery.js"));
  EXPECT_EQ(QImage(QString::fromStdString((Site() / "gallery" / "img" / "0.jpg").native())).size(), QSize(800, 400));

  // 100 x 50 of blue in the middle of a white square (JPEG blurs the edges a little).
  const QImage thumb(QString::fromStdString((Site() / "gallery" / "thumb" / "0.jpg").native()));
  // The 800 x 400 picture is scaled by 1/8 to 100 x 50 and centred, which leaves (100 - 50) / 2 =
  // 25 white rows above and below. Blue fills rows 25 to 74, so 22 and 77 are sampled just outside
  // it and 26 and 73 just inside. The red channel tells the two apart: 255 in white, 0 in blue.
  ASSERT_EQ(thumb.size(), QSize(100, 100));
  for (int y : {0, 22, 77, 99}) EXPECT_GT(QColor(thumb.pixel(50, y)).red(), 230) << "row " << y;
  for (int y : {26, 50, 73}) {
    const QColor c(thumb.pixel(50, y));
    EXPECT_LT(c.red(), 40) << "row " << y;
    EXPECT_GT(c.blue(), 200) << "row " << y;
  }
}

TEST_F(HTMLPageTest, ARunEndsWithTheSiteOpenedOnceOnTheMainThread) {
  for (const char* name : {"1.png", "2.png", "3.png"}) WriteGalleryPicture(Pictures() / name, 20, 10, Qt::red);
  // A file that is no picture takes no number: the list below has three lines, and no 3.jpg is
  // written.
  WriteGalleryText(Pictures() / "notes.txt", "not a picture");
  auto opener = std::make_shared<OpenRecorder>();
  ServiceScope scope = OpenFolderItemService::Install(opener);
  auto task = MakeTask<TOrvelFolderHTMLPage>(Site(), LoadedFolder());
  EXPECT_EQ(task->TaskInfo(), MC::Waiting_r());

  task->Run(Variant());
  EXPECT_EQ(task->ErrorCode(), 0);
  EXPECT_EQ(task->Progress(), 100);
  // The opening arrives through the event loop after Run has returned, so events must be pumped
  // before it can be seen.
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return !opener->opened.empty(); }));
  // Pumps a little longer so that a second opening would be recorded before the list is compared.
  TestSupport::PumpFor(20);
  EXPECT_EQ(opener->opened, std::vector<fs::path>{Site()});
  // Three lines parted by carriage returns, none after the last.
  EXPECT_EQ(ReadGalleryText(Site() / "gallery" / "imgdb.js"),
            "//list\n"
            "List.Add('1.png','gallery/thumb/0.jpg','gallery/img/0.jpg','');\r"
            "List.Add('2.png','gallery/thumb/1.jpg','gallery/img/1.jpg','');\r"
            "List.Add('3.png','gallery/thumb/2.jpg','gallery/img/2.jpg','');\n//end");
  EXPECT_TRUE(fs::exists(Site() / "gallery" / "img" / "2.jpg"));
  EXPECT_FALSE(fs::exists(Site() / "gallery" / "img" / "3.jpg"));
}

TEST_F(HTMLPageTest, AFolderWithoutPicturesGivesAnEmptyList) {
  fs::create_directories(Pictures() / "sub");
  auto task = MakeTask<TOrvelFolderHTMLPage>(Site(), LoadedFolder());
  // The chain stops at the first step that fails, since a later step works on what the earlier
  // ones left.
  ASSERT_TRUE(task->CopyFile() && task->CreateList() && task->CreateIndex() && task->CreateDB() && task->CreateImg());
  // With no picture to write, CreateImg adds nothing and progress stays where CreateDB put it; Run
  // below still ends at 100.
  EXPECT_EQ(task->Progress(), 25);
  // The placeholder gives way to empty text, which leaves a blank line between the markers.
  EXPECT_EQ(ReadGalleryText(Site() / "gallery" / "imgdb.js"), "//list\n\n//end");
  EXPECT_TRUE(fs::is_empty(Site() / "gallery" / "img"));

  // A second destination is needed because the steps above have already made Site(), and an
  // existing folder is refused.
  auto run = MakeTask<TOrvelFolderHTMLPage>(work_.Path() / "second", LoadedFolder());
  run->Run(Variant());
  EXPECT_EQ(run->ErrorCode(), 0);
  EXPECT_EQ(run->Progress(), 100);
}

// A picture that gives nothing keeps its place in the site as a white pixel, and one shown only
// in part (a cut JPEG) goes in with what it has; the run tells once, listing each such file with
// its reason (the decoder's, as the slideshow lists it); the pictures that read are written as
// they are.
TEST_F(HTMLPageTest, UnreadablePicturesBecomeWhitePixelsAndAreToldOnceWithTheirReasons) {
  TestSupport::ScopedDialogs dialogs;
  ServiceScope scope = PictureOutputService::Install(std::make_shared<TestSupport::FakePictureOutput>());
  ExportRegistration::Register();
  const QByteArray png = BrokenPictures::WholePng();
  WriteGalleryText(Pictures() / "a bomb.png", PictureFixtures::PngDeclaring(100000, 100000));
  // The leading letters fix the order of the files, so the same order holds for the picture
  // numbers in the site and for the sorted messages.
  WriteGalleryText(Pictures() / "b cut.png", png.left(png.size() / 2));
  WriteGalleryText(Pictures() / "c empty.jpg", QByteArray());
  WriteGalleryText(Pictures() / "d noise.jpg", "no JPEG at all");
  WriteGalleryPicture(Pictures() / "e whole.png", 40, 30, Qt::red);
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(MadePictures::Rgb8Pattern(64, 48).save(&buffer, "JPEG", 90));
  }
  // Two thirds of the bytes still hold the header and part of the image data, so the decoder knows
  // the size and can show the upper part.
  WriteGalleryText(Pictures() / "f cut.jpg", jpeg.left(jpeg.size() * 2 / 3));
  const auto line = [this](const char* name) { return TextFileIO::PathText(Pictures() / name) + QStringLiteral(": "); };
  const QString cannot = MC::Msg_ExchangeFormat_CannotOpen();
  const auto task = PictureOutputService::Get()->MakeHTMLPage(Site(), LoadedFolder());
  ASSERT_TRUE(task);
  const auto manager = std::make_shared<TaskMng>();
  manager->AddTask(task);
  // Both conditions are needed: the task may be finished before its alert has been shown.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return task->IsFinished() && !dialogs->alerts.empty(); }));
  // One more round of events lets a second alert turn up before they are counted.
  QCoreApplication::processEvents();
  ASSERT_EQ(dialogs->alerts.size(), 1u);
  EXPECT_EQ(dialogs->alerts[0].message, MC::FillMsg(MC::Msg_Fail(), MC::Act_CreateHTML()));
  QStringList told = dialogs->alerts[0].items;
  // Sorting makes the check independent of the order of the messages. They then stand as a, b, c,
  // d and f, and the whole picture e has none.
  told.sort();
  ASSERT_EQ(told.size(), 5);
  // The size is reckoned at 4 bytes a pixel: 100000 x 100000 x 4 = 40,000,000,000 bytes, and
  // divided by 1,048,576 that is 38147.0 MB, far over the 1024.0 MB allowed.
  EXPECT_EQ(told[0], line("a bomb.png") + MC::FillMsg(MC::Msg_Picture_TooLarge(), QStringLiteral("100000×100000（38147.0MB）"),
                                                         QStringLiteral("1024.0MB")));
  const char* const undecoded[] = {"b cut.png", "c empty.jpg", "d noise.jpg"};
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(told[i + 1].startsWith(line(undecoded[i]) + cannot)) << told[i + 1].toStdString();
  // The site was made all the same, each picture in its place.
  const auto picture = [this](const char* folder, int n) {
    return QImage(QString::fromStdString((Site() / "gallery" / folder / (std::to_string(n) + ".jpg")).native()));
  };
  // Numbers 0 to 3 are the four files that gave nothing, 4 is the whole picture and 5 the cut
  // JPEG.
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(picture("img", n).size(), QSize(1, 1));
    const QImage thumb = picture("thumb", n);
    ASSERT_EQ(thumb.size(), QSize(100, 100));
    // A threshold close to white is used instead of white itself, as JPEG coding may shift the
    // values slightly.
    for (QPoint p : {QPoint(0, 0), QPoint(50, 50), QPoint(99, 99)}) EXPECT_GT(QColor(thumb.pixel(p)).lightness(), 245);
  }
  EXPECT_EQ(picture("img", 4).size(), QSize(40, 30));
  EXPECT_EQ(told[4], line("f cut.jpg") + MC::FillMsg(MC::Msg_Picture_Damaged(),
                                                     BrokenPictures::EndsEarly("Premature end of JPEG file")));
  // The cut picture keeps the size its header states, not just the part that was decoded.
  EXPECT_EQ(picture("img", 5).size(), QSize(64, 48));
}

// Each failure names the file it concerns and gives the step's own reason (the system's words
// where the system refused), and writes nothing more than the steps before it.
TEST_F(HTMLPageTest, FailuresWriteNothingMoreThanTheStepsBeforeThem) {
  // The cases below run in a fixed order on one template. The last three take away more and more
  // of it (the list script, the page, the whole folder), so a case that needs the full template
  // has to come before them.
  WriteGalleryPicture(Pictures() / "a.png", 10, 10, Qt::red);
  {  // an existing destination is left as it was
    WriteGalleryText(Site() / "mine.txt", "keep");
    auto task = MakeTask<TOrvelFolderHTMLPage>(Site(), LoadedFolder());
    task->Run(Variant());
    EXPECT_EQ(task->Outcome(), TaskOutcome::SystemError(EEXIST, TextFileIO::PathText(Site())));
    // One entry means that nothing was added beside mine.txt before the export gave up.
    EXPECT_EQ(std::distance(fs::directory_iterator(Site()), fs::directory_iterator()), 1);
    // Frees the destination; otherwise the next cases would meet EEXIST instead of their own
    // failure.
    fs::remove_all(Site());
  }
  {  // a folder that refuses the site's folder
    const fs::path locked = work_.Path() / "locked";
    fs::create_directory(locked);
    TestSupport::ScopedLock lock(locked);
    // Where the lock cannot be put on the folder, the case is passed over, as the export would
    // then succeed. The refusal expected is EPERM, not the EACCES that missing permissions give.
    if (lock.Locked()) {
      auto task = MakeTask<TOrvelFolderHTMLPage>(locked / "site", LoadedFolder());
      task->Run(Variant());
      EXPECT_EQ(task->Outcome(), TaskOutcome::SystemError(EPERM, TextFileIO::PathText(locked / "site")));
    }
  }
  {  // a template file that finds no room: the copy made so far goes
    // Without a new data folder the template copied by an earlier case would be used again, and it
    // has no large.js.
    ScopedTempDir freshData("XDG_DATA_HOME");
    // At 65,536 bytes this file is far over the limit of 4,096 set below, while the other template
    // files are a few dozen bytes and fit. The failure can thus be pinned to it by name.
    WriteGalleryText(shipped_.Path() / "HTML" / "large.js", QByteArray(64 * 1024, 'x'));
    const fs::path data = SpFolders::AppDataFolder();  // the shipped data copied before the limit
    auto task = MakeTask<TOrvelFolderHTMLPage>(Site(), LoadedFolder());
    {
      TestSupport::ScopedFileSizeLimit full(4096);
      task->Run(Variant());
    }
    EXPECT_EQ(task->Outcome(), TaskOutcome::SystemError(EFBIG, TextFileIO::PathText(Site() / "large.js")));
    EXPECT_FALSE(fs::exists(Site()));
    fs::remove(shipped_.Path() / "HTML" / "large.js");
  }
  {  // no folder
    // A null folder has to end as a failed outcome that leaves no site behind, not as a crash.
    auto task = MakeTask<TOrvelFolderHTMLPage>(Site(), nullptr);
    task->Run(Variant());
    EXPECT_TRUE(task->Outcome().IsFailed());
    EXPECT_FALSE(fs::exists(Site()));
  }
  {  // a template without its list script: the page made goes with the rest
    fs::remove(shipped_.Path() / "HTML" / "gallery" / "imgdb.js");
    ScopedTempDir freshData("XDG_DATA_HOME");
    auto task = MakeTask<TOrvelFolderHTMLPage>(Site(), LoadedFolder());
    task->Run(Variant());
    EXPECT_EQ(task->Outcome(), TaskOutcome::Failed(MC::Msg_FileNotFound(),
                                                   TextFileIO::PathText(SpFolders::AppDataFolder() / "HTML" /
                                                                        "gallery" / "imgdb.js")));
    // Progress stands at 10 because CreateIndex had finished when CreateDB found no script. Its
    // page was therefore already written, and the next check shows that it was taken away again.
    EXPECT_EQ(task->Progress(), 10);
    EXPECT_FALSE(fs::exists(Site()));
  }
  {  // a template without its page
    fs::remove(shipped_.Path() / "HTML" / "index.html");
    ScopedTempDir freshData("XDG_DATA_HOME");
    auto task = MakeTask<TOrvelFolderHTMLPage>(Site(), LoadedFolder());
    task->Run(Variant());
    EXPECT_EQ(task->Outcome(), TaskOutcome::Failed(MC::Msg_FileNotFound(), TextFileIO::PathText(
                                                                             SpFolders::AppDataFolder() / "HTML" /
                                                                             "index.html")));
    EXPECT_FALSE(fs::exists(Site()));
  }
  {  // no template at all
    fs::remove_all(shipped_.Path() / "HTML");
    ScopedTempDir freshData("XDG_DATA_HOME");
    auto task = MakeTask<TOrvelFolderHTMLPage>(Site(), LoadedFolder());
    task->Run(Variant());
    EXPECT_EQ(task->Outcome(),
              TaskOutcome::Failed(MC::Msg_FileNotFound(), TextFileIO::PathText(SpFolders::AppDataFolder() / "HTML")));
    EXPECT_FALSE(fs::exists(Site()));
  }
}

TEST_F(HTMLPageTest, ACancelIsSeenAtTheNextPictureAndRemovesWhatWasWritten) {
  OrvelFolder::FileList items;
  std::vector<std::shared_ptr<ProbeFile>> files;
  for (const char* name : {"1.png", "2.png", "3.png"}) {
    WriteGalleryPicture(Pictures() / name, 8, 8, Qt::green);
    // The null name leaves the file its own name; the probe is used here for its hook alone.
    files.push_back(MakeFile<ProbeFile>(Pictures() / name, QString()));
    items.push_back(files.back());
  }
  auto task = MakeTask<TOrvelFolderHTMLPage>(Site(), MakeFile<ListedFolder>(Pictures(), "pics", items));
  // Cancelled as the second picture is written.
  files[1]->onLook = [&task] {
    // Files are also looked at before any picture is written, so the hook waits until the task
    // says it is creating images. A cancel sent earlier would test another step. The task is
    // captured by reference and is declared before the hook that uses it.
    if (task->TaskInfo() == MC::FillMsg(MC::Msg_Doing_r(), MC::Act_CreateImg())) task->ReqCancel();
  };
  task->Run(Variant());
  EXPECT_TRUE(task->Outcome().IsCancelled());
  EXPECT_FALSE(fs::exists(Site()));
}

// A write that fails half-way (a full disk) is told with the system's reason, and what the
// export wrote goes, so no half site lists pictures it lacks; a file someone else put in the
// site stays, with the folders that hold it.
TEST_F(HTMLPageTest, AFailedExportIsToldAndRemovesOnlyWhatItWrote) {
  TestSupport::ScopedDialogs dialogs;
  ServiceScope scope = PictureOutputService::Install(std::make_shared<TestSupport::FakePictureOutput>());
  ExportRegistration::Register();
  struct Case {
    const char* label;
    bool othersFile;
  };
  for (const Case& c : {Case{"only the export's files", false}, Case{"a file of someone else's", true}}) {
    SCOPED_TRACE(c.label);
    // The two cases share one set of dialogs, and the count of alerts below has to be that of this
    // case alone.
    dialogs->alerts.clear();
    OrvelFolder::FileList items;
    std::vector<std::shared_ptr<ProbeFile>> files;
    for (const char* name : {"1.png", "2.png"}) {
      // Large enough that its JPEG passes the limit below; its thumbnail and the pages do not.
      WriteGalleryPicture(Pictures() / name, 1600, 1200, Qt::red);
      files.push_back(MakeFile<ProbeFile>(Pictures() / name, QString()));
      items.push_back(files.back());
    }
    const fs::path others = Site() / "gallery" / "img" / "mine.txt";
    if (c.othersFile)
      files[0]->onLook = [&] {
        // The hook waits for the img folder to exist. Writing earlier would create the site's
        // folder itself, and the export would then refuse it as already there. The second check
        // writes the file once, however often the picture is looked at.
        if (fs::is_directory(others.parent_path()) && !fs::exists(others)) WriteGalleryText(others, "keep");
      };
    const auto task = std::dynamic_pointer_cast<TOrvelFolderHTMLPage>(
        PictureOutputService::Get()->MakeHTMLPage(Site(), MakeFile<ListedFolder>(Pictures(), "pics", items)));
    ASSERT_TRUE(task);
    {
      // Posted as the command posts it: the manager that runs it tells the failure.
      TestSupport::ScopedFileSizeLimit full(4096);
      const auto manager = std::make_shared<TaskMng>();
      manager->AddTask(task);
      // The limit has to last until the task is finished, and is lifted before the alert is
      // awaited. The source pictures were written before it was set.
      ASSERT_TRUE(TestSupport::PumpUntil([&] { return task->IsFinished(); }));
    }
    // Here the outcome names the site's folder, not the picture being written, and carries the
    // system's words as its message.
    EXPECT_EQ(task->Outcome(), TaskOutcome::Failed(TextFileIO::ErrnoText(EFBIG), TextFileIO::PathText(Site())));
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !dialogs->alerts.empty(); }));
    ASSERT_EQ(dialogs->alerts.size(), 1u);
    EXPECT_EQ(dialogs->alerts[0].message, MC::FillMsg(MC::Msg_Fail(), MC::Act_CreateHTML()));
    EXPECT_EQ(dialogs->alerts[0].explanation, task->Outcome().Text());
    if (c.othersFile) {
      std::vector<fs::path> left;
      for (const auto& entry : fs::recursive_directory_iterator(Site())) left.push_back(entry.path());
      std::sort(left.begin(), left.end());
      // The recursive listing includes folders, so this also shows that thumb, the pages and the
      // scripts went, and that gallery and img stayed just because mine.txt lies in them.
      EXPECT_EQ(left, (std::vector<fs::path>{Site() / "gallery", others.parent_path(), others}));
      fs::remove_all(Site());
    } else {
      EXPECT_FALSE(fs::exists(Site()));
    }
  }
}

TEST(HTMLPageShipped, TheShippedTemplateMakesASiteThatBuildsItsPageWithoutMarkup) {
  ScopedTempDir data("XDG_DATA_HOME");
  const QByteArray shipped = ORVEL_BUILD_DATA_DIR;
  // qgetenv gives a null array for a variable that is not set, which lets the guard below tell
  // unset from empty and restore either. The guard also runs when an ASSERT leaves the test early.
  const QByteArray before = qgetenv("ORVEL_DATA_DIR");
  qputenv("ORVEL_DATA_DIR", shipped);
  TestSupport::OnExit restore([before] {
    if (before.isNull()) qunsetenv("ORVEL_DATA_DIR");
    else qputenv("ORVEL_DATA_DIR", before);
  });
  ScopedTempDir work;
  WriteGalleryPicture(work.Path() / "Trip" / "a.jpg", 30, 20, Qt::blue);
  auto folder = MakeFile<OrvelFolder>(work.Path() / "Trip");
  folder->Count();
  const fs::path site = work.Path() / "website_Trip";
  auto task = MakeTask<TOrvelFolderHTMLPage>(site, folder);
  task->Run(Variant());
  ASSERT_EQ(task->ErrorCode(), 0);
  const QByteArray page = ReadGalleryText(site / "index.html");
  EXPECT_TRUE(page.contains("<title>Trip</title>"));
  // The export replaces the first title placeholder and no other, so the shipped page may hold
  // just one.
  EXPECT_FALSE(page.contains("<def:title>"));
  EXPECT_TRUE(ReadGalleryText(site / "gallery" / "imgdb.js").contains("List.Add('a.jpg'"));
  EXPECT_TRUE(fs::exists(site / "gallery" / "thumb" / "0.jpg"));
  // Names reach the page only as text and attributes.
  const QByteArray script = ReadGalleryText(site / "gallery" / "gallery.js");
  EXPECT_TRUE(script.contains("textContent"));
  EXPECT_FALSE(script.contains("innerHTML"));
  EXPECT_FALSE(script.contains("insertAdjacentHTML"));
}

TEST(HTMLPageNames, ScriptTextEscapesWhatCouldEndTheLiteralOrTheScript) {
  const struct {
    QString name;
    QString text;
  } cases[] = {
      {"plain name.jpg", "plain name.jpg"},
      {QString::fromUtf8("写真 é.jpg"), QString::fromUtf8("写真 é.jpg")},
      {"a');alert(1);//.jpg", "a\\');alert(1);//.jpg"},
      {"</script>.png", "\\u003C/script>.png"},
      {"q\"\\b", "q\\\"\\\\b"},
      {QString("l1\r\nl2") + QChar(0x2028) + QChar(0x2029), "l1\\r\\nl2\\u2028\\u2029"},
      {QString("t\tz") + QChar(0x1F), "t\\u0009z\\u001F"},
  };
  for (const auto& c : cases) EXPECT_EQ(TOrvelFolderHTMLPage::ScriptStringText(c.name), c.text) << c.name.toStdString();
}

// The list is run by a real script engine with a List that records its calls.
TEST_F(HTMLPageTest, HostileNamesComeBackAsTheyAreShownAndRunNothing) {
  const QString node = QStandardPaths::findExecutable("node");
  if (node.isEmpty()) GTEST_SKIP() << "node is not installed (scripts/setup.sh installs nodejs)";
  const QStringList shown = {"a');alert(1);//.jpg", "</script>.png", "say \"hi\".jpg", "back\\slash.jpg",
                             QString("line") + QChar(0x2028) + "sep.jpg"};
  OrvelFolder::FileList items;
  for (int i = 0; i < shown.size(); ++i) {
    // The files have harmless names on disk; the hostile text is given as the display name, so
    // characters a file system forbids can be tried too.
    const fs::path file = Pictures() / ("p" + std::to_string(i) + ".png");
    WriteGalleryPicture(file, 4, 4, Qt::red);
    items.push_back(MakeFile<ProbeFile>(file, shown[i]));
  }
  // The bytes FF and FE never occur in UTF-8, so this name cannot be decoded as it stands. What it
  // should look like is taken from the item's own display name below.
  const fs::path notUtf8 = Pictures() / std::string("\xff\xfe name.png");
  WriteGalleryPicture(notUtf8, 4, 4, Qt::red);
  items.push_back(MakeFile<ProbeFile>(notUtf8, QString()));
  QStringList expected = shown;
  expected << items.back()->DisplayName();

  auto task = MakeTask<TOrvelFolderHTMLPage>(Site(), MakeFile<ListedFolder>(Pictures(), "<b>x</b>", items));
  task->Run(Variant());
  ASSERT_EQ(task->ErrorCode(), 0);
  EXPECT_EQ(ReadGalleryText(Site() / "index.html"), "<title>&lt;b&gt;x&lt;/b&gt;</title><h1><def:title></h1>");

  // With -e, node puts the first extra argument in argv[1], here the path of the list script. The
  // script runs in a context that holds List and nothing else of the host's. Code that escaped
  // from a name would show as an extra global, as a wrong argument, or, by calling the missing
  // alert, as an exception and a non-zero exit code.
  const char* recorder =
      "const fs = require('fs'), vm = require('vm');"
      "const calls = [];"
      "const sandbox = { List: { Add: function () { calls.push(Array.from(arguments)); } } };"
      "vm.createContext(sandbox);"
      "vm.runInContext(fs.readFileSync(process.argv[1], 'utf8'), sandbox);"
      "process.stdout.write(JSON.stringify({ calls: calls, globals: Object.keys(sandbox) }));";
  QProcess run;
  run.start(node, {"-e", recorder, QString::fromStdString((Site() / "gallery" / "imgdb.js").native())});
  ASSERT_TRUE(run.waitForFinished(20000));
  ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
  const QJsonObject result = QJsonDocument::fromJson(run.readAllStandardOutput()).object();
  EXPECT_EQ(result["globals"].toArray(), QJsonArray({"List"}));
  const QJsonArray calls = result["calls"].toArray();
  ASSERT_EQ(calls.size(), expected.size());
  for (int i = 0; i < calls.size(); ++i) {
    const QJsonArray args = calls[i].toArray();
    // Four arguments a call show that no name ended its string early and split into more.
    ASSERT_EQ(args.size(), 4);
    EXPECT_EQ(args[0].toString(), expected[i]) << i;
    // Picture files are numbered from 0 in list order, though the folder counts its items from 1.
    EXPECT_EQ(args[2].toString(), QString("gallery/img/%1.jpg").arg(i));
  }
}

}  // namespace

namespace {

// Writes docs/screens/gallery-site.png: a site made from the shipped template, shot by a headless
// chromium. Run by hand with ORVEL_SCREENSHOT_DIR=docs/screens and
// ORVEL_DATA_DIR=build/share/orvel/OrvelLibrary:
//   build/tests/export/orvel_tests_export --gtest_also_run_disabled_tests --gtest_filter=*GallerySiteScreenshot*
TEST(HTMLPageScreens, DISABLED_GallerySiteScreenshot) {
  const QByteArray folder = qgetenv("ORVEL_SCREENSHOT_DIR");
  if (folder.isEmpty() || qEnvironmentVariableIsEmpty("ORVEL_DATA_DIR"))
    GTEST_SKIP() << "ORVEL_SCREENSHOT_DIR and ORVEL_DATA_DIR (the shipped data) are needed";
  QString chromium;
  // The first name found wins; the later ones are not looked up.
  for (const char* name : {"chromium", "chromium-browser", "google-chrome"})
    if (chromium.isEmpty()) chromium = QStandardPaths::findExecutable(name);
  if (chromium.isEmpty()) GTEST_SKIP() << "no chromium to take the shot (it is not part of the setup)";
  ScopedTempDir data("XDG_DATA_HOME");
  ScopedTempDir work;
  const fs::path pictures = work.Path() / "Holiday";
  const QColor colours[] = {QColor(0xd0, 0x60, 0x30), QColor(0x30, 0x80, 0xc0), QColor(0x50, 0xa0, 0x50),
                            QColor(0xe0, 0xc0, 0x40), QColor(0x90, 0x50, 0xb0)};
  int n = 0;
  for (const QColor& colour : colours) {
    ++n;
    // The heights run from 440 to 600 in steps of 40, so the thumbnails differ in shape as well as
    // in colour.
    WriteGalleryPicture(pictures / ("photo_" + std::to_string(n) + ".jpg"), 640, 400 + 40 * n, colour);
  }
  auto folderItem = MakeFile<OrvelFolder>(pictures);
  folderItem->Count();
  const fs::path site = work.Path() / "website_Holiday";
  auto task = MakeTask<TOrvelFolderHTMLPage>(site, folderItem);
  task->Run(Variant());
  ASSERT_EQ(task->ErrorCode(), 0);
  QProcess shot;
  // Chromium refuses to start as root with its sandbox on, hence --no-sandbox. The page is loaded
  // from a file URL, so no web server is needed.
  shot.start(chromium, {"--headless", "--no-sandbox", "--hide-scrollbars", "--window-size=900,560",
                        "--screenshot=" + QString::fromUtf8(folder) + "/gallery-site.png",
                        "file://" + QString::fromStdString((site / "index.html").native())});
  ASSERT_TRUE(shot.waitForFinished(60000));
  EXPECT_EQ(shot.exitCode(), 0) << shot.readAllStandardError().toStdString();
}

}  // namespace
