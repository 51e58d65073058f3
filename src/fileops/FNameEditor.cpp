#include "fileops/FNameEditor.h"

#include "core/StringUtil.h"
#include "fileops/WinFileNameEdit.h"
#include "files/OrvelFile.h"
#include "files/SpFolders.h"
#include "osbridge/FileFacts.h"

namespace FNameEditor {

void OpenEditor(QWidget* parent, const std::shared_ptr<OrvelFile>& item, const QString& head) {
  if (parent == nullptr || !item || !item->Exists()) return;
  const OrvelFile::Path f = item->FolderItem();
  if (!FileFacts::IsVisible(f) || FileFacts::IsLocked(f) || SpFolders::IsReserved(f)) return;
  const QString name = FileFacts::Name(f);
  const QString displayName = FileFacts::DisplayName(f);
  if (!StringUtil::Equals(name, displayName)) {
    // A display name that hides the extension is the start of the name; anything else (a
    // localised name) is not what the user would be renaming.
    const QString normalName = StringUtil::GetNormalizedString(name);
    const QString normalDisplay = StringUtil::GetNormalizedString(displayName);
    if (!normalName.startsWith(normalDisplay, Qt::CaseInsensitive)) return;
  }
  auto* sheet = new WinFileNameEdit(parent);  // owned by parent; deletes itself on close
  sheet->SetFile(parent, MakeFile<OrvelFile>(item->TrueFolderItem()), head);
}

}  // namespace FNameEditor
