#include "panels/TOpenSelection.h"

#include "viewer/PanelRequestsIF.h"
#include "viewer/ViewerInterface.h"

TOpenSelection::TOpenSelection(const std::shared_ptr<ViewerInterface>& viewer) : VIF(viewer) {
  SetTelling(Telling::Quiet);  // the window's open command tells of what it cannot open
}

Variant TOpenSelection::RunTask(const Variant& /*param*/) {
  if (const std::shared_ptr<ViewerInterface> viewer = VIF.lock()) {
    if (PanelRequestsIF* window = PanelRequestsOf(viewer)) window->PanelRequest_Open();
    viewer->Redraw(true);
  }
  return Variant();
}
