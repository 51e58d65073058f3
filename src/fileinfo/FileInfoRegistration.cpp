/*
 * Plugs the file information window, the quick preview and the default script into FileInfoService
 * by way of an adapter that holds no state and forwards its calls to the three modules.
 */
#include "fileinfo/FileInfoRegistration.h"

#include "fileinfo/FileInfoMng.h"
#include "fileinfo/FileInfoViewerMng.h"
#include "fileinfo/OrvelQuickLookMng.h"

#include "viewer/ViewerServices.h"

#include <memory>

namespace FileInfoRegistration {
namespace {

// The file information window, the quick preview and their start-up steps.
class FileInfoLibraryService : public FileInfoService {
 public:
  bool IsAvailable() const override { return true; }
  void FInfoViewer_SetVisible(bool show) override { FileInfoViewerMng::FInfoViewer_SetVisible(show); }
  bool FInfoViewer_GetVisible() override { return FileInfoViewerMng::FInfoViewer_GetVisible(); }
  void FInfoViewer_TargetChanged(const std::shared_ptr<OrvelFile>& file) override {
    // Refills the window instead of calling FInfoViewer_SetTarget, which goes through
    // FileInfoService and would come back here.
    FileInfoViewerMng::FInfoViewer_Refill(file);
  }
  bool QuickLook_IsShown() override { return OrvelQuickLookMng::IsShown(); }
  void QuickLook_Show(const std::filesystem::path& item) override { OrvelQuickLookMng::Show(item); }
  void QuickLook_Hide() override { OrvelQuickLookMng::TerminateOrvelQuickLookMng(); }
  void InitFileInfoMng() override { FileInfoMng::InitFileInfoMng(); }
  void InitFInfoViewer() override { FileInfoViewerMng::InitFInfoViewer(); }
};

}  // namespace

// KeepForRun is called on what Install returns, so the installation outlasts this function.
void Register() { FileInfoService::Install(std::make_shared<FileInfoLibraryService>()).KeepForRun(); }

}  // namespace FileInfoRegistration
