/*
 * Plugs the copy, move, trash and delete functions into the service that other layers call
 * through, and registers two task classes by name. FolderFileOps holds no state and passes each
 * call straight on. InstallServices ties the service to the scope it returns, while Register keeps
 * it for the run.
 */
#include "fileops/FileOpsRegistration.h"

#include "core/ClassRegistry.h"
#include "fileops/CopyMoveExecutor.h"
#include "fileops/FileAction.h"
#include "fileops/TBackupFile.h"
#include "fileops/TMoveFile.h"
#include "files/OrvelFolder.h"

#include <memory>

namespace FileOpsRegistration {
namespace {

class FolderFileOps : public FolderFileOpsService {
 public:
  bool IsAvailable() const override { return true; }
  int MoveFilesToTrash(const std::vector<Path>& items) override { return FileAction::MoveFilesToTrashWithUI(items); }
  int DeleteFolder(const Path& item, bool stopAtFirstFailure) override {
    return FileAction::DeleteFolder(item, stopAtFirstFailure);
  }
  int CopyMove(const std::vector<Path>& items, const Path& target, bool copy, bool rename, bool showErrors) override {
    return CopyMoveExecutor::CopyMove(items, target, copy, rename, showErrors);
  }
};

}  // namespace

ServiceScope InstallServices() { return FolderFileOpsService::Install(std::make_shared<FolderFileOps>()); }

void Register() {
  // Without KeepForRun the temporary scope would end with this statement and take the service away
  // again.
  InstallServices().KeepForRun();
  ClassRegistry::RegisterNamedClass(QStringLiteral("TBackupFile"), TaskFactory<TBackupFile>());
  ClassRegistry::RegisterNamedClass(QStringLiteral("TMoveFile"), TaskFactory<TMoveFile>());
}

}  // namespace FileOpsRegistration
