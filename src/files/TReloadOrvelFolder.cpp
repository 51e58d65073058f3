#include "files/TReloadOrvelFolder.h"

#include "core/LogMng.h"
#include "core/MainThread.h"
#include "files/OrvelFolderLoader.h"
#include "messages/MC.h"
#include "tasks/MainThreadCallbackExecutor.h"

namespace {

// Drops a strong reference on the main thread. Queued ahead of the hand-over, so that the
// hand-over finds the folder gone when nothing else held it.
void ReleaseOnMainThread(std::shared_ptr<OrvelFolder>& folder) {
  if (!folder || MainThread::IsMainThread()) return;
  MainThread::Post([held = std::move(folder)]() mutable { held.reset(); });
}

}  // namespace

TReloadOrvelFolder::TReloadOrvelFolder(const std::shared_ptr<OrvelFolder>& folder,
                                       std::shared_ptr<OrvelFolderLoader> loader)
    : paramFolder_(folder),
      paramLoader_(std::move(loader)),
      folderContents_(std::make_shared<OrvelFolder::FileList>(folder->GetContentsCopy())) {}

const CallbackTarget::MethodTable& TReloadOrvelFolder::CallbackMethods() const {
  static const MethodTable table = {
      {QStringLiteral("SetNewContentsToOrvelFolder"), 0, [](CallbackTarget& t, const VariantArray&) -> Variant {
         Self<TReloadOrvelFolder>(t).SetNewContentsToOrvelFolder();
         return {};
       }}};
  return table;
}

void TReloadOrvelFolder::Open() { SetTaskName(MC::FillMsg(QStringLiteral("<1:target>の更新"), MC::Folder())); }

Variant TReloadOrvelFolder::RunTask(const Variant&) {
  SetTaskInfo(MC::Running_r());
  std::shared_ptr<OrvelFolder> folder = paramFolder_.lock();
  if (!folder) {
    LogMng::AddToLog(QStringLiteral("TReloadOrvelFolder"), QStringLiteral("Target folder already closed."));
    return {};
  }
  struct Release {
    std::shared_ptr<OrvelFolder>& folder;
    ~Release() { ReleaseOnMainThread(folder); }
  } release{folder};
  if (!folder->Exists()) return {};
  const std::shared_ptr<OrvelFolderLoader> loader = paramLoader_ ? paramLoader_ : OrvelFolderLoader::CreateDefault();
  folderContents_ = std::make_shared<OrvelFolder::FileList>(
      loader->ReloadAsOrvelFile(folder->TrueFolderItem(), folderContents_ ? *folderContents_ : OrvelFolder::FileList()));
  if (IsCanceled()) return {};
  ReleaseOnMainThread(folder);
  auto self = std::static_pointer_cast<TReloadOrvelFolder>(shared_from_this());
  MainThreadCallbackExecutor::Execute(MivoCallback::Create(self, QStringLiteral("SetNewContentsToOrvelFolder")));
  return {};
}

void TReloadOrvelFolder::SetNewContentsToOrvelFolder() {
  // A newer change may have cancelled the task while its result travelled, or replaced it after it
  // finished (too late to cancel): either way that result is stale.
  if (IsCanceled()) return;
  std::shared_ptr<OrvelFolder> folder = paramFolder_.lock();
  if (folder && folder->Updater().get() != this) return;
  std::shared_ptr<OrvelFolder::FileList> items = std::move(folderContents_);
  if (folder && items) folder->SetContents(std::move(items), true);
}
