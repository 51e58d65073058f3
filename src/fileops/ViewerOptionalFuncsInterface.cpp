#include "fileops/ViewerOptionalFuncsInterface.h"

#include "fileops/FNameEditor.h"
#include "fileops/ViewerWindowIF.h"

#include <utility>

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

ServiceScope ReplaceEditName(EditNameFunction function) {
  EditNameFunction previous = std::exchange(gEditName, std::move(function));
  return ServiceScope([previous = std::move(previous)] { gEditName = previous; });
}

}  // namespace ViewerOptionalFuncsInterface
