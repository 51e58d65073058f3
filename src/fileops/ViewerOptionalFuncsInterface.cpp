#include "fileops/ViewerOptionalFuncsInterface.h"

#include "fileops/FNameEditor.h"
#include "fileops/ViewerWindowIF.h"

namespace ViewerOptionalFuncsInterface {

namespace {

EditNameFunction gEditName;  // main thread only; empty = the default

}  // namespace

void ViewerOFI_EditName(const std::shared_ptr<ViewerWindowIF>& viewer, const std::shared_ptr<OrvelFile>& item,
                        const QString& head) {
  if (gEditName) {
    gEditName(viewer, item, head);
    return;
  }
  if (!viewer || !item) return;
  QWidget* window = viewer->ViewerWindow();
  if (window == nullptr) return;
  FNameEditor::OpenEditor(window, item, head);
}

void SetEditNameFunction(EditNameFunction function) { gEditName = std::move(function); }

}  // namespace ViewerOptionalFuncsInterface
