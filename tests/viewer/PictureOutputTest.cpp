// The picture output commands: format conversion, export, printing, gallery, icons, clipboard.
#include "viewer/ViewerOptionalFuncsInterface.h"

#include "PictureJobsSupport.h"
#include "osbridge/PictureFixtures.h"

#include "viewer/OpenImageStep.h"
#include "viewer/RemoveFileStep.h"
#include "viewer/SavePictureStep.h"
#include "viewer/ViewerBaseWindow.h"
#include "viewer/ViewerContentsUpdater.h"

#include "core/PictureObject.h"
#include "core/TextFileIO.h"
#include "fileops/FileOpsTestSupport.h"
#include "support/ImmutableFlag.h"
#include "support/PostedTask.h"
#include "support/ResourceLimits.h"
#include "files/FList.h"
#include "files/TReloadOrvelFolder.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FolderItemObject.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cerrno>
#include <optional>
#include <set>

namespace fs = std::filesystem;
namespace OFI = ViewerOptionalFuncsInterface;

namespace ViewerTest {

// Runs the viewer's picture commands and the steps behind them on real files in temporary folders,
// while dialogs and outside services are replaced by recording fakes. A typical test writes files,
// opens a viewer on the folder, selects items and calls a command; the job it posts lands in
// posted_ and runs when the test calls RunOnBackground or RunPosted. What is then on disk is
// compared with the alerts and settings dialogs on record. Answers and failWrites_ must be set
// before the command is called, because exporters are made during it. Records add up within a
// test, so they are cleared between two calls that are counted apart.
class PictureOutputTest : public PictureJobsFixture {};

// Four files for four fates: a.png is converted, b.jpg already has the format, c.txt is no
// picture, and d.png is a picture that may not be changed.
TEST_F(PictureOutputTest, ConversionRefusesWhatItCannotReplaceAndConvertsTheRestInPlace) {
  const fs::path folder = MakeFolder("Conv");
  PictureFile(folder / "a.png");
  PictureFile(folder / "b.jpg");
  WriteFile(folder / "c.txt", "text");
  PictureFile(folder / "d.png");
  // Locked only after the picture is written, since an immutable file could not be filled any
  // more.
  FileOpsTest::ScopedLock locked(folder / "d.png");
  if (!locked.Locked()) GTEST_SKIP() << "this process may not set the immutable flag";
  auto viewer = ViewerOn(folder);
  Select(viewer, {"a.png", "b.jpg", "c.txt", "d.png"});

  // One answer is scripted, so the first call ends at its alert; the second call further down
  // finds none left and goes through.
  dialogs_->alertAnswers = {AlertButton::Cancel};  // MC.CancelStop
  EXPECT_FALSE(OFI::ViewerOFI_ExchangeTo(viewer, "JPEG"));
  EXPECT_TRUE(posted_.empty());
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  const AlertRequest& alert = dialogs_->alerts[0];
  EXPECT_EQ(alert.message, MC::Msg_ViewerOFI_ItemUnExchangable());
  // The file that is no picture; the locked picture is told with its reason once the job ran.
  EXPECT_EQ(alert.explanation, MC::FillMsg(MC::Msg_ViewerOFI_ItemUnExchangableDet_q(), "1", "JPEG"));
  EXPECT_EQ(alert.actionCaption, MC::OK());
  EXPECT_EQ(alert.cancelCaption, MC::CancelStop());
  EXPECT_EQ(alert.iconIndex, 2);
  // The settings were asked once, with the first picture of the selection as preview.
  ASSERT_EQ(exporterDialogs_.size(), 1u);
  // The dialog is on record although this run was cancelled at the alert, so the settings do not
  // wait for the alert's answer.
  EXPECT_EQ(exporterDialogs_[0].format, "JPEG");
  EXPECT_EQ(exporterDialogs_[0].preview, QSize(8, 6));

  EXPECT_TRUE(OFI::ViewerOFI_ExchangeTo(viewer, "JPEG"));  // MC.OK
  ASSERT_EQ(posted_.size(), 1u);
  const std::shared_ptr<Task> job = posted_[0];
  EXPECT_EQ(job->TaskName(), MC::Act_ChangeFormat());
  const auto groups = Members(job);
  // Only a.png gets a group of steps. The locked d.png has none, yet it is told among the job's
  // failures below.
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]->TaskName(), "a >> JPEG");
  // A damaged file is never replaced: the check comes before anything is written or removed.
  EXPECT_EQ(MemberKinds(groups[0]),
            (QStringList{"RefuseDamagedStep", "OpenImageStep", "TSavePicture", "RemoveFileStep"}));
  // The size is asserted first because the next line reads index 2 and uses the cast's result
  // unchecked. Index 2 is the step whose kind is TSavePicture, and it already knows its target
  // a.jpg.
  ASSERT_EQ(Members(groups[0]).size(), 4u);
  EXPECT_EQ(std::dynamic_pointer_cast<SavePictureStep>(Members(groups[0])[2])->File(), folder / "a.jpg");

  RunOnBackground(job);
  // The whole list is compared, so this also shows that c.txt, told before the job was posted, is
  // not told a second time.
  EXPECT_EQ(job->Failures(), std::vector<TaskOutcome>{TaskOutcome::Failed(TextFileIO::ErrnoText(EPERM),
                                                                           TextFileIO::PathText(folder / "d.png"))});
  // The format is read from the bytes, so a PNG merely renamed to a.jpg would not pass.
  EXPECT_EQ(SniffedFormat(folder / "a.jpg"), "jpeg");
  EXPECT_FALSE(fs::exists(folder / "a.png"));
  EXPECT_TRUE(fs::exists(folder / "b.jpg"));
  EXPECT_TRUE(fs::exists(folder / "d.png"));
}

// The name a.png would take, a.jpg, is already used by another picture, so the result must go to
// a_2.jpg.
TEST_F(PictureOutputTest, ConversionTakesAFreeNameAndSaysSoWhenNothingNeedsConverting) {
  const fs::path folder = MakeFolder("Conv");
  PictureFile(folder / "a.png");
  PictureFile(folder / "a.jpg", qRgb(0, 90, 0));
  const QByteArray taken = Bytes(folder / "a.jpg");
  auto viewer = ViewerOn(folder);
  Select(viewer, {"a.png"});
  ASSERT_TRUE(OFI::ViewerOFI_ExchangeTo(viewer, "jpeg"));  // the format compares without case
  // at() throws when nothing was posted, where an index would read past the end.
  ASSERT_EQ(Members(posted_.at(0)).size(), 1u);
  RunOnBackground(posted_[0]);
  EXPECT_EQ(SniffedFormat(folder / "a_2.jpg"), "jpeg");
  EXPECT_EQ(Bytes(folder / "a.jpg"), taken);  // the file already there is kept as it was

  viewer->Folder()->SelectNone();
  // Reads the folder again so that a_2.jpg, which the job made, is listed before it is selected by
  // name.
  Reload(viewer->Folder());
  Select(viewer, {"a.jpg", "a_2.jpg"});
  // Emptied so that the checks below speak of the second call alone. The alerts are not emptied,
  // so the single alert expected below also shows that the first conversion raised none.
  posted_.clear();
  exporterDialogs_.clear();
  // Every picture already a JPEG: told so, before any quality is asked, and nothing posted.
  EXPECT_FALSE(OFI::ViewerOFI_ExchangeTo(viewer, "JPEG"));
  EXPECT_TRUE(posted_.empty());
  EXPECT_TRUE(exporterDialogs_.empty());
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, MC::Msg_ExchangeFormat_NothingToExchange());
  EXPECT_EQ(dialogs_->alerts[0].explanation, MC::FillMsg(MC::Msg_ExchangeFormat_NothingToExchangeDet(), "JPEG"));
}

TEST_F(PictureOutputTest, TheSelectionAndFocusFollowConvertedFilesToTheirNewNames) {
  const fs::path folder = MakeFolder("Conv");
  for (const char* name : {"a.png", "b.png", "c.png"}) PictureFile(folder / name);
  auto viewer = ViewerOn(folder);
  // The window's own checks of the folder would start listings of their own.
  viewer->ViewerWindow()->Updater()->SetManualTicks(true);
  Select(viewer, {"c.png", "a.png"});
  // A listing that starts before the conversion and lands after it.
  const auto reload = MakeTask<TReloadOrvelFolder>(viewer->Folder(), viewer->Folder()->Loader());
  ASSERT_TRUE(OFI::ViewerOFI_ExchangeTo(viewer, "JPEG"));
  RunOnBackground(posted_.at(0));
  const std::vector<std::string> converted{"a.jpg", "c.jpg"};
  // Events must be pumped here because the new names reach the viewer on this thread, after the
  // background job. The names are expected as a, c although c was given first to Select.
  EXPECT_TRUE(TestSupport::PumpUntil([&] { return SelectedNames(viewer) == converted; }));

  // Written after the conversion and before the listing is run, so finding d.png in the viewer
  // proves that this listing was applied and that the selection was checked after it.
  PictureFile(folder / "d.png");
  // The result is handed to this thread before the finish is told, both queued in that order.
  const auto landed = std::make_shared<bool>(false);
  // The flag is shared and captured by value, so the callback still has a valid one if it is
  // called after the test body was left.
  reload->SetOnFinish([landed] { *landed = true; });
  RunOnBackground(reload);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return *landed; }));
  ASSERT_GT(viewer->Folder()->GetItemNum(QStringLiteral("d.png"), 1), 0);  // the listing landed
  EXPECT_EQ(SelectedNames(viewer), converted);
  // The focus is checked apart from the selection: it must be on a.jpg, made from a.png, the name
  // given last to Select.
  const std::shared_ptr<OrvelFile> focused = viewer->Folder()->GetContentsAtNum(viewer->Folder()->GetFocusedNum());
  ASSERT_TRUE(focused);
  EXPECT_EQ(focused->FolderItem(), folder / "a.jpg");
}

TEST_F(PictureOutputTest, AFailedWriteLeavesTheOriginalUntouched) {
  const fs::path folder = MakeFolder("Conv");
  PictureFile(folder / "a.png");
  const QByteArray before = Bytes(folder / "a.png");
  auto viewer = ViewerOn(folder);
  Select(viewer, {"a.png"});
  // Set before the command: makeExporter copies the flag into each exporter it makes, so a later
  // change would not reach this job's exporter.
  failWrites_ = true;
  ASSERT_TRUE(OFI::ViewerOFI_ExchangeTo(viewer, "TIFF"));
  // Cleared after the command and before the run, so the one alert counted below comes from the
  // job itself.
  dialogs_->alerts.clear();
  RunOnBackground(posted_.at(0));
  EXPECT_TRUE(posted_[0]->Outcome().IsFailed());
  EXPECT_EQ(Bytes(folder / "a.png"), before);
  EXPECT_FALSE(fs::exists(folder / "a.tif"));
  // Told once, with the file and the writer's reason.
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  // The reason is the text for ENOSPC that RecordingExporter gives as its FailureReason, and the
  // file named is the target a.tif, not the original.
  EXPECT_EQ(dialogs_->alerts[0].explanation, TextFileIO::PathText(folder / "a.tif") + ": " + TextFileIO::ErrnoText(ENOSPC));
}

// Converting in place goes on past a file it cannot convert: every file that can be is
// converted, then one alert names each file that was not with the system's reason. The originals
// of those stay, nothing hidden is left, and a folder that cannot be written is told, never
// swapped for a place the user did not choose.
TEST_F(PictureOutputTest, ConversionInPlaceConvertsWhatItCanAndTellsTheRestOnce) {
  struct Case {
    const char* label;
    bool lockedFolder;  // else writes beyond a size fail, as on a nearly full disk
    std::set<std::string> left;
    std::vector<std::string> failed;  // the files told as not written
    int error;
  };
  // In the locked folder all three fail with EPERM and are told by their present names. On the
  // full disk a and c become PNGs, while b.jpg stays and the failure names b.png, the file that
  // could not be written.
  const Case cases[] = {
      // Each picture is told by its own name: its folder refuses its replacement.
      {"a folder that cannot be written", true, {"a.jpg", "b.jpg", "c.jpg"}, {"a.jpg", "b.jpg", "c.jpg"}, EPERM},
      {"a write that finds no room", false, {"a.png", "b.jpg", "c.png"}, {"b.png"}, EFBIG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path folder = MakeFolder(c.lockedFolder ? "Locked" : "Full");
    PictureFile(folder / "a.jpg");
    // Noise: its PNG is far larger than the others'.
    QImage noise(200, 200, QImage::Format_RGB32);
    // Each channel follows its own formula, so neighbouring pixels differ and compress badly: x =
    // 1, y = 2 gives (97 + 62) % 256 = 159 for red, 2 for green and 1 ^ 2 = 3 for blue.
    for (int y = 0; y < noise.height(); ++y)
      for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, qRgb((x * 97 + y * 31) % 256, (x * y) % 256, (x ^ y) % 256));
    ASSERT_TRUE(noise.save(QString::fromUtf8((folder / "b.jpg").c_str()), "JPEG", 100));
    PictureFile(folder / "c.jpg");
    const QByteArray b = Bytes(folder / "b.jpg");
    auto viewer = ViewerOn(folder);
    Select(viewer, {"a.jpg", "b.jpg", "c.jpg"});
    dialogs_->alerts.clear();
    posted_.clear();
    // Optional, so that only the locked case takes the lock and it can be let go before the end of
    // the loop body.
    std::optional<TestSupport::ScopedLock> locked;
    if (c.lockedFolder) {
      // The folder is locked only now, after the pictures were written and the viewer opened, as a
      // locked folder takes no new files.
      locked.emplace(folder);
      if (!locked->Locked()) GTEST_SKIP() << "this process may not set the immutable flag";
    }

    ASSERT_TRUE(OFI::ViewerOFI_ExchangeTo(viewer, "PNGf"));
    ASSERT_EQ(posted_.size(), 1u);
    // The progress window names the format as the user knows it.
    for (const std::shared_ptr<Task>& group : Members(posted_[0])) EXPECT_TRUE(group->TaskName().endsWith(" >> PNG"));
    {
      std::optional<TestSupport::ScopedFileSizeLimit> full;
      // The 8 by 6 pictures fit below 4096 as PNGs and the 200 by 200 noise does not. The block
      // around this ends the limit with the run, so the files of a later case can be written
      // freely.
      if (!c.lockedFolder) full.emplace(4096);
      ASSERT_TRUE(TestSupport::RunPosted(posted_[0]));
    }
    // The alert is raised through this thread's event loop, so it may come only after the job has
    // ended.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return !dialogs_->alerts.empty(); }));
    // Unlocks the folder now that the job is over; in the other case the optional is empty and
    // this does nothing.
    locked.reset();

    ASSERT_EQ(dialogs_->alerts.size(), 1u);
    const AlertRequest& told = dialogs_->alerts[0];
    EXPECT_EQ(told.message, MC::FillMsg(MC::Msg_Fail(), MC::Act_ChangeFormat()));
    QStringList lines;
    for (const std::string& name : c.failed)
      lines << TextFileIO::PathText(folder / name) + ": " + TextFileIO::ErrnoText(c.error);
    // A single failure is told whole in the explanation, as on the full disk. With more, as the
    // three in the locked folder, the explanation gives their number and the items carry one line
    // each.
    if (lines.size() == 1) {
      EXPECT_EQ(told.explanation, lines.front());
    } else {
      EXPECT_EQ(told.explanation, MC::FillMsg(MC::Msg_Job_FailedItems(), QString::number(lines.size())));
      EXPECT_EQ(told.items, lines);
    }
    EXPECT_TRUE(dialogs_->saveAsks.empty());
    EXPECT_TRUE(dialogs_->typedSaveAsks.empty());
    std::set<std::string> names;
    // The iterator also gives names that begin with a dot, so a temporary file left behind would
    // make the sets differ.
    for (const auto& item : fs::directory_iterator(folder)) names.insert(item.path().filename().native());
    EXPECT_EQ(names, c.left);
    EXPECT_EQ(Bytes(folder / "b.jpg"), b);
    // A name is not enough: each PNG left must hold PNG bytes. The locked case leaves no such
    // name, so nothing is read there.
    for (const std::string& name : c.left)
      if (name.ends_with(".png")) { EXPECT_EQ(SniffedFormat(folder / name), "png") << name; }
  }
}

TEST_F(PictureOutputTest, ConversionStopsWithoutSelectionOrSettings) {
  const fs::path folder = MakeFolder("Conv");
  PictureFile(folder / "a.png");
  auto viewer = ViewerOn(folder);
  // Nothing is selected yet, so the command must end before it opens the settings dialog.
  EXPECT_FALSE(OFI::ViewerOFI_ExchangeTo(viewer, "JPEG"));
  EXPECT_TRUE(exporterDialogs_.empty());
  Select(viewer, {"a.png"});
  // Refuses the first dialog. RecordingExporter accepts once the answers run out, so without this
  // entry the conversion would be posted.
  exporterAnswers_ = {false};
  EXPECT_FALSE(OFI::ViewerOFI_ExchangeTo(viewer, "JPEG"));
  EXPECT_TRUE(posted_.empty());
  EXPECT_FALSE(OFI::ViewerOFI_ExchangeTo(nullptr, "JPEG"));
}

TEST_F(PictureOutputTest, TheSaveStepRefusesALockedTargetAndNeedsAPicture) {
  const fs::path folder = MakeFolder("Save");
  const fs::path target = PictureFile(folder / "x.png");
  const QByteArray before = Bytes(target);
  auto exporter = std::make_shared<DefaultGraphicsExporter>("PNG");
  FileOpsTest::ScopedLock locked(target);
  if (!locked.Locked()) GTEST_SKIP() << "this process may not set the immutable flag";
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  // The picture is given at construction and Run gets an empty value, so the lock is the only
  // thing that can stop the step.
  auto onLocked = MakeTask<SavePictureStep>(picture, target, exporter);
  onLocked->Run(Variant());
  // The system's own refusal to change an immutable file, with the file's name.
  EXPECT_EQ(onLocked->Outcome(), TaskOutcome::Failed(TextFileIO::ErrnoText(EPERM), TextFileIO::PathText(target)));
  EXPECT_EQ(Bytes(target), before);
  // Neither the constructor nor Run supplies a picture, which is an outcome of its own, NoInput,
  // and must not leave an empty y.png.
  auto nothing = MakeTask<SavePictureStep>(QImage(), folder / "y.png", exporter);
  nothing->Run(Variant());
  EXPECT_EQ(nothing->Outcome(), TaskOutcome::NoInput());
  EXPECT_FALSE(fs::exists(folder / "y.png"));
}

TEST_F(PictureOutputTest, TheOpenStepGivesThePictureOrItsFailure) {
  const fs::path folder = MakeFolder("Open");
  PictureFile(folder / "a.png", qRgb(1, 2, 3), QSize(3, 2));
  WriteFile(folder / "b.png", "no picture");
  // The file only declares its size. At 4 bytes a pixel, 40000 × 40000 is 6,400,000,000 bytes, or
  // 6103.5MB when divided by 1024 twice, the figure expected in the message below.
  WriteFile(folder / "huge.png", PictureFixtures::PngDeclaring(40000, 40000).toStdString());
  const struct {
    const char* name;
    fs::path file;
    Variant handedIn;
    TaskOutcome outcome;
  } cases[] = {
      {"a picture", folder / "a.png", Variant(), TaskOutcome::Done()},
      {"the file handed in stands in for a missing one", folder / "gone.png",
       FolderItemObject::ToVariant(folder / "a.png"), TaskOutcome::Done()},
      {"missing", folder / "gone.png", Variant(),
       TaskOutcome::Failed(MC::Msg_FileNotFound(), TextFileIO::PathText(folder / "gone.png"))},
      {"no picture inside", folder / "b.png", Variant(),
       TaskOutcome::Failed(MC::Msg_ExchangeFormat_CannotOpen() + QStringLiteral(": ") +
                               MC::FillMsg(MC::Msg_ReasonWithDetail(), MC::Msg_Picture_UnknownFormat(),
                                           QStringLiteral("Unsupported image format")),
                           TextFileIO::PathText(folder / "b.png"))},
      {"too large, with its size and the limit", folder / "huge.png", Variant(),
       TaskOutcome::Failed(MC::FillMsg(MC::Msg_Picture_TooLarge(), QStringLiteral("40000×40000（6103.5MB）"),
                                       QStringLiteral("1024.0MB")),
                           TextFileIO::PathText(folder / "huge.png"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto step = MakeTask<OpenImageStep>(c.file);
    const QImage picture = PictureObject::FromVariant(step->Run(c.handedIn));
    EXPECT_EQ(step->Outcome(), c.outcome);
    // A null QImage has size 0 by 0, so this also checks that a failed step hands on no picture.
    EXPECT_EQ(picture.size(), c.outcome.IsDone() ? QSize(3, 2) : QSize(0, 0));
  }
}

TEST_F(PictureOutputTest, TheSaveStepWritesTheHandedPictureAndDatesTheFolderNow) {
  const fs::path folder = MakeFolder("Save");
  // The folder is dated 48 hours back. A folder dated now lies at past + 48 hours, so the last
  // check, later than past + 47 hours, leaves an hour's room for clock differences.
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(folder, past);
  QImage picture(4, 3, QImage::Format_RGB32);
  picture.fill(Qt::green);
  auto step = MakeTask<SavePictureStep>(QImage(), folder / "n.png", std::make_shared<DefaultGraphicsExporter>("PNG"));
  // The step was made with a null picture, so the 4 by 3 one written can only come from the value
  // handed to Run.
  const Variant written = step->Run(PictureObject::ToVariant(picture));
  EXPECT_EQ(step->ErrorCode(), 0);
  EXPECT_EQ(FolderItemObject::FromVariant(written), folder / "n.png");
  EXPECT_EQ(QImage(QString::fromUtf8((folder / "n.png").c_str())).size(), QSize(4, 3));
  EXPECT_GT(fs::last_write_time(folder), past + std::chrono::hours(47));
}

TEST_F(PictureOutputTest, AWrittenPictureLosesItsOldPreviewInTheViewerShowingIt) {
  // Set up before any preview is made, so that the cache entries of this test stay apart from the
  // user's own.
  TestSupport::ScopedTempDir cache{"XDG_CACHE_HOME"};
  const fs::path folder = MakeFolder("Shown");
  const fs::path file = PictureFile(folder / "a.png", qRgb(255, 0, 0), QSize(40, 20));
  auto viewer = ViewerOn(folder);
  const std::shared_ptr<OrvelFile> item = viewer->Folder()->GetContentsAtNum(viewer->Folder()->GetItemNum("a.png", 1));
  ASSERT_TRUE(item);
  const QImage before = item->Preview(128, false, false);
  // Red in the middle proves that the first preview showed the old contents; only then does blue
  // further down mean that it was made anew.
  ASSERT_EQ(before.pixel(before.width() / 2, before.height() / 2), qRgb(255, 0, 0)) << before.width() << "x" << before.height();
  ASSERT_TRUE(item->IsPreviewLoaded());

  QImage turned(20, 40, QImage::Format_RGB32);
  turned.fill(qRgb(0, 0, 255));
  auto step = MakeTask<SavePictureStep>(turned, file, std::make_shared<DefaultGraphicsExporter>("PNG"));
  step->Run(Variant());
  ASSERT_EQ(step->ErrorCode(), 0);
  QCoreApplication::processEvents();  // the notice reaches the main thread
  EXPECT_FALSE(item->IsPreviewLoaded());
  // Made anew, also when the write fell in the second the old cache entry is keyed by.
  const QImage again = item->Preview(128, false, false);
  EXPECT_EQ(again.pixel(again.width() / 2, again.height() / 2), qRgb(0, 0, 255)) << again.width() << "x" << again.height();
}

TEST_F(PictureOutputTest, InformationOnTheClipboardIsJoinedByTabs) {
  const fs::path folder = MakeFolder("My Info");
  WriteFile(folder / "a b.txt", std::string(12345, 'x'));
  WriteFile(folder / "c$(d).txt", "y");
  auto viewer = ViewerOn(folder);
  QClipboard* clipboard = QGuiApplication::clipboard();

  OFI::ViewerOFI_CopyInfoToClipboard(viewer, 1);  // nothing selected: the folder
  EXPECT_EQ(clipboard->text(), "My Info");

  Select(viewer, {"a b.txt", "c$(d).txt"});
  // Only blanks are escaped here, so the path of the test folder may hold no other character that
  // ShellPath escapes.
  const QString base = QString::fromUtf8(folder.c_str()).replace(" ", "\\ ");
  // The number picks the kind of information, as the expected texts show: 9 gives the path escaped
  // for a shell, 5 the size in bytes, 4 the extension, 10 the name and 8 the date of change.
  OFI::ViewerOFI_CopyInfoToClipboard(viewer, 9);
  EXPECT_EQ(clipboard->text(), base + "/a\\ b.txt\t" + base + "/c\\$\\(d\\).txt");
  OFI::ViewerOFI_CopyInfoToClipboard(viewer, 5);
  EXPECT_EQ(clipboard->text(), "12345\t1");
  OFI::ViewerOFI_CopyInfoToClipboard(viewer, 4);
  EXPECT_EQ(clipboard->text(), "txt\ttxt");
  OFI::ViewerOFI_CopyInfoToClipboard(viewer, 10);
  EXPECT_EQ(clipboard->text(), "a b.txt\tc$(d).txt");
  OFI::ViewerOFI_CopyInfoToClipboard(viewer, 8);
  const QStringList dates = clipboard->text().split('\t');
  ASSERT_EQ(dates.size(), 2);
  const QDateTime modified = QFileInfo(QString::fromUtf8((folder / "a b.txt").c_str())).lastModified();
  EXPECT_EQ(dates[0], QLocale::system().toString(modified.date(), QLocale::LongFormat) + " " +
                          QLocale::system().toString(modified.time(), QLocale::LongFormat));

  fs::remove(folder / "a b.txt");  // a missing entry gives no text
  // The removed file is still selected, but it leaves no empty field and no tab in front of the
  // remaining name.
  OFI::ViewerOFI_CopyInfoToClipboard(viewer, 1);
  EXPECT_EQ(clipboard->text(), "c$(d).txt");
}

TEST(ShellPath, EscapesEveryCharacterAShellTreatsSpecially) {
  // In these literals two backslashes stand for one: the blank becomes a backslash and a blank,
  // and the single backslash in the name becomes two. Slash and dot stay as they are.
  EXPECT_EQ(ViewerOptionalFuncsInterface::ShellPath("/p/a b\tc!\"#$&'()*;<>?[\\]^`{|}~.jpg"),
            "/p/a\\ b\\\tc\\!\\\"\\#\\$\\&\\'\\(\\)\\*\\;\\<\\>\\?\\[\\\\\\]\\^\\`\\{\\|\\}\\~.jpg");
  EXPECT_EQ(ViewerOptionalFuncsInterface::ShellPath("/plain/name-1_2.jpg"), "/plain/name-1_2.jpg");
}

TEST_F(PictureOutputTest, TheFirstPictureThatOpensGoesOnTheClipboard) {
  const fs::path folder = MakeFolder("Clip");
  WriteFile(folder / "a.txt", "text");
  WriteFile(folder / "b.jpg", "not a picture");
  PictureFile(folder / "c.jpg", qRgb(0, 0, 255), QSize(5, 3));
  auto viewer = ViewerOn(folder);
  QGuiApplication::clipboard()->setText("before");
  // The result tells whether there was a selection to work on, not whether a picture was copied:
  // it is false here and true below, where neither selected file opens.
  EXPECT_FALSE(OFI::ViewerOFI_CopyFirstImgToClipboard(viewer));
  EXPECT_TRUE(dialogs_->alerts.empty()) << "nothing selected: nothing to tell";
  // None opens: the clipboard keeps what it had, and each item is told with why.
  Select(viewer, {"a.txt", "b.jpg"});
  // b.jpg has a picture's extension but no picture inside, so the answer cannot rest on the name.
  EXPECT_FALSE(OFI::ViewerOFI_CanCopyImg(viewer));
  EXPECT_TRUE(OFI::ViewerOFI_CopyFirstImgToClipboard(viewer));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, MC::FillMsg(MC::Msg_Fail(), MC::Act_CopyImg()));
  const QString unknown = MC::Msg_ExchangeFormat_CannotOpen() + QStringLiteral(": ") +
                          MC::FillMsg(MC::Msg_ReasonWithDetail(), MC::Msg_Picture_UnknownFormat(),
                                      QStringLiteral("Unsupported image format"));
  // The two reasons differ with the contents: the 4 bytes of a.txt are too few to tell a format,
  // while the 13 bytes of b.jpg are enough and match none.
  EXPECT_EQ(dialogs_->alerts[0].items, (QStringList{TextFileIO::PathText(folder / "a.txt") + ": " +
                                                        MC::Msg_ExchangeFormat_CannotOpen() + ": " + MC::Msg_Picture_TooShort(),
                                                    TextFileIO::PathText(folder / "b.jpg") + ": " + unknown}));
  Select(viewer, {"c.jpg"});
  EXPECT_TRUE(OFI::ViewerOFI_CanCopyImg(viewer));
  EXPECT_TRUE(OFI::ViewerOFI_CopyFirstImgToClipboard(viewer));
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(5, 3));
  EXPECT_EQ(OFI::OpenFirstPicture(viewer).size(), QSize(5, 3));
}

TEST_F(PictureOutputTest, GalleryIconsExportAndPrintingGoToTheirServices) {
  const fs::path folder = MakeFolder("Trip", {"a.jpg", "b.jpg"});
  auto viewer = ViewerOn(folder);
  // The fakes below write into locals of this test by reference, so the commands that use them
  // must be called before it ends.
  std::vector<std::pair<fs::path, fs::path>> galleries;
  output_->htmlPage = [&](const fs::path& destination, const std::shared_ptr<OrvelFolder>& shown) {
    galleries.emplace_back(destination, shown->FolderItem());
    return MakeTask<Task>();
  };
  std::vector<std::vector<fs::path>> exports;
  output_->exportPictures = [&](const std::vector<fs::path>& files) { exports.push_back(files); };
  std::vector<int64_t> sheets;
  output_->printFolder = [&](const std::shared_ptr<OrvelFolder>&, int64_t size) { sheets.push_back(size); };
  std::vector<std::vector<fs::path>> printed;
  output_->printFiles = [&](const FList& files) { printed.push_back(files.GetFiles()); };
  // Null stands for a cancelled icon dialog. The fake captures it by reference, so setting it
  // later makes the next dialog count as accepted.
  std::shared_ptr<Object> maker;
  int iconDialogs = 0;
  output_->askIconMaker = [&](QWidget*, const std::vector<std::shared_ptr<OrvelFile>>& files) {
    ++iconDialogs;
    EXPECT_EQ(files.size(), 2u);
    return maker;
  };
  output_->iconTask = [](const std::vector<std::shared_ptr<OrvelFile>>&, const std::shared_ptr<Object>&) {
    return MakeTask<Task>();
  };

  OFI::ViewerOFI_CreateHTML(viewer);  // cancelled
  ASSERT_EQ(dialogs_->saveAsks.size(), 1u);
  // The suggestion is the folder's name, Trip, behind a fixed prefix.
  EXPECT_EQ(dialogs_->saveAsks[0].suggestedName, "website_Trip");
  EXPECT_TRUE(galleries.empty());
  dialogs_->saveAnswers = {home_.Path() / "site"};
  OFI::ViewerOFI_CreateHTML(viewer);
  EXPECT_EQ(galleries, (std::vector<std::pair<fs::path, fs::path>>{{home_.Path() / "site", folder}}));
  // One job in all: the cancelled call before it posted nothing.
  EXPECT_EQ(posted_.size(), 1u);

  // Nothing selected: no icons, no export, no printout of a selection.
  EXPECT_FALSE(OFI::ViewerOFI_CreateIcon(viewer));
  OFI::ViewerOFI_ExportPicture(viewer);
  OFI::ViewerOFI_PrintSelection(viewer);
  EXPECT_EQ(iconDialogs, 0);
  EXPECT_TRUE(exports.empty());
  EXPECT_TRUE(printed.empty());

  Select(viewer, {"a.jpg", "b.jpg"});
  EXPECT_TRUE(OFI::ViewerOFI_CreateIcon(viewer));  // cancelled
  // Still the gallery's job alone. A cancelled icon dialog returns true like an accepted one, so
  // only this count tells them apart.
  EXPECT_EQ(posted_.size(), 1u);
  // An empty dictionary is enough, as the fake iconTask does not look at it; it only must not be
  // null.
  maker = std::make_shared<Dictionary>();
  EXPECT_TRUE(OFI::ViewerOFI_CreateIcon(viewer));
  EXPECT_EQ(posted_.size(), 2u);

  // Removed after the selection was made, so the printout must leave out an entry that is selected
  // but gone from disk.
  fs::remove(folder / "b.jpg");
  OFI::ViewerOFI_PrintSelection(viewer);
  EXPECT_EQ(printed, (std::vector<std::vector<fs::path>>{{folder / "a.jpg"}}));
  fs::remove(folder / "a.jpg");
  OFI::ViewerOFI_ExportPicture(viewer);  // every entry missing: the dialog still opens, empty
  // The inner braces are one empty list: the service was called once with no files, unlike the
  // earlier call without a selection, which did not reach it.
  EXPECT_EQ(exports, (std::vector<std::vector<fs::path>>{{}}));

  // An unusual way to choose the print size: it is taken from the icon size of the viewer's
  // status, so the 144 set here must arrive at printFolder unchanged.
  viewer->Status()->GetStatus()->IconSize = 144;
  OFI::ViewerOFI_PrintOrvelFolder(viewer);
  EXPECT_EQ(sheets, std::vector<int64_t>{144});
}

}  // namespace ViewerTest
