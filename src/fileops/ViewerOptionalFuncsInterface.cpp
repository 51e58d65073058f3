#include "fileops/ViewerOptionalFuncsInterface.h"

#include "fileops/FNameEditor.h"
#include "fileops/FileAction.h"
#include "fileops/ViewerWindowIF.h"
#include "files/OrvelFile.h"
#include "messages/MC.h"
#include "osbridge/TrashPlaces.h"

#include <utility>

namespace ViewerOptionalFuncsInterface {

namespace {

EditNameFunction gEditName;  // main thread only; empty = the default

}  // namespace

void ViewerOFI_EditName(const std::shared_ptr<ViewerWindowIF>& viewer, const std::shared_ptr<OrvelFile>& item,
                        const QString& head) {
  // An entry of a trash keeps its name, which its record knows it by: told at once, before a
  // name is asked for (the menus do not offer it; a click that rests on the name reaches here).
  if (item) {
    const std::filesystem::path entry = item->FolderItem();
    if (TrashPlaces::TakesNoNewItem(entry.parent_path()) && FileAction::RefusedInTrash(MC::Change(), entry)) return;
  }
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
