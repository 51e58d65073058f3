// The landed callers of the file information service: a folder window hands in its focused
// file, a picture viewer its picture, the window in front wins; the File menu's two items turn
// on with the registration, and the quick preview command shows the selected file.
#include "viewer/ViewerCommandsSupport.h"

#include "fileinfo/FileInfoRegistration.h"
#include "fileinfo/FileInfoViewerMng.h"
#include "fileinfo/OrvelQuickLookMng.h"
#include "fileinfo/QuickPreviewWindow.h"
#include "fileinfo/WinInfoViewer.h"

#include "app/AppMenuEnabling.h"
#include "picwindows/PictureViewerBaseWindow.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureViewerSettings.h"
#include "app/Menu.h"
#include "browser/BrowserRegistration.h"
#include "core/AppPref.h"
#include "files/OrvelFile.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuModel.h"
#include "widgets/WindowOrder.h"

#include <QAction>

namespace {

namespace fs = std::filesystem;

// Each test starts from fresh preferences, a rebuilt menu and no file information service. The
// tests call FileInfoRegistration::Register themselves, so the state before registration can be
// checked too.
class FileInfoCallersTest : public ViewerTest::ViewerCommandsFixture {
 protected:
  // The shared menu model outlives a single test, so it is emptied before Menu::Menu() fills it;
  // the enabling pass is installed once the items are there.
  FileInfoCallersTest() {
    AppPref::InitAppPref();
    BrowserRegistration::Register();
    WindowOrder::Install();
    MenuModel::Shared().Clear();
    Menu::Menu();
    AppMenuEnabling::Install();
  }
  // Windows go first, while preferences and menu model still exist. Widgets released with
  // deleteLater are destroyed only when their DeferredDelete events are delivered, hence the
  // explicit flush before the rest is taken down. The scope members below end after this body, in
  // reverse order of declaration.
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
  // The pass runs first, so the item is dispatched with the state that fits the present selection
  // and front window.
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
  // Reinstalls the service already in place, so nothing changes here; the scope is built before
  // the constructor body and so spans the registration done there.
  ServiceScope folderWindows_ = FolderWindowsService::Install(FolderWindowsService::Get());
  // Starting with no service is what lets the first test see both items disabled.
  ServiceScope info_ = FileInfoService::Install(nullptr);
};

TEST_F(FileInfoCallersTest, TheTwoFileItemsTurnOnWithTheRegistrationAndTheMarkFollowsTheWindow) {
  const auto viewer = FrontFolderWindow();
  Select(viewer, {"a.txt"});
  Pass(viewer);
  // A file is selected and its window is in front, so only the absent registration can account for
  // the disabled items.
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
  // Closed directly rather than through the menu, to show that the mark follows the window's
  // visibility and not the last choice of the item.
  FileInfoViewerMng::FInfoViewer_SetVisible(false);
  Pass(viewer);
  EXPECT_FALSE(Item("FileInfo")->isChecked());
}

TEST_F(FileInfoCallersTest, AFolderWindowsFocusChangeRefillsTheOpenWindow) {
  FileInfoRegistration::Register();
  const auto viewer = FrontFolderWindow();
  // Opened before anything is selected, so the a.txt title below has to come from the later change
  // of focus.
  FileInfoViewerMng::FInfoViewer_SetVisible(true);
  Select(viewer, {"a.txt"});
  viewer->Redraw();
  QCoreApplication::processEvents();
  ASSERT_TRUE(FileInfoViewerMng::Window());
  EXPECT_EQ(FileInfoViewerMng::Window()->windowTitle(), QStringLiteral("a.txtの情報"));
  // Drops a.txt first, leaving b.txt as the sole selection.
  viewer->Folder()->SelectNone();
  Select(viewer, {"b.txt"});
  viewer->Redraw();
  QCoreApplication::processEvents();
  ASSERT_TRUE(FileInfoViewerMng::Window());
  EXPECT_EQ(FileInfoViewerMng::Window()->windowTitle(), QStringLiteral("b.txtの情報"));
  EXPECT_TRUE(FileInfoViewerMng::Window()->isVisible());
}

// A folder window on a.txt and a picture viewer on b.png: the information describes the file of
// the window in front, however it came there, and a window working behind it changes nothing.
TEST_F(FileInfoCallersTest, TheInformationDescribesTheFrontWindowsFile) {
  FileInfoRegistration::Register();
  PictureViewerSettings::InitPictureViewerSettings();
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  // Saved beside the "shown" folder, not in it, so the picture survives the removal of that folder
  // at the end of each case.
  const fs::path png = home_.Path() / "b.png";
  ASSERT_TRUE(picture.save(QString::fromStdString(png.native()), "PNG"));
  // Delivers the activation event synchronously, so the cases don't depend on the platform really
  // giving the window focus.
  const auto activate = [](QWidget* window) {
    QEvent activated(QEvent::WindowActivate);
    QCoreApplication::sendEvent(window, &activated);
  };
  using Windows = std::pair<QWidget*, QWidget*>;  // the folder window, the picture viewer
  // Every case begins with the information window open on a.txt and the folder window in front;
  // act then changes something, and described is the file name expected afterwards.
  const struct {
    const char* name;
    std::function<void(const Windows&)> act;
    const char* described;
  } cases[] = {
      {"the viewer activated", [&](const Windows& w) { activate(w.second); }, "b.png"},
      {"the viewer shown again",
       [](const Windows& w) {
         // Showing a window that is already visible sends no new show event, so it is hidden
         // first.
         w.second->hide();
         w.second->show();
       },
       "b.png"},
      {"the folder window activated again",
       [&](const Windows& w) {
         // Going by way of the viewer makes a.txt something that must come back, not merely stay.
         activate(w.second);
         activate(w.first);
       },
       "a.txt"},
      {"the viewer behind the folder window redrawn",
       [](const Windows& w) { PictureViewerMng::GetViewerFromWindow(w.second)->Redraw(true); }, "a.txt"},
      {"File > 情報を見る twice over the viewer",
       [&](const Windows& w) {
         activate(w.second);
         // The information window is already open, so a single choice would leave it closed; the
         // second brings it back, now over the picture.
         for (int i = 0; i < 2; ++i) {
           MenuDispatch::EnableMenuItems();
           MenuDispatch::DispatchByName(Item("FileInfo"));
         }
       },
       "b.png"},
      {"opened over the viewer raised without activation",
       [](const Windows& w) {
         // Closed while the viewer is raised, so reopening has to find the front window by itself,
         // with no activation sent by the test.
         FileInfoViewerMng::FInfoViewer_SetVisible(false);
         WindowOrder::BringToFront(w.second);
         FileInfoViewerMng::FInfoViewer_SetVisible(true);
       },
       "b.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folderWindow = FrontFolderWindow();
    const auto viewer = PictureViewerMng::Open(std::make_shared<OrvelFile>(png));
    ASSERT_TRUE(viewer && viewer->ViewerWindow());
    QWidget* pictureWindow = viewer->ViewerWindow();
    pictureWindow->show();
    // The platform's activation of the window just shown comes first.
    QCoreApplication::processEvents();
    Select(folderWindow, {"a.txt"});
    // Showing the viewer may have put it in front, so the folder window is both activated and
    // raised before the common starting state is checked.
    activate(folderWindow->ViewerWindow());
    WindowOrder::BringToFront(folderWindow->ViewerWindow());
    folderWindow->Redraw();
    FileInfoViewerMng::FInfoViewer_SetVisible(true);
    QCoreApplication::processEvents();
    ASSERT_TRUE(FileInfoViewerMng::Window());
    // Without this starting point, a b.png result would not prove that the action caused the
    // change.
    ASSERT_EQ(FileInfoViewerMng::Window()->windowTitle(), QStringLiteral("a.txtの情報"));

    c.act({folderWindow->ViewerWindow(), pictureWindow});
    QCoreApplication::processEvents();
    ASSERT_TRUE(FileInfoService::FInfoViewer_GetTarget());
    EXPECT_EQ(FileInfoService::FInfoViewer_GetTarget()->FolderItem().filename(), c.described);
    ASSERT_TRUE(FileInfoViewerMng::Window());
    EXPECT_EQ(FileInfoViewerMng::Window()->windowTitle(), QString::fromUtf8(c.described) + QStringLiteral("の情報"));

    // All cases share one fixture, so each clears its windows, flushes the pending deletions and
    // removes the folder that the next FrontFolderWindow makes again.
    FileInfoViewerMng::FinfoViewer_CloseViewer();
    PictureViewerMng::CloseAllViewers(false);
    ViewerTest::CloseAllViewers();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fs::remove_all(home_.Path() / "shown");
  }
}

TEST_F(FileInfoCallersTest, TheQuickPreviewCommandShowsTheSelectedFileAndTogglesOff) {
  FileInfoRegistration::Register();
  const auto viewer = FrontFolderWindow();
  Select(viewer, {"b.txt"});
  Choose(viewer, "FileQuickLook");
  ASSERT_TRUE(OrvelQuickLookMng::Window());
  EXPECT_EQ(OrvelQuickLookMng::Window()->Item(), home_.Path() / "shown" / "b.txt");
  // The same file is still selected, so the second choice closes the preview instead of showing
  // another file.
  Choose(viewer, "FileQuickLook");
  EXPECT_FALSE(OrvelQuickLookMng::IsShown());
}

}  // namespace
