#include "files/TReloadOrvelFolder.h"

#include "core/LogMng.h"
#include "core/MainThread.h"
#include "files/OrvelFolderLoader.h"
#include "messages/MC.h"
#include "tasks/MainThreadCallbackExecutor.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

// Drops a strong reference on the main thread. Queued ahead of the hand-over, so that the
// hand-over finds the folder gone when nothing else held it.
void ReleaseOnMainThread(std::shared_ptr<OrvelFolder>& folder) {
  if (!folder || MainThread::IsMainThread()) return;
  MainThread::Post([held = std::move(folder)]() mutable { held.reset(); });
}

// The listing kept the objects of the contents it started from. The folder may have taken in
// others since (an entry that followed its file to a new name): at a path the listing holds,
// such an object stands in for the one the listing made, so that its selection and focus stay.
void KeepItemsTakenInMeanwhile(OrvelFolder::FileList& listed, const OrvelFolder::FileList& startedFrom,
                               const OrvelFolder::FileList& now) {
  if (now == startedFrom) return;
  const std::unordered_set<const OrvelFile*> known = [&] {
    std::unordered_set<const OrvelFile*> items;
    for (const auto& item : startedFrom) items.insert(item.get());
    return items;
  }();
  std::unordered_map<std::string, std::shared_ptr<OrvelFile>> taken;
  for (const auto& item : now)
    if (item && !known.contains(item.get())) taken.emplace(item->StoredTarget().native(), item);
  if (taken.empty()) return;
  for (auto& item : listed) {
    if (!item) continue;
    if (const auto found = taken.find(item->StoredTarget().native()); found != taken.end()) item = found->second;
  }
}

}  // namespace

TReloadOrvelFolder::TReloadOrvelFolder(const std::shared_ptr<OrvelFolder>& folder,
                                       std::shared_ptr<OrvelFolderLoader> loader)
    : paramFolder_(folder),
      paramLoader_(std::move(loader)),
      startedFrom_(folder->GetContentsCopy()) {
  SetTelling(Telling::Quiet);  // the folder keeps its contents when a reload fails
}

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
      loader->ReloadAsOrvelFile(folder->TrueFolderItem(), startedFrom_));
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
  if (folder) {
    const std::shared_ptr<Task> current = folder->Updater();
    if (current && current.get() != this) return;
  }
  std::shared_ptr<OrvelFolder::FileList> items = std::move(folderContents_);
  const OrvelFolder::FileList startedFrom = std::move(startedFrom_);
  if (!folder || !items) return;
  KeepItemsTakenInMeanwhile(*items, startedFrom, folder->GetContentsCopy());
  folder->SetContents(std::move(items), true);
}
