/*
 * Keeps the shared list of registered viewers behind one recursive lock and finds viewers in it by
 * position, window, folder or history entry. Opening a folder first settles whether its volume has
 * answered, then whether the item can be shown, and only then makes a viewer. Searches of the list
 * go in registration order and hand back a strong pointer, so the viewer found outlives the lock.
 * The home folder and the default viewer states sit beside the list and are not covered by its
 * lock.
 */
#include "viewer/FolderViewerMng.h"

#include "viewer/ItemStatusTable.h"
#include "viewer/OrvelViewersMng.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerWindowStatus.h"

#include "core/ErrMng.h"
#include "core/LogMng.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "files/PathIdentity.h"
#include "files/SpFolders.h"
#include "files/ThumbnailMaker.h"
#include "osbridge/FileFacts.h"
#include "osbridge/VolumeFacts.h"
#include "widgets/WindowOrder.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Recursive because viewers are called with it held, as in RefreshAllFolderViewer, and may come
// back into the list functions on the same thread.
std::recursive_mutex g_viewerListMutex;
std::vector<std::shared_ptr<ViewerInterface>> g_viewerList;  // guarded by g_viewerListMutex
// Set from the list's size under the lock after each change, so that it can be read without the
// lock; the value may be out of date by the time it is used.
std::atomic<int64_t> g_viewerCount{0};
std::filesystem::path g_homeFolder;
std::shared_ptr<Dictionary> g_defaultViewerStates;  // main thread

// Links followed; on the main thread, one on a volume that may not answer is a folder once it
// has said so.
bool IsDirectory(const std::filesystem::path& item) { return FileFacts::IsFolder(item); }

}  // namespace

void FolderViewerMng::Signal() {
  // Returns with the lock held. A thread that already owns it gets it again here, so nested
  // entries do not normally reach the log lines.
  if (g_viewerListMutex.try_lock())
    return;
  LogMng::AddToLog(QStringLiteral("FolderViewerMng"), QStringLiteral("Wait for lock"));
  g_viewerListMutex.lock();
  LogMng::AddToLog(QStringLiteral("ForlderViewerMng"), QStringLiteral("get lock"));
}

// Gives back one level only; other threads get in once the outermost Signal is matched. Must run
// on the thread that entered.
void FolderViewerMng::Release() { g_viewerListMutex.unlock(); }

int64_t FolderViewerMng::ViewerMng_CountViewer() { return g_viewerCount.load(); }

std::shared_ptr<ViewerInterface> FolderViewerMng::ViewerMng_GetViewerAtIndex(int64_t index) {
  ViewerListLock lock;
  // Tested under the lock because the caller's count may be old: with a count of 3 read before
  // another thread removed a viewer, index 2 gives null.
  if (index < 0 || index >= static_cast<int64_t>(g_viewerList.size()))
    return nullptr;
  return g_viewerList[static_cast<size_t>(index)];
}

void FolderViewerMng::ViewerMng_ViewerRegisterSelf(const std::shared_ptr<ViewerInterface>& viewer) {
  if (!viewer)
    return;
  ViewerListLock lock;
  g_viewerList.push_back(viewer);
  g_viewerCount = static_cast<int64_t>(g_viewerList.size());
}

void FolderViewerMng::ViewerMng_UnRegisterViewerSelf(const std::shared_ptr<ViewerInterface>& viewer) {
  if (!viewer)
    return;
  std::shared_ptr<ViewerInterface> removed;  // released after the lock
  {
    ViewerListLock lock;
    const auto it = std::find(g_viewerList.begin(), g_viewerList.end(), viewer);
    if (it == g_viewerList.end())
      return;
    // The list's reference may be the last one; without this copy, erase could run the viewer's
    // destructor while the lock is held.
    removed = *it;
    g_viewerList.erase(it);
    g_viewerCount = static_cast<int64_t>(g_viewerList.size());
  }
}

bool FolderViewerMng::ViewerMng_IsFolderCanOpenViewer(const std::filesystem::path& item) {
  if (item.empty())
    return false;
  // The Trash opens also before the home trash was ever made: it shows the other volumes' trashes.
  return OrvelFolderMng::IsPickupName(item) || OrvelFolderMng::IsTrash(item) || IsDirectory(item);
}

bool FolderViewerMng::ViewerMng_OpensWhenAnswered(const std::filesystem::path& item, std::string_view ask,
                                                  std::function<void()> open) {
  // False means there is nothing to wait for, not that the item can be opened. A Stat with a value
  // counts as an answer even when it says that the item does not exist.
  if (item.empty() || OrvelFolderMng::IsPickupName(item) || OrvelFolderMng::IsTrash(item) || VolumeFacts::Stat(item))
    return false;
  // The key joins ask and path, as in "open folder window:/mnt/a". The lambdas hold copies of item
  // because they may run after this call has returned.
  VolumeFacts::WhenAnswered(
      std::string(ask) + ":" + item.native(), [item] { return VolumeFacts::Stat(item).has_value(); }, std::move(open),
      [item] { OrvelViewersMng::TellCannotOpen(item); });
  return true;
}

std::shared_ptr<ViewerInterface> FolderViewerMng::OpenNewFolderViewer(const std::filesystem::path& item) {
  // A folder on a volume that has not answered yet opens once it answers; the user is told when
  // it turns out not to be one.
  if (ViewerMng_OpensWhenAnswered(item, "open folder window", [item] {
        // The first caller has already had its null, so a failure of this later attempt can only
        // be told to the user.
        if (!OpenNewFolderViewer(item)) OrvelViewersMng::TellCannotOpen(item);
      }))
    return nullptr;
  if (!ViewerMng_IsFolderCanOpenViewer(item))
    return nullptr;
  std::shared_ptr<ViewerInterface> viewer = ViewerInterface::Create();
  if (viewer->Open(OrvelFolderMng::NewOrvelFolderForMainView(item)))
    return viewer;
  // Dropping the pointer would not be enough: the list holds a viewer from its creation until its
  // Close.
  viewer->Close();
  return nullptr;
}

std::filesystem::path FolderViewerMng::ViewerMng_HomeFolder() {
  if (g_homeFolder.empty())
    return SpFolders::HomeFolder();
  // One on a volume that has not answered yet stays chosen: its window lists it when it answers.
  const std::optional<VolumeFacts::Facts> facts = VolumeFacts::Stat(g_homeFolder);
  // No facts means not answered yet, which keeps the choice. When the folder is missing,
  // g_homeFolder is left as it is, so the choice counts again once the folder is back.
  if (!facts || facts->exists)
    return g_homeFolder;
  return SpFolders::HomeFolder();
}

void FolderViewerMng::SetHomeFolder(const std::filesystem::path& item) {
  // A refused item leaves the earlier choice in place.
  if (!item.empty() && IsDirectory(item))
    g_homeFolder = item;
}

std::shared_ptr<ViewerInterface> FolderViewerMng::GetFrontViewer() {
  for (QWidget* window : WindowOrder::FrontToBack()) {
    auto* viewerWindow = dynamic_cast<ViewerBaseWindow*>(window);
    if (!viewerWindow) continue;
    // Taken anew for each window, after the window order was read. A viewer window that is not in
    // the list is passed over and the search goes on behind it.
    ViewerListLock lock;
    for (const std::shared_ptr<ViewerInterface>& viewer : g_viewerList)
      if (viewer && viewer->ViewerWindow() == viewerWindow) return viewer;
  }
  return nullptr;
}

std::shared_ptr<ViewerInterface> FolderViewerMng::ViewerMng_GetViewerFromFolder(const std::filesystem::path& item) {
  if (item.empty()) return nullptr;
  ViewerListLock lock;
  for (const std::shared_ptr<ViewerInterface>& viewer : g_viewerList) {
    const std::shared_ptr<OrvelFolder> folder = viewer ? viewer->Folder() : nullptr;
    // A viewer whose folder no longer exists is passed over even when its path matches.
    if (folder && folder->Exists() && PathIdentity::Same(folder->FolderItem(), item)) return viewer;
  }
  return nullptr;
}

namespace {

// The tab of viewer whose current entry is status; -1 when none.
int64_t TabHolding(const std::shared_ptr<ViewerInterface>& viewer, const std::shared_ptr<ItemStatus>& status) {
  const std::shared_ptr<ViewerWindowStatus> windowStatus = viewer ? viewer->Status() : nullptr;
  const std::shared_ptr<ItemStatusTable> table = windowStatus ? windowStatus->StatusTable() : nullptr;
  if (!table) return -1;
  for (int64_t i = 0; i < table->StackCount(); ++i) {
    const std::shared_ptr<ItemStatusStack> stack = table->GetAt(i);
    // Compares the pointer with each tab's current entry only, so an entry in a tab's back or
    // forward history is not found.
    if (stack && stack->CrStatus() == status) return i;
  }
  return -1;
}

QString NameOf(const std::shared_ptr<ItemStatus>& status) { return status ? status->GetDisplayName() : QString(); }

}  // namespace

std::shared_ptr<ViewerInterface> FolderViewerMng::GetViewerFromStatus(const std::shared_ptr<ItemStatus>& status) {
  if (status) {
    ViewerListLock lock;
    for (const std::shared_ptr<ViewerInterface>& viewer : g_viewerList)
      if (TabHolding(viewer, status) >= 0) return viewer;
  }
  ErrMng::LogError(QStringLiteral("ViewerMng"), QStringLiteral("Fail to get viewer for Status=") + NameOf(status));
  return nullptr;
}

bool FolderViewerMng::ActivateViewerForStatus(const std::shared_ptr<ItemStatus>& status) {
  const std::shared_ptr<ViewerInterface> viewer = status ? GetViewerFromStatus(status) : nullptr;
  // A null status leaves viewer null, for which TabHolding gives -1, so it ends in the same
  // failure branch as an entry not found. An entry not found logs two rows, the first from
  // GetViewerFromStatus.
  const int64_t tab = TabHolding(viewer, status);
  if (tab < 0) {
    ErrMng::LogError(QStringLiteral("PVM"), QStringLiteral("fail for ActivateViewerForStatus: st=") + NameOf(status));
    return false;
  }
  // Status and StatusTable are not tested again: TabHolding has just reached the tab through them.
  // The tab changes first so that the redraw shows the chosen entry.
  viewer->Status()->StatusTable()->ChangeStack(tab);
  WindowOrder::ShowInFront(viewer->ViewerWindow());
  viewer->Redraw(true);
  return true;
}

std::filesystem::path FolderViewerMng::ViewerMng_Computerfolder() {
  return OrvelFolderMng::NewOrvelFolder("/Volumes")->TrueFolderItem();
}
void FolderViewerMng::NoteFileWritten(const std::filesystem::path& file) {
  // Goes before the redraws, which could otherwise pick up the old thumbnail again.
  ThumbnailMaker::Forget(file);
  // A copy, so that no lock is held while the viewers redraw.
  std::vector<std::shared_ptr<ViewerInterface>> viewers;
  {
    ViewerListLock lock;
    viewers = g_viewerList;
  }
  for (const std::shared_ptr<ViewerInterface>& viewer : viewers) {
    const std::shared_ptr<OrvelFolder> folder = viewer ? viewer->Folder() : nullptr;
    if (!folder) continue;
    for (const std::shared_ptr<OrvelFile>& item : folder->GetContentsCopy()) {
      // The walk does not stop at a match, so each entry equal to file is refreshed.
      if (!item || !item->Equals(file)) continue;
      item->ReleaseImg();
      viewer->RequestFileViewRedraw(item);
      if (ViewerBaseWindow* window = viewer->ViewerWindow()) window->ForeceUpdateContents();
    }
  }
}

void FolderViewerMng::RefreshAllFolderViewer() {
  LogMng::AddToLog(QStringLiteral("FolderViewersMng"), QStringLiteral("全ての一覧ビューアを強制的に再描画します"));
  ViewerListLock lock;
  // The lock stays held during the rebuilds, but being recursive it does not stop this thread from
  // changing the list. The copy keeps the walk valid and the viewers alive if that happens.
  const std::vector<std::shared_ptr<ViewerInterface>> viewers = g_viewerList;  // a window's close may reach the list
  for (const std::shared_ptr<ViewerInterface>& viewer : viewers)
    viewer->Reflesh();
}

void FolderViewerMng::ViewerMng_SetDefaultViewerStates(const std::shared_ptr<ViewerInterface>& viewer) {
  if (!viewer)
    return;
  // Must come before GetDefaults, which returns the shared defaults that this call has just set.
  viewer->Status()->ToDefault(true);
  g_defaultViewerStates = ViewerWindowStatus::GetDefaults(true);
}

std::shared_ptr<Dictionary> FolderViewerMng::DefaultViewerStates() { return g_defaultViewerStates; }

void FolderViewerMng::SetDefaultViewerStates(std::shared_ptr<Dictionary> states) {
  g_defaultViewerStates = std::move(states);
}

std::shared_ptr<ViewerInterface> FolderViewerMng::ViewerMng_GetViewerFromWindow(const QWidget* window) {
  // Without this test a null window would match a registered viewer that has no window.
  if (!window) return nullptr;
  ViewerListLock lock;
  for (const std::shared_ptr<ViewerInterface>& viewer : g_viewerList)
    if (viewer && static_cast<const QWidget*>(viewer->ViewerWindow()) == window) return viewer;
  return nullptr;
}

std::vector<std::shared_ptr<ViewerInterface>> FolderViewerMng::ViewerMng_TakeAllViewers() {
  ViewerListLock lock;
  std::vector<std::shared_ptr<ViewerInterface>> taken;
  // The swap releases no viewer under the lock; that is left to the caller's vector. A taken
  // viewer that unregisters later is not found, which does no harm.
  taken.swap(g_viewerList);
  g_viewerCount = 0;
  return taken;
}

QString FolderViewerMng::ViewerMng_PrefDirKey() { return QStringLiteral("FolderViewerMng:"); }
