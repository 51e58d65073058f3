#pragma once
// Decides whether an item may be renamed in the rename sheet, and opens the sheet. Main thread.
#include <QString>
#include <memory>

class OrvelFile;
class QWidget;

namespace FNameEditor {

// Opens a WinFileNameEdit on parent for item, with head as its head line when not empty. Does
// nothing, silently, for a nil parent or item, a missing, invisible or locked item, one whose name
// the program or the desktop relies on (SpFolders::IsReserved), or one whose
// display name is neither its name nor the start of it (a localised name). The sheet works on
// the item itself: a symbolic link is renamed, never its target. Returns without waiting.
void OpenEditor(QWidget* parent, const std::shared_ptr<OrvelFile>& item, const QString& head);

}  // namespace FNameEditor
