// The changes a folder window's commands make (a new folder, a duplicate, a label, a new name) to a volume
// that may not answer (a share) run on that volume's own thread: the command returns at once and
// what it made lands later. On a share that stopped answering, a change that could not begin in
// time is withdrawn and told, and never made afterwards.
#include "MenuTestSupport.h"

#include "core/Clock.h"
#include "fileops/FileAction.h"
#include "fileops/FileOpsRegistration.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/VolumeFacts.h"
#include "support/HeldVolume.h"
#include "support/OwnMountTable.h"

#include <QAction>

#include <cerrno>
#include <chrono>
#include <fstream>

namespace ViewerTest {
namespace {

namespace fs = std::filesystem;

class SlowVolumeWritesTest : public MenuFixture {
 protected:
  SlowVolumeWritesTest() {
    FileOpsRegistration::Register();
    std::ofstream(share_ / "a.jpg") << "a";
    std::ofstream(share_ / "b.jpg") << "b";
  }
  // The volumes' threads have ended before the share and the process go: a change withdrawn
  // while the share was held may still be on its way out, holding what the process's end tears
  // down.
  ~SlowVolumeWritesTest() override {
    EXPECT_TRUE(VolumeFacts::Close(std::chrono::minutes(1))) << "a volume's thread still runs";
    VolumeFacts::Reopen();
  }

  // A folder window on the share with b.jpg selected, in front.
  std::shared_ptr<ViewerInterface> WindowOnTheShare() {
    auto viewer = ViewerOn(share_);
    EXPECT_TRUE(TestSupport::PumpUntil([&] {
      Reload(viewer->Folder());
      return viewer->Folder()->Count() == 2;
    }));
    Select(viewer, {"b.jpg"});
    Front(viewer);
    return viewer;
  }

  // The three commands, as the menu runs them, and a new name for a.jpg as the name sheet gives
  // it; each returns at once.
  void RunTheCommands() {
    MenuDispatch::EnableMenuItems();
    for (const char* name : {"FileNewFolder", "FileDuplicate"}) EXPECT_TRUE(Item(name)->isEnabled()) << name;
    EXPECT_TRUE(Item("FileLabelItem", 2)->isEnabled());
    Item("FileNewFolder")->trigger();
    Item("FileDuplicate")->trigger();
    Item("FileLabelItem", 2)->trigger();
    EXPECT_EQ(FileAction::SetFileNameWithUI(share_ / "a.jpg", QStringLiteral("r.jpg")), 0);
  }

  fs::path share_ = MakeFolder("Share");
  const fs::path newFolder_ = share_ / MC::DefautlFolderName().toStdString();
  TestSupport::OwnMountTable mounts_{std::vector<TestSupport::OwnMountTable::Mount>{{share_, "fuse.sshfs"}}};
};

TEST_F(SlowVolumeWritesTest, TheCommandsChangeAShareOnItsOwnThreadAndTheirResultsLand) {
  auto viewer = WindowOnTheShare();
  RunTheCommands();
  const fs::path copy = share_ / MC::FillMsg(MC::CopyOf(), QStringLiteral("b")).append(QStringLiteral(".jpg")).toStdString();
  EXPECT_TRUE(TestSupport::PumpUntil([&] {
    return fs::is_directory(newFolder_) && fs::exists(copy) && BasicFileInfo::FInfo_GetFileLabel(share_ / "b.jpg") == 2 &&
           fs::exists(share_ / "r.jpg") && !fs::exists(share_ / "a.jpg");
  }));
  // The new folder and the copy are selected once the window lists them. Reloaded here until it
  // lists the copy, and no more: this reload makes new items, without the selection the window's
  // own reload keeps, so a reload after the selection came would take it away again.
  EXPECT_TRUE(TestSupport::PumpUntil([&] {
    if (viewer->Folder()->GetItemNum(QString::fromStdString(copy.filename().native()), 1) == 0) Reload(viewer->Folder());
    const std::vector<std::string> selected = SelectedNames(viewer);
    return std::find(selected.begin(), selected.end(), copy.filename().string()) != selected.end();
  })) << ::testing::PrintToString(SelectedNames(viewer));
  EXPECT_TRUE(dialogs_->alerts.empty());
}

TEST_F(SlowVolumeWritesTest, OnAShareThatDoesNotAnswerTheChangesAreToldAndNeverMade) {
  auto viewer = WindowOnTheShare();
  const auto clock = std::make_shared<Clock::FakeClock>(1000000);
  const Clock::ScopedClock scoped(clock);
  {
    TestSupport::HeldVolume volume(share_);
    ASSERT_TRUE(volume.Hangs());
    RunTheCommands();
    // Nothing was made on the main thread, and nothing told before the bound.
    TestSupport::PumpFor(50);
    EXPECT_TRUE(dialogs_->alerts.empty());
    clock->Advance(std::chrono::microseconds(VolumeFacts::kWriteWait).count() + 1);
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return dialogs_->alerts.size() == 4; })) << dialogs_->alerts.size();
  }
  // Each under its job, with the item it was to change and the system's words for a time-out.
  QStringList told;
  for (const AlertRequest& alert : dialogs_->alerts) told << alert.message + QStringLiteral(" | ") + alert.explanation;
  const auto line = [&](const QString& job, const fs::path& item) {
    return MC::FillMsg(MC::Msg_Fail(), job) + QStringLiteral(" | ") + Told(item, ETIMEDOUT);
  };
  EXPECT_EQ(told, QStringList({line(MC::Act_CreateFolder(), share_), line(MC::Duplicate(), share_ / "b.jpg"),
                               line(MC::Label(), share_ / "b.jpg"), line(MC::Change(), share_ / "a.jpg")}));
  // The volume answers again: what was withdrawn stays unmade.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !VolumeFacts::Hangs(share_); }));
  Reload(viewer->Folder());
  EXPECT_EQ(viewer->Folder()->Count(), 2);
  EXPECT_TRUE(fs::exists(share_ / "a.jpg"));
  EXPECT_EQ(BasicFileInfo::FInfo_GetFileLabel(share_ / "b.jpg"), 0);
}

}  // namespace
}  // namespace ViewerTest
