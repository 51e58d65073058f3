#include "browser/BrowserRegistration.h"

#include "browser/WinTabFolderView.h"

#include "viewer/ViewerHooks.h"

void BrowserRegistration::Register() {
  ViewerHooks::SetWindowFactory([]() -> ViewerBaseWindow* { return new WinTabFolderView(); });
}
