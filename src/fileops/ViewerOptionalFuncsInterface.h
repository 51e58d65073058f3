#pragma once
// Viewer commands that the file operations start; the default is what every viewer does.
// Main thread.
#include "core/ServiceSlot.h"

#include <QString>
#include <functional>
#include <memory>

class OrvelFile;
class ViewerWindowIF;

namespace ViewerOptionalFuncsInterface {

// Opens the rename sheet for item on the viewer's window (FNameEditor::OpenEditor), with head
// as its head line when not empty. Nothing happens for a nil viewer or item, or a viewer without
// a window. An entry of a trash is refused, told at once (FileAction::RefusedInTrash), before any
// sheet, the replacement's included.
void ViewerOFI_EditName(const std::shared_ptr<ViewerWindowIF>& viewer, const std::shared_ptr<OrvelFile>& item,
                        const QString& head);

using EditNameFunction = std::function<void(const std::shared_ptr<ViewerWindowIF>& viewer,
                                            const std::shared_ptr<OrvelFile>& item, const QString& head)>;
// Replaces ViewerOFI_EditName until the scope ends (tests: the rename sheet waits for the user).
[[nodiscard]] ServiceScope ReplaceEditName(EditNameFunction function);

}  // namespace ViewerOptionalFuncsInterface
