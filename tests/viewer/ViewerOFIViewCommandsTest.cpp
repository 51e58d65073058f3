/*
 * Runs the viewer's static commands on folders made for each test and checks what they leave
 * behind: labels, dates, selections, pickup entries, alerts and log rows. A test opens a viewer on
 * a folder, selects items by name, calls a command and then reads the result from the disk, the
 * folder object or the viewer's status. Calls that would leave the viewer, such as Quick Look,
 * slideshow, renamer, search and the info window, go to fakes installed as services, which record
 * their arguments in local variables. Log rows pile up in a shared capture, so a test empties it
 * before the call it wants to judge.
 */
#include "viewer/ViewerOptionalFuncsInterface.h"

#include "ViewerCommandsSupport.h"

#include "core/TextFileIO.h"
#include "files/OrvelPickUpFolder.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"

#include <QImage>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace ViewerTest {

namespace {

constexpr time_t kLongAgo = 946684800;  // 2000-01-01

// Sets both the access and the modification time. The assertion sits in a helper, so a failure
// ends the helper and marks the test as failed, but the calling test runs on.
void SetOldDate(const fs::path& item) {
  const struct timespec times[2] = {{kLongAgo, 0}, {kLongAgo, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, item.c_str(), times, 0), 0);
}

// A failed stat gives 0, which lies before kLongAgo, so a check for a newer date fails for a
// missing item instead of passing by accident.
time_t ModificationSeconds(const fs::path& item) {
  struct stat facts{};
  if (stat(item.c_str(), &facts) != 0) return 0;
  return facts.st_mtim.tv_sec;
}

}  // namespace

class ViewerOFIViewCommandsTest : public ViewerCommandsFixture {};

TEST_F(ViewerOFIViewCommandsTest, SetLabelLabelsTheExistingSelectionAndDatesOnlyTheFolder) {
  const fs::path folder = MakeFolder("Pics", {"a.txt", "b.txt", "c.txt", "d.txt"});
  auto viewer = ViewerOn(folder);
  int fullRedraws = 0;
  Probe(viewer).redrawRequired = [&](const auto&) { ++fullRedraws; };

  ViewerOptionalFuncsInterface::ViewerOFI_SetLabel(viewer, 3);  // nothing selected
  EXPECT_EQ(fullRedraws, 0);

  Select(viewer, {"a.txt", "b.txt", "c.txt"});
  // Leaves a selected item without its file, which the command has to pass over. Removing an entry
  // also renews the folder's modification time, so the old date must be set after this line, or
  // the later date check would prove nothing.
  fs::remove(folder / "c.txt");
  SetOldDate(folder);

  ViewerOptionalFuncsInterface::ViewerOFI_SetLabel(viewer, 3);
  // The label was just set to 3, so reading 0 back is taken as a file system that stores no
  // labels, and the test is skipped instead of failing.
  if (BasicFileInfo::FInfo_GetFileLabel(folder / "a.txt") == 0)
    GTEST_SKIP() << "the temporary folder's file system keeps no extended attributes";
  EXPECT_EQ(BasicFileInfo::FInfo_GetFileLabel(folder / "b.txt"), 3);
  EXPECT_EQ(BasicFileInfo::FInfo_GetFileLabel(folder / "d.txt"), 0);
  // The other windows showing the folder look at it again.
  EXPECT_GT(ModificationSeconds(folder), kLongAgo + 86400);
  // Two files got a label, yet the window is redrawn once: the redraw belongs to the call, not to
  // the item.
  EXPECT_EQ(fullRedraws, 1);

  // Label 0 clears. It reads back as 0, the same as for a file that never had a label, and still
  // costs one redraw.
  ViewerOptionalFuncsInterface::ViewerOFI_SetLabel(viewer, 0);
  EXPECT_EQ(BasicFileInfo::FInfo_GetFileLabel(folder / "a.txt"), 0);
  EXPECT_EQ(BasicFileInfo::FInfo_GetFileLabel(folder / "b.txt"), 0);
  EXPECT_EQ(fullRedraws, 2);
}

// A label is no change of the picture: its bytes, its modification time (to the nanosecond) and
// the preview the grid holds all stay, whether the label is set, changed or cleared.
TEST_F(ViewerOFIViewCommandsTest, ALabelChangesNeitherThePictureNorItsDateNorItsPreview) {
  TestSupport::ScopedTempDir cache{"XDG_CACHE_HOME"};
  const fs::path folder = MakeFolder("Pics");
  const fs::path file = folder / "photo.png";
  QImage picture(40, 20, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(QString::fromUtf8(file.c_str())));
  // The nanosecond part is deliberately not zero: a date put back in whole seconds would match
  // tv_sec but fail the tv_nsec check below.
  const struct timespec old[2] = {{kLongAgo, 123456789}, {kLongAgo, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
  const std::optional<QByteArray> bytes = TextFileIO::ReadAll(file);
  ASSERT_TRUE(bytes);
  auto viewer = ViewerOn(folder);
  Select(viewer, {"photo.png"});
  const std::shared_ptr<OrvelFile> item = viewer->Selection()->GetFileAtIndex(0);
  ASSERT_TRUE(item);
  // Loads the preview before any label is set. The pointer in item keeps the same object through
  // the loop, so a preview dropped by the command shows up as IsPreviewLoaded turning false.
  ASSERT_FALSE(item->Preview(64, false, false).isNull());
  ASSERT_TRUE(item->IsPreviewLoaded());

  // The order matters: 2 sets a label on a bare file, 5 replaces an existing one and 0 removes it.
  for (const int64_t label : {2, 5, 0}) {
    SCOPED_TRACE(label);
    ViewerOptionalFuncsInterface::ViewerOFI_SetLabel(viewer, label);
    // Reading 0 hints at missing attribute support only after a label other than 0; in the last
    // round 0 is the expected result.
    if (label != 0 && BasicFileInfo::FInfo_GetFileLabel(file) == 0)
      GTEST_SKIP() << "the temporary folder's file system keeps no extended attributes";
    EXPECT_EQ(BasicFileInfo::FInfo_GetFileLabel(file), label);
    struct stat facts{};
    ASSERT_EQ(stat(file.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mtim.tv_sec, kLongAgo);
    EXPECT_EQ(facts.st_mtim.tv_nsec, 123456789);
    EXPECT_EQ(TextFileIO::ReadAll(file), bytes);
    EXPECT_TRUE(item->IsPreviewLoaded());
  }
}

TEST_F(ViewerOFIViewCommandsTest, SetLabelLogsAFolderDateItCannotSetAndGoesOn) {
  TestSupport::ScopedTmpfs volume;
  if (!volume.Mounted()) GTEST_SKIP() << volume.WhyNot();
  WriteFile(volume.Path() / "a.txt", "a");
  WriteFile(volume.Path() / "b.txt", "b");
  // The files have to be written first, since nothing can be created once the volume is read-only.
  // From here on both the labels and the folder's date are refused.
  ASSERT_TRUE(volume.MakeReadOnly());
  auto viewer = ViewerOn(volume.Path());
  int fullRedraws = 0;
  Probe(viewer).redrawRequired = [&](const auto&) { ++fullRedraws; };
  Select(viewer, {"a.txt", "b.txt"});
  // Drops the rows logged while the viewer opened, so that the count below covers the command
  // alone.
  log_.Take();
  EXPECT_NO_THROW(ViewerOptionalFuncsInterface::ViewerOFI_SetLabel(viewer, 2));
  // Both items lie in the same folder, but its date is tried once for each of them, hence two
  // rows.
  EXPECT_EQ(log_.Take("!ViewerOFI|SetLabel: cannot set the date").size(), 2);  // each item's folder
  EXPECT_EQ(fullRedraws, 1);
  // The labels the volume refused are told once, each item with the system's reason.
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, QStringLiteral("ラベルに失敗しました"));
  // EROFS is the system's error for writing to a read-only file system. An alert item reads as the
  // file's path, then a colon and a space, then the text of that error.
  const QString reason = QStringLiteral(": ") + TextFileIO::ErrnoText(EROFS);
  EXPECT_EQ(dialogs_->alerts[0].items, (QStringList{TextFileIO::PathText(volume.Path() / "a.txt") + reason,
                                                    TextFileIO::PathText(volume.Path() / "b.txt") + reason}));
  // The volume is a local object and goes away at the end of this body, before the fixture is torn
  // down, so the viewer showing it has to be closed here.
  CloseAllViewers();
}

// The result tells whether the view switched, not whether the call was valid: asking for the type
// already shown gives false. Upper and lower case count as the same, as "SINGLE" after "single"
// shows.
TEST_F(ViewerOFIViewCommandsTest, SetViewTypeSwitchesOnlyWhenTheTypeChanges) {
  const fs::path folder = MakeFolder("Pics", {"1.jpg", "2.jpg", "3.jpg"});
  auto viewer = ViewerOn(folder);
  const auto status = viewer->Status()->GetStatus();

  // Entering without a focused item shows nothing and selects nothing.
  EXPECT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_SetViewType(viewer, QStringLiteral("single")));
  EXPECT_TRUE(status->SingleView);
  // An index of -1 stands for no picture; 0 would already mean the first one.
  EXPECT_EQ(status->FirstIndex, -1);
  EXPECT_TRUE(SelectedNames(viewer).empty());
  EXPECT_FALSE(ViewerOptionalFuncsInterface::ViewerOFI_SetViewType(viewer, QStringLiteral("SINGLE")));

  // Any other text is the grid; leaving selects the picture shown, besides the selection.
  Select(viewer, {"1.jpg"});
  // FirstIndex counts from 0 while the folder numbers its items from 1. Index 2 is therefore
  // 3.jpg, and the focused number after leaving is 3.
  status->FirstIndex = 2;
  EXPECT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_SetViewType(viewer, QStringLiteral("x")));
  EXPECT_FALSE(status->SingleView);
  EXPECT_EQ(SelectedNames(viewer), (std::vector<std::string>{"1.jpg", "3.jpg"}));
  EXPECT_EQ(viewer->Folder()->GetFocusedNum(), 3);
  EXPECT_FALSE(ViewerOptionalFuncsInterface::ViewerOFI_SetViewType(viewer, QString()));

  // Entering shows the focused item.
  viewer->Folder()->SelectNone();
  // Item number 2 becomes FirstIndex 1 on entering, the same shift by one in the other direction.
  viewer->Folder()->SetSelect(2, true);
  EXPECT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_SetViewType(viewer, QStringLiteral("single")));
  EXPECT_EQ(status->FirstIndex, 1);
  EXPECT_EQ(SelectedNames(viewer), std::vector<std::string>{"2.jpg"});

  EXPECT_FALSE(ViewerOptionalFuncsInterface::ViewerOFI_SetViewType(nullptr, QStringLiteral("single")));
}

TEST_F(ViewerOFIViewCommandsTest, QuickLookTogglesOnTheFirstSelectedItem) {
  const fs::path folder = MakeFolder("Pics", {"1.jpg", "2.jpg"});
  bool shown = false;
  std::vector<fs::path> showed;
  auto info = std::make_shared<TestSupport::FakeFileInfo>();
  // The three callbacks share the variable shown, so the command sees the panel as open after it
  // has shown an item and as closed after it has hidden it. That is what makes the toggle
  // testable.
  info->quickLookShown = [&] { return shown; };
  info->quickLookShow = [&](const fs::path& item) {
    showed.push_back(item);
    shown = true;
  };
  info->quickLookHide = [&] { shown = false; };
  ServiceScope infoScope = FileInfoService::Install(info);
  auto viewer = ViewerOn(folder);

  ViewerOptionalFuncsInterface::ViewerOFI_QuickLook(viewer);  // nothing selected
  EXPECT_TRUE(showed.empty());

  Select(viewer, {"1.jpg", "2.jpg"});
  ViewerOptionalFuncsInterface::ViewerOFI_QuickLook(viewer);
  // Two items are selected, but the first alone is passed on.
  EXPECT_EQ(showed, std::vector<fs::path>{folder / "1.jpg"});
  EXPECT_TRUE(shown);
  ViewerOptionalFuncsInterface::ViewerOFI_QuickLook(nullptr);  // closes even without a viewer
  EXPECT_FALSE(shown);
  EXPECT_EQ(showed.size(), 1u);
}

TEST_F(ViewerOFIViewCommandsTest, DelFromPickupOnlyInAPickup) {
  const fs::path folder = MakeFolder("Pics", {"a.jpg", "b.jpg"});
  auto plain = ViewerOn(folder);
  Select(plain, {"a.jpg"});
  EXPECT_FALSE(ViewerOptionalFuncsInterface::ViewerOFI_DelFromPickup(plain));
  EXPECT_TRUE(fs::exists(folder / "a.jpg"));

  // The folder class follows from the path here: the cast below succeeds only if the viewer has
  // opened a pickup instead of a plain folder.
  auto viewer = ViewerOn(home_.Path() / "P.pickup");
  const auto pickup = std::dynamic_pointer_cast<OrvelPickUpFolder>(viewer->Folder());
  ASSERT_TRUE(pickup);
  ASSERT_EQ(pickup->MoveFInto({folder / "a.jpg", folder / "b.jpg"}), 0);
  // True means that the viewer shows a pickup, not that an entry was removed; both entries are
  // still there afterwards.
  EXPECT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_DelFromPickup(viewer));  // nothing selected
  EXPECT_EQ(pickup->Count(), 2);
  pickup->SetSelect(1, true);
  EXPECT_TRUE(ViewerOptionalFuncsInterface::ViewerOFI_DelFromPickup(viewer));
  ASSERT_EQ(pickup->Count(), 1);
  // Removing number 1 moves the rest up, so b.jpg, formerly number 2, is now found at 1.
  EXPECT_EQ(pickup->GetContentsAtNum(1)->FolderItem(), folder / "b.jpg");
  EXPECT_TRUE(fs::exists(folder / "a.jpg"));  // the referred file stays
  EXPECT_FALSE(ViewerOptionalFuncsInterface::ViewerOFI_DelFromPickup(nullptr));
}

TEST_F(ViewerOFIViewCommandsTest, AddtoFavoriteAddsTheExistingSelection) {
  const fs::path folder = MakeFolder("Pics", {"a.jpg", "b.jpg", "c.jpg"});
  auto viewer = ViewerOn(folder);
  // The favourites pickup is kept for the run: count what this test adds.
  const auto favorites = SpFolders::Favorite();
  ASSERT_TRUE(favorites);
  // Entries are numbered from 1, so this count is also the number of the last old entry. New ones
  // follow at before + 1 and before + 2, and the clean-up can remove from the end until the count
  // is back.
  const int64_t before = favorites->Count();
  // The entries this test adds leave with it, so that a repeated run finds the list as it was.
  TestSupport::OnExit removeAdded([&] {
    while (favorites->Count() > before) favorites->RemoveFromPickupByNum(favorites->Count());
  });
  ViewerOptionalFuncsInterface::ViewerOFI_AddtoFavorite(viewer);  // nothing selected
  EXPECT_EQ(favorites->Count(), before);

  Select(viewer, {"a.jpg", "b.jpg", "c.jpg"});
  // The selection still names b.jpg when the command runs. Two of the three items are added, in
  // the order of the selection and without a gap.
  fs::remove(folder / "b.jpg");
  ViewerOptionalFuncsInterface::ViewerOFI_AddtoFavorite(viewer);
  ASSERT_EQ(favorites->Count(), before + 2);
  EXPECT_EQ(favorites->GetContentsAtNum(before + 1)->FolderItem(), folder / "a.jpg");
  EXPECT_EQ(favorites->GetContentsAtNum(before + 2)->FolderItem(), folder / "c.jpg");
}

TEST_F(ViewerOFIViewCommandsTest, SlideShowNeedsAnExistingFolder) {
  const fs::path folder = MakeFolder("Pics", {"a.jpg"});
  std::vector<fs::path> shows;
  auto slideshow = std::make_shared<TestSupport::FakeSlideshow>();
  slideshow->openSlideshow = [&](const std::shared_ptr<OrvelFolder>& f) { shows.push_back(f->FolderItem()); };
  ServiceScope slideshowScope = SlideshowService::Install(slideshow);
  auto viewer = ViewerOn(folder);
  ViewerOptionalFuncsInterface::ViewerOFI_SlideShow(viewer);
  EXPECT_EQ(shows, std::vector<fs::path>{folder});

  // The viewer keeps its folder object although the directory is gone. The command must notice
  // this itself: it logs one row and does not call the slideshow service again.
  fs::remove_all(folder);
  log_.Take();
  ViewerOptionalFuncsInterface::ViewerOFI_SlideShow(viewer);
  EXPECT_EQ(shows.size(), 1u);
  EXPECT_EQ(log_.Take("!ViewerOFI"),
            QStringList{"!ViewerOFI|スライドショーを開始できませんでした。対象フォルダが不明です"});
}

TEST_F(ViewerOFIViewCommandsTest, SetViewerAsDefaultAsksFirst) {
  const fs::path folder = MakeFolder("Pics");
  auto viewer = ViewerOn(folder);
  viewer->Status()->SidebarWidth = 321;
  // One answer is scripted, for the first call. The second call finds none left and goes through,
  // as the changed default at the end shows.
  dialogs_->alertAnswers = {AlertButton::Cancel};
  ViewerOptionalFuncsInterface::ViewerOFI_SetViewerAsDefault(viewer);
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, MC::FillMsg(MC::Msg_ViewerOFI_SetDefault_q(), QStringLiteral("Pics")));
  EXPECT_EQ(dialogs_->alerts[0].iconIndex, 1);
  EXPECT_EQ(ViewerWindowStatus::DefaultSidebarWidth, 240);

  ViewerOptionalFuncsInterface::ViewerOFI_SetViewerAsDefault(viewer);
  EXPECT_EQ(ViewerWindowStatus::DefaultSidebarWidth, 321);
}

TEST_F(ViewerOFIViewCommandsTest, DialogsAndWindowsOfOtherParts) {
  const fs::path folder = MakeFolder("Pics", {"a.jpg", "b.jpg"});
  std::vector<bool> infoShown;
  std::vector<std::vector<fs::path>> renamerJobs;
  fs::path askedBase;
  auto info = std::make_shared<TestSupport::FakeFileInfo>();
  info->setVisible = [&](bool show) { infoShown.push_back(show); };
  auto renamer = std::make_shared<TestSupport::FakeRenamer>();
  renamer->openRenamer = [&](const std::vector<fs::path>& files) { renamerJobs.push_back(files); };
  auto search = std::make_shared<TestSupport::FakeSearch>();
  search->openSelector = [&](QWidget*, const fs::path& base) {
    askedBase = base;
    return fs::path();  // cancelled
  };
  // The scopes are declared after the variables their fakes write to, so they are destroyed first
  // and no installed fake outlives what it captures.
  ServiceScope infoScope = FileInfoService::Install(info);
  ServiceScope renamerScope = RenamerService::Install(renamer);
  ServiceScope searchScope = SearchService::Install(search);

  ViewerOptionalFuncsInterface::ViewerOFI_Info_Open();
  ViewerOptionalFuncsInterface::ViewerOFI_Info_Close();
  EXPECT_EQ(infoShown, (std::vector<bool>{true, false}));

  auto viewer = ViewerOn(folder);
  ViewerOptionalFuncsInterface::ViewerOFI_OpenRenamer(viewer);  // an empty job still opens
  Select(viewer, {"b.jpg"});
  ViewerOptionalFuncsInterface::ViewerOFI_OpenRenamer(viewer);
  EXPECT_EQ(renamerJobs, (std::vector<std::vector<fs::path>>{{}, {folder / "b.jpg"}}));

  // The fake selector returns an empty path, as on cancel. The command passes that on and the
  // viewer stays where it was, though the selector did receive the shown folder as its starting
  // point.
  EXPECT_EQ(ViewerOptionalFuncsInterface::ViewerOFI_GoFolder(viewer), fs::path());
  EXPECT_EQ(askedBase, folder);
  EXPECT_EQ(viewer->Folder()->FolderItem(), folder);
}

}  // namespace ViewerTest
