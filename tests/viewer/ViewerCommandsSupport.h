#pragma once
// Set-up of the tests of the viewer commands and the opening by kind: recording fakes in the
// slots of the later subsystems (picture viewer, application chooser and launch, dialogs,
// keyboard), and every viewer closed after each test.
#include "ViewerTestSupport.h"

#include "viewer/FolderViewerMng.h"
#include "support/FakeViewerServices.h"
#include "viewer/ViewerInterface.h"

#include "core/DialogService.h"
#include "core/InputState.h"
#include "core/TextFileIO.h"
#include "fileops/OpenApp.h"
#include "files/FList.h"
#include "files/OFList.h"
#include "files/OrvelFolderLoader.h"
#include "files/OrvelFolderMng.h"
#include "files/SpFolders.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <memory>
#include <vector>

namespace ViewerTest {

class ViewerCommandsFixture : public ViewerFixture {
 protected:
  using Path = std::filesystem::path;

  ViewerCommandsFixture() {
    InputState::Install(keys_);
    DialogService::Install(dialogs_);
    pictureWindows_->openBackground = [this](const FList& files) {
      handOvers_.push_back(files.GetFiles());
      viewersAtHandOver_.push_back(FolderViewerMng::ViewerMng_CountViewer());
    };
    // Every file opens with one application, which the chooser picks; the launch records the
    // files it was given.
    OpenApp::SetAppLookupForTest([](const Path&) { return OpenApp::Associations{kApp, {kApp}}; });
    OpenApp::SetChooserFunction([this](const std::vector<Path>&, QWidget*) {
      ++chooserCalls_;
      return kApp;
    });
    OpenApp::SetLauncherForTest([this](const Path&, const std::vector<Path>& files, QString& error) {
      launches_.push_back(files);
      error = QStringLiteral("launch refused");
      return launchSucceeds_;
    });
  }

  ~ViewerCommandsFixture() override {
    CloseAllViewers();
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->inherits("PlanePrefsViewer")) widget->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    OpenApp::SetAppLookupForTest(nullptr);
    OpenApp::SetChooserFunction(nullptr);
    OpenApp::SetLauncherForTest(nullptr);
    DialogService::Install(nullptr);
    InputState::Install(nullptr);
    FolderViewerMng::ViewerMng_ShouldOpenInNewWindow = false;
    FolderViewerMng::ShouldUseSingleViewOnOpen = false;
    FolderViewerMng::SetHomeFolder(SpFolders::HomeFolder());
  }
  // Pictures handed to the picture viewers are recorded.
  std::shared_ptr<TestSupport::FakePictureWindows> pictureWindows_ =
      std::make_shared<TestSupport::FakePictureWindows>();
  ServiceScope pictureWindowsScope_ = PictureWindowsService::Install(pictureWindows_);
  // Folder windows whose hooks a test may set (Probe).
  std::shared_ptr<TestSupport::FakeFolderWindows> folderWindows_ = [] {
    auto windows = std::make_shared<TestSupport::FakeFolderWindows>();
    windows->newWindow = [] { return new TestSupport::ProbeViewerWindow(); };
    return windows;
  }();
  ServiceScope folderWindowsScope_ = FolderWindowsService::Install(folderWindows_);

  static TestSupport::ProbeViewerWindow& Probe(const std::shared_ptr<ViewerInterface>& viewer) {
    return dynamic_cast<TestSupport::ProbeViewerWindow&>(*viewer->ViewerWindow());
  }

  // The folder paths of the registered viewers' current tabs, in list order.
  static std::vector<Path> ViewerFolders() {
    std::vector<Path> folders;
    for (int64_t i = 0; i < FolderViewerMng::ViewerMng_CountViewer(); ++i)
      folders.push_back(FolderViewerMng::ViewerMng_GetViewerAtIndex(i)->Folder()->FolderItem());
    return folders;
  }

  static int CountPlanePrefsViewers() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->inherits("PlanePrefsViewer") && widget->isVisible()) ++count;
    return count;
  }

  // Creates a file with the given bytes (the path taken as bytes).
  static Path WriteFile(const Path& path, const std::string& bytes = {}) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // A new viewer showing the folder.
  static std::shared_ptr<ViewerInterface> ViewerOn(const Path& folder) {
    auto viewer = ViewerInterface::Create();
    viewer->Open(OrvelFolderMng::NewOrvelFolderForMainView(folder));
    return viewer;
  }

  // Adds the named items to the selection of the viewer's folder; the last one gets the focus.
  static void Select(const std::shared_ptr<ViewerInterface>& viewer, std::initializer_list<const char*> names) {
    const std::shared_ptr<OrvelFolder> folder = viewer->Folder();
    for (const char* name : names) {
      const int64_t n = folder->GetItemNum(QString::fromUtf8(name), 1);
      ASSERT_GT(n, 0) << name;
      folder->SetSelect(n, true);
    }
  }

  // The names of the selected items of the viewer's current folder, in folder order.
  static std::vector<std::string> SelectedNames(const std::shared_ptr<ViewerInterface>& viewer) {
    std::vector<std::string> names;
    const FList files = viewer->Selection()->GetFileList();
    for (const Path& file : files.GetFiles()) names.push_back(file.filename().string());
    return names;
  }

  // Reloads the folder's contents from disk the way a background reload ends.
  static void Reload(const std::shared_ptr<OrvelFolder>& folder) {
    const std::shared_ptr<OrvelFolderLoader> loader = folder->Loader() ? folder->Loader() : OrvelFolderLoader::CreateDefault();
    folder->SetContents(std::make_shared<OrvelFolder::FileList>(loader->LoadAsOrvelFile(folder->FolderItem())), true);
  }

  inline static const Path kApp{"/usr/share/applications/viewer-test.desktop"};

  // The line a failed command's alert gives an item: its path and the reason (the system's
  // words for an error number).
  static QString Told(const Path& item, const QString& reason) {
    return TextFileIO::PathText(item) + QStringLiteral(": ") + reason;
  }
  static QString Told(const Path& item, int err) { return Told(item, TextFileIO::ErrnoText(err)); }

  std::shared_ptr<FakeInputState> keys_ = std::make_shared<FakeInputState>();
  std::shared_ptr<TestSupport::ScriptedDialogs> dialogs_ = std::make_shared<TestSupport::ScriptedDialogs>();
  std::vector<std::vector<Path>> handOvers_;
  std::vector<int64_t> viewersAtHandOver_;
  int chooserCalls_ = 0;
  std::vector<std::vector<Path>> launches_;
  bool launchSucceeds_ = true;
};

}  // namespace ViewerTest
