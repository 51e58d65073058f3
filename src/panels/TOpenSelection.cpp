#include "panels/TOpenSelection.h"

#include "viewer/ViewerInterface.h"
#include "viewer/ViewerOptionalFuncsInterface.h"

TOpenSelection::TOpenSelection(const std::shared_ptr<ViewerInterface>& viewer) : VIF(viewer) {}

Variant TOpenSelection::RunTask(const Variant& /*param*/) {
  if (const std::shared_ptr<ViewerInterface> viewer = VIF.lock()) {
    ViewerOptionalFuncsInterface::ViewerOFI_Open(viewer, false);
    viewer->Redraw(true);
  }
  return Variant();
}
