#pragma once
// The list of open folder viewers, its lock, the home folder and the folder browser settings
// the viewers read. The list holds each viewer strongly from its creation until its Close.
//
// Threads: the list operations take one re-entrant lock (Signal / Release); ViewerMng_CountViewer
// reads without it, so a walk by position must accept null past the end. The settings and the
// home folder belong to the main thread.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <QString>

class ItemStatus;
class QWidget;
class Dictionary;
class ViewerInterface;

namespace FolderViewerMng {

// Enters the list lock, re-entrant on one thread. Contention is logged: "Wait for lock"
// before waiting, "get lock" once entered. Each Signal is matched by one Release.
void Signal();
void Release();

// Holds the list lock for a scope, so that every path out releases it.
class ViewerListLock {
 public:
  ViewerListLock() { Signal(); }
  ~ViewerListLock() { Release(); }
  ViewerListLock(const ViewerListLock&) = delete;
  ViewerListLock& operator=(const ViewerListLock&) = delete;
};

int64_t ViewerMng_CountViewer();
// Null outside 0 .. count - 1.
std::shared_ptr<ViewerInterface> ViewerMng_GetViewerAtIndex(int64_t index);
// Appends the viewer (null is ignored; a viewer registered twice is listed twice).
void ViewerMng_ViewerRegisterSelf(const std::shared_ptr<ViewerInterface>& viewer);
// Removes the first entry that is this very viewer.
void ViewerMng_UnRegisterViewerSelf(const std::shared_ptr<ViewerInterface>& viewer);

// Whether a folder browser window can show the item: a pickup name or the Trash (existing or
// not), else an existing directory (a link to one included). An empty path gives false.
bool ViewerMng_IsFolderCanOpenViewer(const std::filesystem::path& item);
// The item in a new viewer; null (and no viewer left behind) when it cannot be shown, or while
// its volume has not said what it is (the viewer opens once it has: ViewerMng_OpensWhenAnswered).
std::shared_ptr<ViewerInterface> OpenNewFolderViewer(const std::filesystem::path& item);
// Whether item lies on a volume that has not said yet what it is (a folder or not; a pickup name
// and the Trash are always known): then open runs once it has said, and the user is told if it
// does not say in time. ask names the opening, one wait for each ask and item.
bool ViewerMng_OpensWhenAnswered(const std::filesystem::path& item, std::string_view ask, std::function<void()> open);

// The registered viewer whose window is frontmost in WindowOrder; null when no folder browser
// window is shown.
std::shared_ptr<ViewerInterface> GetFrontViewer();
// The first registered viewer whose current tab shows an existing folder that is item (paths
// compare exactly, never by letter case); null for none or an empty item.
std::shared_ptr<ViewerInterface> ViewerMng_GetViewerFromFolder(const std::filesystem::path& item);
// The registered viewer one of whose tabs has status as its current entry; null (and an error
// row "Fail to get viewer for Status=" + its name under "ViewerMng") when none has.
std::shared_ptr<ViewerInterface> GetViewerFromStatus(const std::shared_ptr<ItemStatus>& status);
// Selects the tab whose current entry is status, shows its window in front and redraws it.
// False, with the error row "fail for ActivateViewerForStatus: st=" + its name under "PVM",
// when no viewer holds it.
bool ActivateViewerForStatus(const std::shared_ptr<ItemStatus>& status);
// The item of the computer place (the mounted volumes); the file item of OrvelComputerFolder.
std::filesystem::path ViewerMng_Computerfolder();

// The registered viewer whose window is that very window; null for none.
std::shared_ptr<ViewerInterface> ViewerMng_GetViewerFromWindow(const QWidget* window);
// Empties the list under the lock; the viewers taken, to be released after it.
std::vector<std::shared_ptr<ViewerInterface>> ViewerMng_TakeAllViewers();

// The prefix of the browser's own entries in the preference store.
QString ViewerMng_PrefDirKey();

// The chosen home folder while it exists, else the user's home. One on a volume that may not answer
// counts as there until it has said otherwise (VolumeFacts).
std::filesystem::path ViewerMng_HomeFolder();
// Chooses an existing directory as the home folder; anything else is ignored.
void SetHomeFolder(const std::filesystem::path& item);

// Logs "全ての一覧ビューアを強制的に再描画します" under "FolderViewersMng", then rebuilds the window
// of every registered viewer in list order under the list lock. Main thread.
void RefreshAllFolderViewer();
// The program wrote file: its cached thumbnails go, and every viewer whose folder holds it drops
// the item's pictures, redraws its cell and loads its preview again. Main thread.
void NoteFileWritten(const std::filesystem::path& file);
// The viewer's window layout and current tab settings become the defaults of new windows;
// the shared defaults are then kept for storing (DefaultViewerStates). Null does nothing.
void ViewerMng_SetDefaultViewerStates(const std::shared_ptr<ViewerInterface>& viewer);
// The defaults last taken by ViewerMng_SetDefaultViewerStates; null before.
std::shared_ptr<Dictionary> DefaultViewerStates();
// Keeps states as DefaultViewerStates without applying them (the stored defaults at start-up,
// null at shut-down).
void SetDefaultViewerStates(std::shared_ptr<Dictionary> states);

// Browser settings with their start-up values; the start-up step reads the stored ones and the
// save step writes them back. Nothing announces a change: readers look when they need them.
inline bool ViewerMng_ShouldOpenInNewWindow = false;  // never stored
inline bool ShouldSaveViewerStates = true;
inline bool ShouldUseSpringFolder = true;
inline bool ShouldUseSingleViewOnOpen = false;
inline bool ShouldLoadPDF = true;
inline bool ShouldCreatePreviewResource = false;
inline bool ShouldLoadPreviewFromDataFork = true;
inline int64_t OpeningAnimationType = 0;  // stored, never read back
inline int64_t PreviewLimitFileSizeByte = 0;
// Read by the thumbnail and preview workers while the main thread may change them.
inline std::atomic<bool> ShouldSkipViewNonImgThumb{false};
inline std::atomic<bool> ShouldLoadPreviewFolder{true};

}  // namespace FolderViewerMng
