#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerContentsUpdater.h"
#include "viewer/ViewerInterface.h"

#include "ViewerTestSupport.h"
#include "support/FakeViewerServices.h"
#include "support/OwnMountTable.h"

#include "files/OrvelFolderMng.h"
#include "files/OrvelTrashFolder.h"
#include "osbridge/TrashPlaces.h"

#include <QCoreApplication>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A window on the Trash whose contents updater ticks when the test says so, and a disk with a
// trash of its own in the test's mount table.
class TrashWindowTest : public ViewerTest::ViewerFixture {
 protected:
  TrashWindowTest() {
    windows_->newWindow = [] {
      auto* window = new TestSupport::ProbeViewerWindow();
      window->viewRange = [] { return Coordinates::sRange{1, 10}; };
      return window;
    };
    const fs::path trash = disk_ / (".Trash-" + std::to_string(::getuid()));
    fs::create_directories(trash / "info");
    diskTrash_ = trash / "files";
    fs::create_directories(diskTrash_);
    ::chmod(trash.c_str(), 0700);
    Touch("d.jpg");
  }
  ~TrashWindowTest() override { ViewerTest::CloseAllViewers(); }

  void Touch(const char* name) { QFile(QString::fromStdString((diskTrash_ / name).native())).open(QIODevice::WriteOnly); }
  static std::vector<std::string> Names(OrvelFolder& folder) {
    std::vector<std::string> names;
    for (int64_t i = 1; i <= folder.Count(); ++i) names.push_back(folder.GetContentsAtNum(i)->FolderItem().filename());
    return names;
  }

  std::shared_ptr<TestSupport::FakeFolderWindows> windows_ = std::make_shared<TestSupport::FakeFolderWindows>();
  ServiceScope windowsScope_ = FolderWindowsService::Install(windows_);
  fs::path disk_ = MakeFolder("Disk");
  fs::path diskTrash_;
  TestSupport::OwnMountTable mounts_{std::vector<TestSupport::OwnMountTable::Mount>{{disk_}}};
};

// Before anything was ever thrown away at home, the Trash (the Go menu's new window, and a
// window's own command) shows the other disk's trash and stays on it; what is trashed there
// meanwhile shows at the window's next tick, with no watch to tell of it.
TEST_F(TrashWindowTest, WithoutAHomeTrashTheTrashIsShownAndFollowsTheOtherDisksTrash) {
  ASSERT_FALSE(fs::exists(TrashPlaces::HomeTrash()));
  const std::shared_ptr<ViewerInterface> fromMenu = FolderViewerMng::OpenNewFolderViewer(TrashPlaces::HomeTrash() / "files");
  ASSERT_TRUE(fromMenu);
  const std::shared_ptr<ViewerInterface> fromWindow = FolderViewerMng::OpenNewFolderViewer(MakeFolder("Start"));
  ASSERT_TRUE(fromWindow);
  fromWindow->Open(OrvelFolderMng::NewOrvelFolder(TrashPlaces::HomeTrash() / "files"));

  for (const auto& viewer : {fromMenu, fromWindow}) {
    ViewerContentsUpdater& updater = *viewer->ViewerWindow()->Updater();
    updater.SetManualTicks(true);
    updater.Event_Action();
    ASSERT_TRUE(std::dynamic_pointer_cast<OrvelTrashFolder>(viewer->Folder())) << viewer->Folder()->FolderItem();
    EXPECT_EQ(Names(*viewer->Folder()), std::vector<std::string>{"d.jpg"});
    updater.Event_Action();
    log_.Take();
  }
  Touch("e.jpg");
  for (const auto& viewer : {fromMenu, fromWindow}) {
    viewer->ViewerWindow()->Updater()->Event_Action();
    EXPECT_TRUE(log_.Take().contains(QStringLiteral("VCU|更新日付変更検出")));
    EXPECT_EQ(Names(*viewer->Folder()), (std::vector<std::string>{"d.jpg", "e.jpg"}));
  }
  EXPECT_FALSE(fs::exists(TrashPlaces::HomeTrash())) << "looking never makes a trash";
}

}  // namespace
