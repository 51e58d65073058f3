/*
 * Tests how icons are drawn, attached to files and run as a task. The first group renders small
 * pictures through IconMaker and probes single pixels of the 512-pixel result. The second runs
 * TMakeIcon with makers that override one step of the attaching, either recording the call or
 * answering for the metadata store, while scripted dialogs and a captured bus call stand in for
 * the desktop. The rest checks that the registered service creates these tasks and, on a private
 * session bus, that a real icon ends up in a file's metadata.
 */
#include "export/ExportRegistration.h"
#include "export/IconMaker.h"
#include "export/TMakeIcon.h"
#include "export/TOrvelFolderHTMLPage.h"

#include "core/ClassRegistry.h"
#include "core/DialogService.h"
#include "core/ErrMng.h"
#include "core/TextFileIO.h"
#include "files/OrvelFile.h"
#include "messages/MC.h"
#include "osbridge/NSWorkSpace.h"
#include "picedit/NOTAttachParam.h"

#include "support/FakeViewerServices.h"
#include "support/LogCapture.h"
#include "support/PostedTask.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QDBusMessage>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using TestSupport::ScopedTempDir;

namespace {

// Writes a one-colour picture to disk and wraps its path as a file item. ARGB32 keeps the alpha
// channel, which the checkerboard test needs for its transparent picture. The check is an EXPECT
// because the function returns a value, and gtest's ASSERT macros work only in functions returning
// void.
std::shared_ptr<OrvelFile> IconPictureItem(const fs::path& file, int width, int height, QColor colour) {
  QImage picture(width, height, QImage::Format_ARGB32);
  picture.fill(colour);
  EXPECT_TRUE(picture.save(QString::fromStdString(file.native())));
  return MakeFile<OrvelFile>(file);
}

QColor IconPixel(const QImage& icon, int x, int y) { return icon.pixelColor(x, y); }

// Allows each colour channel to be off by the tolerance, but wants full opacity. For 0xFF0000, red
// may be 252 to 255 and green and blue 0 to 3. The alpha of the wanted colour is not looked at, so
// plain six-digit literals will do.
bool IconNear(QColor c, QRgb want, int tolerance = 3) {
  return c.alpha() == 255 && std::abs(c.red() - qRed(want)) <= tolerance &&
         std::abs(c.green() - qGreen(want)) <= tolerance && std::abs(c.blue() - qBlue(want)) <= tolerance;
}

class IconTest : public testing::Test {
 protected:
  // Thumbnails are cached on the way.
  ScopedTempDir cache_{"XDG_CACHE_HOME"};
  ScopedTempDir dir_;
};

// The picture is inset by 12.8 pixels on a 512 canvas, so it spans 12.8 to 499.2. The probes sit
// close to both sides of that edge: 11 is still frame and 14 already picture, while at the far
// corner 497 is picture and 509 frame.
TEST_F(IconTest, DefaultSettingsFillTheCanvasWithAWhiteFrameAroundTheInsetPicture) {
  const auto file = IconPictureItem(dir_.Path() / "red.png", 400, 300, Qt::red);
  IconMaker maker;
  const QImage icon = maker.CreateIconImg(file, 512);
  ASSERT_EQ(icon.size(), QSize(512, 512));
  EXPECT_TRUE(IconNear(IconPixel(icon, 2, 2), 0xFFFFFF));
  EXPECT_TRUE(IconNear(IconPixel(icon, 509, 509), 0xFFFFFF));
  EXPECT_TRUE(IconNear(IconPixel(icon, 11, 11), 0xFFFFFF));
  EXPECT_TRUE(IconNear(IconPixel(icon, 14, 14), 0xFF0000));
  EXPECT_TRUE(IconNear(IconPixel(icon, 497, 497), 0xFF0000));
}

TEST_F(IconTest, SettingsShapeTheFrame) {
  const auto file = IconPictureItem(dir_.Path() / "red.png", 400, 300, Qt::red);
  IconMaker maker;
  {  // a circle
    // Half the side as corner radius makes a circle of radius 256. Pixel (3, 3) is about 358 from
    // the centre and so stays clear, while (256, 5) lies just inside the top edge, where the frame
    // shows.
    maker.SetSettings({.CornerRoundPercent = 50});
    const QImage icon = maker.CreateIconImg(file, 512);
    EXPECT_EQ(IconPixel(icon, 3, 3).alpha(), 0);
    EXPECT_TRUE(IconNear(IconPixel(icon, 256, 256), 0xFF0000));
    EXPECT_TRUE(IconNear(IconPixel(icon, 256, 5), 0xFFFFFF));
  }
  {  // a shadow narrows the picture to 281.6 and falls below the frame
    // The members not named in the braces take their defaults, so the rounding of the block above
    // is not asked for again.
    maker.SetSettings({.ShadowSizePercent = 10});
    const QImage icon = maker.CreateIconImg(file, 512);
    // The picture spans 115.2 .. 396.8, the frame 102.4 .. 409.6.
    EXPECT_TRUE(IconNear(IconPixel(icon, 117, 256), 0xFF0000));
    EXPECT_TRUE(IconNear(IconPixel(icon, 113, 256), 0xFFFFFF));
    EXPECT_TRUE(IconNear(IconPixel(icon, 395, 256), 0xFF0000));
    EXPECT_TRUE(IconNear(IconPixel(icon, 399, 256), 0xFFFFFF));
    // Row 416 lies just below the frame's lower edge at 409.6, so what is seen there is shadow
    // alone: dark, and neither fully clear nor opaque.
    const QColor shadow = IconPixel(icon, 256, 416);
    EXPECT_GT(shadow.alpha(), 10);
    EXPECT_LT(shadow.alpha(), 200);
    EXPECT_LT(shadow.value(), 60);
    EXPECT_EQ(IconPixel(icon, 256, 20).alpha(), 0);  // the shadow falls down
  }
  {  // the whole picture: the frame takes its proportions
    // A 4:3 picture across the 512 canvas is at most 384 high, which leaves about 64 clear rows at
    // the top. Hence row 30 is transparent, row 65 is frame and row 100 is picture.
    maker.SetSettings({.ShouldCover = false});
    const auto wide = IconPictureItem(dir_.Path() / "wide.png", 1024, 768, Qt::blue);
    const QImage icon = maker.CreateIconImg(wide, 512);
    EXPECT_EQ(IconPixel(icon, 256, 30).alpha(), 0);
    EXPECT_EQ(IconPixel(icon, 256, 100).alpha(), 255);
    EXPECT_TRUE(IconNear(IconPixel(icon, 256, 100), 0x0000FF));
    EXPECT_TRUE(IconNear(IconPixel(icon, 256, 65), 0xFFFFFF));
  }
}

TEST_F(IconTest, TransparentPartsShowACheckerboard) {
  const auto file = IconPictureItem(dir_.Path() / "clear.png", 200, 200, Qt::transparent);
  const QImage icon = IconMaker().CreateIconImg(file, 512);
  // The inner picture starts at 12.8: its first square is the darker one.
  EXPECT_TRUE(IconNear(IconPixel(icon, 20, 20), 0xBBBBBB));
  // A step of 32 pixels lands in the neighbouring square: one step sideways changes the shade, one
  // sideways and one down brings the first shade back.
  EXPECT_TRUE(IconNear(IconPixel(icon, 20 + 32, 20), 0xDDDDDD));
  EXPECT_TRUE(IconNear(IconPixel(icon, 20 + 32, 20 + 32), 0xBBBBBB));
}

// Covers both ways to have no thumbnail: a file that is no picture and a path where nothing
// exists. Both give a null image. The second half checks the shared maker, which stays the same
// object until it is reset.
TEST_F(IconTest, AFileWithoutThumbnailGivesNoIcon) {
  // The default maker outlives a single test, so it is reset on leaving, also when an ASSERT ends
  // the test early.
  TestSupport::OnExit restore([] { IconMaker::SetDefaultMaker(nullptr); });
  QFile text(QString::fromStdString((dir_.Path() / "notes.txt").native()));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("plain text");
  text.close();
  EXPECT_TRUE(IconMaker().CreateIconImg(MakeFile<OrvelFile>(dir_.Path() / "notes.txt"), 512).isNull());
  EXPECT_TRUE(IconMaker().CreateIconImg(MakeFile<OrvelFile>(dir_.Path() / "gone.png"), 512).isNull());

  const auto shared = IconMaker::DefaultMaker();
  EXPECT_EQ(IconMaker::DefaultMaker(), shared);
  IconMaker::SetDefaultMaker(nullptr);
  // The old maker is still held by shared, so the new one cannot have its address, and comparing
  // the pointers is conclusive.
  EXPECT_NE(IconMaker::DefaultMaker(), shared);
}

// Records what would be set; refuses the files named in refuse ("no metadata store").
class RecordingMaker : public IconMaker {
 public:
  std::vector<fs::path> applied;
  std::vector<int> progressSeen;
  std::vector<fs::path> refuse;
  // Called in the middle of the task's loop, after the file is recorded; the cancel test uses it
  // to stop the task between two files.
  std::function<void()> onApply;
  std::weak_ptr<Task> task;  // weak: the task holds the maker

 protected:
  // Replaces the whole attaching step, so no icon file is written. It returns true unless the path
  // is listed in refuse; then it fills whyNot, which the task is expected to pass on as its
  // reason.
  bool SetFileIcon(const fs::path& file, const QImage& picture, QString* whyNot) override {
    EXPECT_EQ(picture.size(), QSize(512, 512));
    applied.push_back(file);
    // Notes the progress at the moment a file is handled. The pointer is empty in tests that do
    // not set it, and then nothing is noted.
    if (const auto running = task.lock()) progressSeen.push_back(running->Progress());
    if (onApply) onApply();
    if (std::find(refuse.begin(), refuse.end(), file) == refuse.end()) return true;
    *whyNot = QStringLiteral("no metadata store");
    return false;
  }
};

// Writes the icon file for real; the desktop's metadata store accepts or refuses as told.
class StoreMaker : public IconMaker {
 public:
  bool accept = true;
  // What the store says when it refuses (it may say nothing).
  QString refusal = QStringLiteral("Setting attribute metadata::custom-icon not supported");
  std::vector<fs::path> pointedAt;

 protected:
  bool SetIconAttribute(const fs::path&, const fs::path& iconFile, QString* whyNot) override {
    if (accept) {
      pointedAt.push_back(iconFile);
      return true;
    }
    *whyNot = refusal;
    return false;
  }
};

// Replaces the dialogs, the system log and the desktop bus for the tests that run the task, so
// that alerts and requests to show files can be read back instead of reaching the user.
class MakeIconTest : public IconTest {
 protected:
  void SetUp() override {
    DialogService::Install(dialogs_);
    ErrMng::SetSyslogSink([](int, const QString&) {});
    CocoaLibMod::NSWorkSpace::sharedWorkspace()->SetBusCall([this](const QDBusMessage& call) {
      shown_ << call.member() + ":" + call.arguments().value(0).toStringList().join(",");
      return call.createReply();
    });
  }
  // These services are shared by the process, and the bus callback holds a pointer to this
  // fixture, so they must be given back before the fixture is destroyed.
  void TearDown() override {
    DialogService::Install(nullptr);
    CocoaLibMod::NSWorkSpace::sharedWorkspace()->SetBusCall(nullptr);
    ErrMng::SetSyslogSink(nullptr);
  }
  std::shared_ptr<OrvelFile> Picture(const char* name) { return IconPictureItem(dir_.Path() / name, 40, 30, Qt::red); }
  static QString Url(const fs::path& file) { return QUrl::fromLocalFile(QString::fromStdString(file.native())).toString(); }

  TestSupport::LogCapture log_;
  QStringList shown_;
  std::shared_ptr<TestSupport::ScriptedDialogs> dialogs_ = std::make_shared<TestSupport::ScriptedDialogs>();
};

TEST_F(MakeIconTest, GivesEachExistingFileItsIconAndShowsTheLastOne) {
  const auto a = Picture("a.png"), b = Picture("b.png"), gone = Picture("gone.png");
  // The item is made while the file exists and the file removed afterwards, so the task receives
  // an item whose path leads nowhere.
  fs::remove(gone->FolderItem());
  auto maker = std::make_shared<RecordingMaker>();
  maker->refuse = {b->FolderItem()};
  auto task = MakeTask<TMakeIcon>(TMakeIcon::Files{a, b, gone}, maker);
  // Set only now because the task needs the maker to be constructed; it must happen before the
  // task runs, or no progress is noted.
  maker->task = task;
  EXPECT_EQ(task->TaskName(), MC::Act_CreateIcon());
  EXPECT_TRUE(dynamic_cast<NOTAttachParam*>(task.get()));

  ASSERT_TRUE(TestSupport::RunPosted(task));
  EXPECT_EQ(task->Outcome(), TaskOutcome::Failed("no metadata store", QString::fromStdString(b->FolderItem().native())));
  EXPECT_EQ(task->Progress(), 100);
  EXPECT_EQ(task->TaskInfo(), MC::Finished());
  EXPECT_EQ(maker->applied, (std::vector<fs::path>{a->FolderItem(), b->FolderItem()}));
  // The vanished file still counts in the total of three: 0 of 3 before the first file, 1 of 3, or
  // 33, before the second.
  EXPECT_EQ(maker->progressSeen, (std::vector<int>{0, 33}));
  // The maker's row, then the job's as it is told. The gone file's alias is looked for as well,
  // and whether its search logs a miss depends on what the tests before left on the disk.
  QStringList told = log_.Take("!");
  told.removeIf([](const QString& row) { return row.startsWith(QStringLiteral("!AliasMng|")); });
  EXPECT_EQ(told, (QStringList{"!IconMaker.ApplyIcon|failed to apply:b.png: no metadata store",
                                         "!" + MC::Act_CreateIcon() + "|" + task->Outcome().Text()}));
  // The alert and the show request arrive through the event loop after the task has ended, so the
  // loop must turn before either is read.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !shown_.isEmpty() && !dialogs_->alerts.empty(); }));
  // The last file that exists is shown, even though its icon was refused.
  EXPECT_EQ(shown_, QStringList{"ShowItems:" + Url(b->FolderItem())});
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, MC::FillMsg(MC::Msg_Fail(), MC::Act_CreateIcon()));
  EXPECT_EQ(dialogs_->alerts[0].explanation, task->Outcome().Text());
}

// Where the metadata store refuses the icon, the user is told why and no icon file is left
// that no file points to: none for a file that had none, the earlier one for a file that had.
TEST_F(MakeIconTest, ARefusedIconIsToldAndLeavesNoIconFileBehind) {
  // Icon files are really written in this test, so the data directory is a temporary one.
  ScopedTempDir data("XDG_DATA_HOME");
  const QString said = QStringLiteral("Setting attribute metadata::custom-icon not supported");
  // Our reason first, the desktop's words after it.
  const QString told = MC::FillMsg(MC::Msg_ReasonWithDetail(), MC::Msg_Icon_NotSupported(), said);
  struct Case {
    const char* name;
    bool accept;
    bool hadIcon;
    QString refusal;  // what the store says
    QString reason;   // what the user reads
  };
  // Crosses the store's answer with an icon being there before. The last row has a store that
  // gives no words: the user then reads the general message instead of a reason with an empty
  // detail.
  const Case cases[] = {
      {"accepted", true, false, said, QString()},
      {"refused, no icon before", false, false, said, told},
      {"refused, an icon before", false, true, said, told},
      {"refused without a word", false, false, QString(), MC::Msg_CannotCreateIcon()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The dialogs are shared by the cases, and the count of one below must cover the current case
    // alone.
    dialogs_->alerts.clear();
    const auto file = Picture("photo.png");
    const fs::path iconFile = IconMaker::IconFileFor(file->FolderItem());
    // The cases use the same photo path, so the icon left by the accepted case would otherwise
    // still be there when a case without an earlier icon begins.
    fs::remove(iconFile);
    if (c.hadIcon) {
      fs::create_directories(iconFile.parent_path());
      QFile earlier(QString::fromStdString(iconFile.native()));
      ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
      // These bytes are no image, so the comparison at the end notices if a newly drawn icon took
      // their place. The file is closed, and so flushed, at the end of this block, before the task
      // runs.
      earlier.write("earlier icon");
    }
    auto maker = std::make_shared<StoreMaker>();
    maker->accept = c.accept;
    maker->refusal = c.refusal;
    auto task = MakeTask<TMakeIcon>(TMakeIcon::Files{file}, maker);
    task->ParamShowAtFin = false;
    ASSERT_TRUE(TestSupport::RunPosted(task));

    if (c.accept) {
      EXPECT_TRUE(task->Outcome().IsDone());
      EXPECT_EQ(maker->pointedAt, std::vector<fs::path>{iconFile});
      EXPECT_EQ(QImage(QString::fromStdString(iconFile.native())).size(), QSize(512, 512));
      // Success brings no alert, so the wait below would have nothing to wait for.
      continue;
    }
    const QString& reason = c.reason;
    EXPECT_EQ(task->Outcome().reason, reason);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !dialogs_->alerts.empty(); }));
    ASSERT_EQ(dialogs_->alerts.size(), 1u);
    EXPECT_EQ(dialogs_->alerts[0].message, MC::FillMsg(MC::Msg_Fail(), MC::Act_CreateIcon()));
    EXPECT_EQ(dialogs_->alerts[0].explanation, TextFileIO::PathText(file->FolderItem()) + QStringLiteral(": ") + reason);
    if (c.hadIcon)
      EXPECT_EQ(TextFileIO::ReadAll(iconFile), QByteArray("earlier icon"));
    else
      EXPECT_FALSE(fs::exists(iconFile));
  }
}

// An empty list is a finished job with no error, while a task that was given no list reports
// NoInput. Passing a null maker is allowed: after the run ParamMaker is set.
TEST_F(MakeIconTest, EmptyMissingAndCancelledLists) {
  {
    auto task = MakeTask<TMakeIcon>(TMakeIcon::Files{}, nullptr);
    task->Run(Variant());
    EXPECT_EQ(task->ErrorCode(), 0);
    EXPECT_EQ(task->Progress(), 100);
    ASSERT_TRUE(task->ParamMaker);
  }
  {
    auto task = MakeTask<TMakeIcon>();
    task->Run(Variant());
    EXPECT_EQ(task->Outcome(), TaskOutcome::NoInput());
  }
  {
    auto maker = std::make_shared<RecordingMaker>();
    auto task = MakeTask<TMakeIcon>(TMakeIcon::Files{Picture("1.png"), Picture("2.png"), Picture("3.png")}, maker);
    // The request comes while the first file is being handled. That file is completed, and the
    // task stops before the second, so one path is recorded out of three.
    maker->onApply = [&task] { task->ReqCancel(); };
    task->Run(Variant());
    EXPECT_EQ(maker->applied.size(), 1u);
    EXPECT_EQ(task->ErrorCode(), Task::kCanceled);
  }
  // A show request would come late through the event loop; without this pause the check for none
  // could pass too early.
  TestSupport::PumpFor(50);
  EXPECT_TRUE(shown_.isEmpty());
}

TEST(ExportCommands, TheWebPageAndIconCommandsAreThisLibrarys) {
  auto fake = std::make_shared<TestSupport::FakePictureOutput>();
  ServiceScope scope = PictureOutputService::Install(fake);
  ExportRegistration::Register();
  // Fetched after Register, so that the service under test is the one in place once this library
  // has registered its commands.
  const auto service = PictureOutputService::Get();
  using Command = PictureOutputService::Command;
  EXPECT_TRUE(service->CommandAvailable(Command::HTMLPage));
  EXPECT_TRUE(service->CommandAvailable(Command::CustomIcon));
  EXPECT_TRUE(service->CommandAvailable(Command::Conversion));
  EXPECT_FALSE(service->IsAvailable());

  EXPECT_TRUE(std::dynamic_pointer_cast<TOrvelFolderHTMLPage>(service->MakeHTMLPage("/nowhere/site", nullptr)));
  auto maker = std::make_shared<IconMaker>();
  const auto task = std::dynamic_pointer_cast<TMakeIcon>(service->MakeIconTask({}, maker));
  ASSERT_TRUE(task);
  // The same pointer, not an equal maker: the settings chosen for it reach the task this way.
  EXPECT_EQ(task->ParamMaker, maker);
  const auto registered = ClassRegistry::FindByName(QStringLiteral("TMakeIcon"));
  ASSERT_TRUE(registered);
  EXPECT_TRUE(std::dynamic_pointer_cast<TMakeIcon>(registered->factory()));
  // No files: no dialog, no maker.
  EXPECT_EQ(service->AskIconMaker(nullptr, {}), nullptr);
}

// Run by the test "export_gvfs" under its own session bus, where the GVfs metadata daemon keeps
// what is set; elsewhere the user's own metadata would be written, so it skips.
TEST(IconMakerGvfs, TheIconBecomesTheFilesCustomIconMetadata) {
  // The variable has to be exactly "1"; unset or different values skip the test before anything is
  // written.
  if (qgetenv("ORVEL_TEST_OWN_SESSION") != "1") GTEST_SKIP() << "runs only under its own session bus (ctest export_gvfs)";
  const QString gio = QStandardPaths::findExecutable("gio");
  if (gio.isEmpty() || !fs::exists("/usr/libexec/gvfsd-metadata"))
    GTEST_SKIP() << "gio and the GVfs metadata daemon are needed (scripts/setup.sh installs gvfs, libglib2.0-bin)";
  ScopedTempDir dir;
  const fs::path file = dir.Path() / "photo.png";
  QImage(64, 48, QImage::Format_ARGB32).save(QString::fromStdString(file.native()));
  const auto item = MakeFile<OrvelFile>(file);
  IconMaker maker;
  QImage icon(512, 512, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::green);
  ASSERT_TRUE(maker.ApplyIcon(item, icon));

  const fs::path iconFile = IconMaker::IconFileFor(file);
  EXPECT_EQ(QImage(QString::fromStdString(iconFile.native())).size(), QSize(512, 512));
  // The icon directory must be open to its owner alone, mode 0700. The mask drops the set-id and
  // sticky bits, so only the nine permission bits are compared.
  EXPECT_EQ(fs::status(iconFile.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  QProcess info;
  // Asks the gio tool instead of IconMaker, so the value is read back by a separate process, as
  // other programs would see it. The metadata holds a file URL, not a plain path.
  info.start(gio, {"info", "-a", "metadata::custom-icon", QString::fromStdString(file.native())});
  ASSERT_TRUE(info.waitForFinished(10000));
  EXPECT_TRUE(info.readAllStandardOutput().contains(
      ("metadata::custom-icon: " + QUrl::fromLocalFile(QString::fromStdString(iconFile.native())).toString()).toUtf8()));
}

}  // namespace
