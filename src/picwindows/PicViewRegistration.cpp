#include "picwindows/PicViewRegistration.h"

#include "picwindows/PictureViewerBaseWindow.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureViewerSettings.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureWindowStatus.h"

#include "files/FList.h"
#include "files/OrvelFile.h"
#include "viewer/ItemStatusStack.h"
#include "viewer/ItemStatusTable.h"
#include "viewer/ViewerServices.h"

namespace PicViewRegistration {

namespace {

bool IsPictureViewerWindow(const QWidget* window) {
  return dynamic_cast<const PictureViewerBaseWindow*>(window) != nullptr;
}

// The picture viewer windows as the folder windows, the Window menu, the application and its
// quit see them.
class PictureWindows : public PictureWindowsService {
 public:
  bool IsAvailable() const override { return true; }
  void OpenBackground(const FList& files) override { PictureViewerMng::OpenBackground(files); }
  std::vector<std::shared_ptr<ItemStatusTable>> PictureViewerTables() override {
    std::vector<std::shared_ptr<ItemStatusTable>> tables;
    for (int64_t i = 0; i < PictureViewerMng::CountViewer(); ++i)
      if (const std::shared_ptr<PictureViewerInterface> viewer = PictureViewerMng::GetViewerAtIndex(i))
        tables.push_back(viewer->Status()->StatusTable());
    return tables;
  }
  bool ActivatePictureViewerForStatus(const std::shared_ptr<ItemStatus>& status) override {
    return PictureViewerMng::ActivateViewerForStatus(std::dynamic_pointer_cast<PictureViewerStatus>(status));
  }
  bool IsPictureViewerWindow(const QWidget* window) const override {
    return PicViewRegistration::IsPictureViewerWindow(window);
  }
  std::filesystem::path FileOf(const QWidget* window) const override {
    const std::shared_ptr<PictureViewerInterface> viewer = PictureViewerMng::GetViewerFromWindow(window);
    const std::shared_ptr<OrvelFile> file = viewer ? viewer->File() : nullptr;
    return file && file->Exists() ? file->FolderItem() : std::filesystem::path();
  }
  void RefreshAll() override { PictureViewerMng::RefreshAllPictureViewer(); }
  void FileRenamed(const std::filesystem::path& from, const std::filesystem::path& to) override {
    PictureViewerMng::FollowFile(from, to);
  }
  // Quitting asks every picture viewer to close, and their windows keep the program running.
  int64_t CountViewer() const override { return PictureViewerMng::CountViewer(); }
  bool CloseViewerAt(int64_t index) override {
    const std::shared_ptr<PictureViewerInterface> viewer = PictureViewerMng::GetViewerAtIndex(index);
    return !viewer || viewer->Close(true);
  }
  void InitPictureViewerSettings() override { PictureViewerSettings::InitPictureViewerSettings(); }
  void SavePictureViewerSettings() override { PictureViewerSettings::SavePictureViewerSettings(); }
};

}  // namespace

void Register() {
  // Pictures opened in the folder windows, the Window menu's picture tabs, the application's view
  // of a picture viewer window, and the viewers' settings at start-up and quit.
  PictureWindowsService::Install(std::make_shared<PictureWindows>()).KeepForRun();
}

}  // namespace PicViewRegistration
