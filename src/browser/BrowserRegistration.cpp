/*
 * Installs, for the whole run, a folder window service that reports itself available and answers
 * each request for a viewer window with a new WinTabFolderView.
 */
#include "browser/BrowserRegistration.h"

#include "browser/WinTabFolderView.h"

#include "viewer/ViewerServices.h"

namespace {

// Folder windows are the folder browser's tabbed windows.
class BrowserWindows : public FolderWindowsService {
 public:
  bool IsAvailable() const override { return true; }
  ViewerBaseWindow* NewViewerWindow() override { return new WinTabFolderView(); }
};

}  // namespace

void BrowserRegistration::Register() { FolderWindowsService::Install(std::make_shared<BrowserWindows>()).KeepForRun(); }
