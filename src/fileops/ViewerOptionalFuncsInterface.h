#pragma once
// Viewer commands that the file operations start. Each is a replaceable function so that the
// viewer framework can put its own in place; the default is what every viewer does. Main thread.
#include <QString>
#include <functional>
#include <memory>

class OrvelFile;
class ViewerWindowIF;

namespace ViewerOptionalFuncsInterface {

// Opens the rename sheet for item on the viewer's window (FNameEditor::OpenEditor), with head
// as its head line when not empty. Nothing happens for a nil viewer or item, or a viewer without
// a window.
void ViewerOFI_EditName(const std::shared_ptr<ViewerWindowIF>& viewer, const std::shared_ptr<OrvelFile>& item,
                        const QString& head);

using EditNameFunction = std::function<void(const std::shared_ptr<ViewerWindowIF>& viewer,
                                            const std::shared_ptr<OrvelFile>& item, const QString& head)>;
// Replaces ViewerOFI_EditName; nullptr restores the default.
void SetEditNameFunction(EditNameFunction function);

}  // namespace ViewerOptionalFuncsInterface
