// The landed callers of the file information service: a folder window hands in its focused
// file, the File menu's two items turn on with the registration, and the quick preview
// command shows the selected file.
#include "viewer/ViewerCommandsSupport.h"

#include "fileinfo/FileInfoRegistration.h"
#include "fileinfo/FileInfoViewerMng.h"
#include "fileinfo/OrvelQuickLookMng.h"
#include "fileinfo/QuickPreviewWindow.h"
#include "fileinfo/WinInfoViewer.h"

#include "app/AppMenuEnabling.h"
#include "app/Menu.h"
#include "browser/BrowserRegistration.h"
#include "core/AppPref.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuModel.h"
#include "widgets/WindowOrder.h"

#include <QAction>

namespace {

class FileInfoCallersTest : public ViewerTest::ViewerCommandsFixture {
 protected:
  FileInfoCallersTest() {
    AppPref::InitAppPref();
    BrowserRegistration::Register();
    WindowOrder::Install();
    MenuModel::Shared().Clear();
    Menu::Menu();
    AppMenuEnabling::Install();
  }
  ~FileInfoCallersTest() override {
    FileInfoViewerMng::FinfoViewer_CloseViewer();
    OrvelQuickLookMng::Hide();
    ViewerTest::CloseAllViewers();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FileInfoService::FInfoViewer_SetTarget(nullptr);
    MenuDispatch::SetApplicationEnablePass(nullptr);
    MenuModel::Shared().Clear();
    AppPref::DiscardAppPref();
  }

  static QAction* Item(const char* name) { return MenuModel::Shared().Item(QString::fromLatin1(name)); }

  // The enabling pass and a chosen item, with the folder window in front (the log window that
  // the logged rows open comes forward too).
  static void Pass(const std::shared_ptr<ViewerInterface>& viewer) {
    WindowOrder::BringToFront(viewer->ViewerWindow());
    MenuDispatch::EnableMenuItems();
  }
  static void Choose(const std::shared_ptr<ViewerInterface>& viewer, const char* name) {
    Pass(viewer);
    MenuDispatch::DispatchByName(Item(name));
  }

  // A folder window on a.txt and b.txt, in front.
  std::shared_ptr<ViewerInterface> FrontFolderWindow() {
    auto viewer = ViewerOn(MakeFolder("shown", {"a.txt", "b.txt"}));
    viewer->ViewerWindow()->show();
    WindowOrder::BringToFront(viewer->ViewerWindow());
    QCoreApplication::processEvents();
    return viewer;
  }

  TestSupport::ScopedTempDir cache_{"XDG_CACHE_HOME"};
  ServiceScope folderWindows_ = FolderWindowsService::Install(FolderWindowsService::Get());
  ServiceScope info_ = FileInfoService::Install(nullptr);
};

TEST_F(FileInfoCallersTest, TheTwoFileItemsTurnOnWithTheRegistrationAndTheMarkFollowsTheWindow) {
  const auto viewer = FrontFolderWindow();
  Select(viewer, {"a.txt"});
  Pass(viewer);
  EXPECT_FALSE(Item("FileInfo")->isEnabled());
  EXPECT_FALSE(Item("FileQuickLook")->isEnabled());

  FileInfoRegistration::Register();
  Pass(viewer);
  EXPECT_TRUE(Item("FileInfo")->isEnabled());
  EXPECT_TRUE(Item("FileQuickLook")->isEnabled());
  EXPECT_FALSE(Item("FileInfo")->isChecked());

  Choose(viewer, "FileInfo");
  EXPECT_TRUE(FileInfoViewerMng::FInfoViewer_GetVisible());
  Pass(viewer);
  EXPECT_TRUE(Item("FileInfo")->isChecked());
  FileInfoViewerMng::FInfoViewer_SetVisible(false);
  Pass(viewer);
  EXPECT_FALSE(Item("FileInfo")->isChecked());
}

TEST_F(FileInfoCallersTest, AFolderWindowsFocusChangeRefillsTheOpenWindow) {
  FileInfoRegistration::Register();
  const auto viewer = FrontFolderWindow();
  FileInfoViewerMng::FInfoViewer_SetVisible(true);
  Select(viewer, {"a.txt"});
  viewer->Redraw();
  QCoreApplication::processEvents();
  ASSERT_TRUE(FileInfoViewerMng::Window());
  EXPECT_EQ(FileInfoViewerMng::Window()->windowTitle(), QStringLiteral("a.txtの情報"));
  viewer->Folder()->SelectNone();
  Select(viewer, {"b.txt"});
  viewer->Redraw();
  QCoreApplication::processEvents();
  ASSERT_TRUE(FileInfoViewerMng::Window());
  EXPECT_EQ(FileInfoViewerMng::Window()->windowTitle(), QStringLiteral("b.txtの情報"));
  EXPECT_TRUE(FileInfoViewerMng::Window()->isVisible());
}

TEST_F(FileInfoCallersTest, TheQuickPreviewCommandShowsTheSelectedFileAndTogglesOff) {
  FileInfoRegistration::Register();
  const auto viewer = FrontFolderWindow();
  Select(viewer, {"b.txt"});
  Choose(viewer, "FileQuickLook");
  ASSERT_TRUE(OrvelQuickLookMng::Window());
  EXPECT_EQ(OrvelQuickLookMng::Window()->Item(), home_.Path() / "shown" / "b.txt");
  Choose(viewer, "FileQuickLook");
  EXPECT_FALSE(OrvelQuickLookMng::IsShown());
}

}  // namespace
