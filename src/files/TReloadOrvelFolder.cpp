#include "files/TReloadOrvelFolder.h"

#include "core/CallbackTarget.h"
#include "core/LogMng.h"
#include "files/OrvelFolderLoader.h"
#include "messages/MC.h"
#include "tasks/MainThreadCallbackExecutor.h"

namespace {

// Carries a finished listing to the main thread and hands it to the folder if it is still open.
class ReloadResult : public CallbackTarget {
 public:
  ReloadResult(std::weak_ptr<Task> task, std::weak_ptr<OrvelFolder> folder, std::shared_ptr<OrvelFolder::FileList> items)
      : task_(std::move(task)), folder_(std::move(folder)), items_(std::move(items)) {}

  const MethodTable& CallbackMethods() const override {
    static const MethodTable table = {{"Land", 0, [](CallbackTarget& t, const VariantArray&) -> Variant {
                                         auto& self = Self<ReloadResult>(t);
                                         // A newer change may have cancelled the task while this was queued.
                                         auto task = self.task_.lock();
                                         if (task && task->IsCanceled()) return {};
                                         if (auto folder = self.folder_.lock()) folder->SetContents(self.items_, true);
                                         return {};
                                       }}};
    return table;
  }

 private:
  std::weak_ptr<Task> task_;
  std::weak_ptr<OrvelFolder> folder_;
  std::shared_ptr<OrvelFolder::FileList> items_;
};

}  // namespace

TReloadOrvelFolder::TReloadOrvelFolder(const std::shared_ptr<OrvelFolder>& folder,
                                       std::shared_ptr<OrvelFolderLoader> loader)
    : folder_(folder), loader_(std::move(loader)), oldItems_(folder->GetContentsCopy()) {}

void TReloadOrvelFolder::Open() {
  SetTaskName(MC::FillMsg(QStringLiteral("<1:target>の更新"), MC::Folder()));
  SetTaskInfo(MC::Running_r());
}

Variant TReloadOrvelFolder::RunTask(const Variant&) {
  std::shared_ptr<OrvelFolder> folder = folder_.lock();
  if (!folder) {
    LogMng::AddToLog(QStringLiteral("TReloadOrvelFolder"), QStringLiteral("Target folder already closed."));
    return {};
  }
  std::shared_ptr<OrvelFolderLoader> loader = loader_ ? loader_ : OrvelFolderLoader::CreateDefault();
  auto items = std::make_shared<OrvelFolder::FileList>(loader->ReloadAsOrvelFile(folder->TrueFolderItem(), oldItems_));
  folder.reset();  // the main thread may close the folder while the result travels
  if (IsCanceled()) return {};
  auto result = std::make_shared<ReloadResult>(weak_from_this(), folder_, std::move(items));
  MainThreadCallbackExecutor::Execute(std::make_shared<MivoCallback>(result, QStringLiteral("Land"), nullptr, false));
  return {};
}
