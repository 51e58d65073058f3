#include "fileops/FileOpsRegistration.h"

#include "core/ClassRegistry.h"
#include "fileops/CopyMoveExecutor.h"
#include "fileops/FileAction.h"
#include "fileops/TBackupFile.h"
#include "fileops/TMoveFile.h"
#include "files/OrvelFolder.h"

namespace FileOpsRegistration {

void Register() {
  OrvelFolder::SetMoveFilesToTrashHandler(&FileAction::MoveFilesToTrash);
  OrvelFolder::SetDeleteFolderHandler(&FileAction::DeleteFolder);
  ClassRegistry::RegisterNamedClass(QStringLiteral("TBackupFile"), TaskFactory<TBackupFile>());
  ClassRegistry::RegisterNamedClass(QStringLiteral("TMoveFile"), TaskFactory<TMoveFile>());
  CopyMoveExecutor::RegisterAsDropHandler();
}

}  // namespace FileOpsRegistration
