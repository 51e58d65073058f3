#include "viewer/ViewerContentsUpdater.h"

#include "viewer/FolderViewerMng.h"
#include "viewer/TLoadFilePreview.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FileSystemType.h"
#include "osbridge/FileWatcher.h"
#include "tasks/TaskMng.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kFirstTickMs = 5;
constexpr int kAfterUpdateMs = 250;
constexpr int kAfterQuietMs = 700;
constexpr int kStatusChangeMs = 1;
// Below 5: the loader's workers yield to the user interface.
constexpr int kLoaderPriority = 4;

int LoaderThreads() {
  const int64_t setting = OrvelFolderMng::LoadPreviewWithGCDMaxThread();
  return setting >= 1 && setting <= 16 ? static_cast<int>(setting) : 4;
}

// The folder's path as stored: asked at every tick, it must not ask the disk (FolderItem would).
std::string FolderPathText(OrvelFolder& folder) { return folder.StoredTargetText(); }

// The icon size of the current tab entry.
int64_t CurrentIconSize(ViewerInterface& viewer) {
  const std::shared_ptr<ViewerStatus> entry = viewer.Status()->GetStatus();
  if (!entry) throw NilObjectException(QStringLiteral("ViewerContentsUpdater: the viewer has no current entry"));
  return entry->IconSize;
}

bool WatchSeesEveryChange(const std::filesystem::path& item) {
  const std::optional<FileSystemType::Traits> traits = FileSystemType::OfItem(item);
  return traits && traits->watchSeesEveryChange;
}

// The one watch of the folders every window shows: the system gives a user few watch
// instances, and windows on the same folder share its watch. Main thread.
class FolderWatch {
 public:
  // Reports the item's changes to updater from now on; false when the system will not watch it,
  // or its watch would not see every change (a network or FUSE volume, written behind it).
  bool Add(ViewerContentsUpdater* updater, const std::filesystem::path& item) {
    // A watch the system ended (the item removed) is taken up again.
    if (!Watcher().Watches(item) && !(WatchSeesEveryChange(item) && Watcher().Add(item))) return false;
    told_[item.native()].insert(updater);
    return true;
  }
  void Remove(ViewerContentsUpdater* updater, const std::filesystem::path& item) {
    const auto found = told_.find(item.native());
    if (found == told_.end()) return;
    found->second.erase(updater);
    if (!found->second.empty()) return;
    told_.erase(found);
    if (watcher_) watcher_->Remove(item);
  }
  bool Watches(const std::filesystem::path& item) const { return watcher_ && watcher_->Watches(item); }

 private:
  FileWatcher& Watcher() {
    // Owned by the application object, like every watch of the program.
    if (!watcher_)
      watcher_ = new FileWatcher([this](const std::filesystem::path& item) { Tell(item); },
                                 QCoreApplication::instance());
    return *watcher_;
  }
  void Tell(const std::filesystem::path& item) {
    const auto found = told_.find(item.native());
    if (found == told_.end()) return;
    // Copied: a restart may close a window, whose updater then leaves the set.
    const std::set<ViewerContentsUpdater*> told = found->second;
    for (ViewerContentsUpdater* updater : told) updater->ChangeReported();
  }

  QPointer<FileWatcher> watcher_;
  std::map<std::string, std::set<ViewerContentsUpdater*>> told_;
};

FolderWatch& SharedWatch() {
  static FolderWatch watch;
  return watch;
}

void LogUpdater(const QString& message) { LogMng::AddToLog(QStringLiteral("ViewerContentsUpdater"), message); }
void LogVCU(const QString& message) { LogMng::AddToLog(QStringLiteral("VCU"), message); }

}  // namespace

ViewerContentsUpdater::ViewerContentsUpdater(const std::shared_ptr<ViewerInterface>& viewer)
    : ViewerSelfInterface(viewer), loaderThreads_(LoaderThreads()), answers_([this] {
        lateAnswers_ = true;
        Restart();
      }) {
  LoaderTM_ = std::make_shared<TaskMng>(loaderThreads_, kLoaderPriority);
  LoaderTM_->ShouldShowTaskViewer = false;
  if (viewer) LastTotalSeconds = viewer->Folder()->GetLastLoadTime();
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] { ErrMng::Guarded([this] { Event_Action(); }); });
  Arm(kFirstTickMs);
}

ViewerContentsUpdater::~ViewerContentsUpdater() { Close(); }

bool ViewerContentsUpdater::MayHaveChanged() const {
  return changeReported_ || watched_.empty() || !SharedWatch().Watches(watched_.front());
}

void ViewerContentsUpdater::ChangeReported() {
  changeReported_ = true;
  Restart();
}

void ViewerContentsUpdater::Watch(const std::vector<std::filesystem::path>& items) {
  std::vector<std::filesystem::path> watched;
  // The folder itself unwatched: it is looked at at every tick, and nothing else is watched.
  if (!items.empty() && SharedWatch().Add(this, items.front())) {
    watched.push_back(items.front());
    for (size_t i = 1; i < items.size(); ++i)
      if (SharedWatch().Add(this, items[i])) watched.push_back(items[i]);
  }
  for (const std::filesystem::path& item : watched_)
    if (std::find(watched.begin(), watched.end(), item) == watched.end()) SharedWatch().Remove(this, item);
  watched_ = std::move(watched);
  // What changed before the watch began is looked at once more.
  changeReported_ = true;
}

void ViewerContentsUpdater::Arm(int milliseconds) {
  timer_.stop();
  timer_.setInterval(milliseconds);
  if (!manualTicks_) timer_.start();
}

void ViewerContentsUpdater::Restart() { Arm(kStatusChangeMs); }

bool ViewerContentsUpdater::IsQuiet() const { return !IsRunning_ && timer_.interval() == kAfterQuietMs; }

void ViewerContentsUpdater::SetManualTicks(bool manual) {
  manualTicks_ = manual;
  if (manual) timer_.stop();
}

void ViewerContentsUpdater::Event_Action() {
  const std::shared_ptr<ViewerInterface> viewer = ViewerSelfInterface.lock();
  if (!viewer || viewer->IsClosed()) {
    Close();
    return;
  }
  try {
    const bool changed = IsChanged(*viewer);
    if (changed || ForceUpdateNext) {
      LogUpdater(QStringLiteral("StartUpdate"));
      Update();
      viewer->Redraw(true);
      ForceUpdateNext = false;
      Arm(kAfterUpdateMs);
    } else {
      if (IsRunning_ && !LoaderTM_->IsRunning()) {
        IsRunning_ = false;
        LogUpdater(QStringLiteral("EndUpdate"));
      }
      Arm(kAfterQuietMs);
    }
  } catch (...) {
    Arm(kAfterQuietMs);
    throw;
  }
}

bool ViewerContentsUpdater::IsChanged(ViewerInterface& viewer) {
  const std::shared_ptr<OrvelFolder> folder = viewer.Folder();
  // Paths compare byte for byte: Photos and photos are two folders.
  const bool otherFolder = FolderPathText(*folder) != LastFolderPath;
  // Nothing reported by the watch: the disk is left alone, but for a folder whose changes the
  // watch cannot all see.
  const bool look = otherFolder || MayHaveChanged() || folder->ChangesOutOfWatch();
  changeReported_ = false;
  // The folder's listing may have been one of the late answers: the reload shows in the load
  // time at a later tick.
  if (std::exchange(lateAnswers_, false) && VolumeFacts::MayNotAnswer(std::filesystem::path(FolderPathText(*folder))))
    folder->ListAgain();
  if (look && !folder->Exists()) {
    // A folder on a volume that has not answered yet (a share at start) is not gone: the window
    // stays on it, so that a quit meanwhile saves it, and its ticks list it once the volume
    // answers; the user is told when no answer comes in time.
    const std::filesystem::path item = folder->FolderItem();
    if (!item.empty() && !FileFacts::IsMissing(item)) {
      FolderViewerMng::ViewerMng_OpensWhenAnswered(item, "folder window's folder", [] {});
      return false;
    }
    viewer.Open(OrvelFolderMng::NewOrvelFolderForMainView(FolderViewerMng::ViewerMng_HomeFolder()));
    return false;
  }
  bool changed = true;
  if (otherFolder) {
    LogVCU(QStringLiteral("フォルダ変更検出"));
  } else if (LastSize != CurrentIconSize(viewer)) {
    LogVCU(QStringLiteral("アイコンサイズ変更検出"));
  } else if (!LastRange->Equals(viewer.GetRange())) {
    LogVCU(QStringLiteral("スクロール検出"));
  } else {
    // Re-checks the folder on disk; a change shows in its load time once reloaded, at this tick
    // or a later one (the reload runs on a worker).
    if (look) viewer.Update();
    changed = LastTotalSeconds != folder->GetLastLoadTime();
    if (changed) {
      LogVCU(QStringLiteral("更新日付変更検出"));
      KeepFocusedInView(viewer, *folder);
    } else if (look && ShownItemChanged(viewer, *folder)) {
      changed = true;
      LogVCU(QStringLiteral("ファイル変更検出"));
    }
  }
  LastTotalSeconds = folder->GetLastLoadTime();
  NoteFocus(viewer, *folder);
  return changed;
}

void ViewerContentsUpdater::NoteFocus(ViewerInterface& viewer, OrvelFolder& folder) {
  LastFocusedNum = folder.GetFocusedNum();
  LastFocused = folder.GetContentsAtNum(LastFocusedNum);
  const std::shared_ptr<MivoRange> range = viewer.GetRange();
  LastFocusedShown = LastFocusedNum >= range->StartPos && LastFocusedNum <= range->EndPos;
}

void ViewerContentsUpdater::KeepFocusedInView(ViewerInterface& viewer, OrvelFolder& folder) {
  const int64_t focused = folder.GetFocusedNum();
  const std::shared_ptr<OrvelFile> item = folder.GetContentsAtNum(focused);
  // Only the very item the user was looking at: one scrolled off the page stays off.
  if (!item || item != LastFocused.lock() || !LastFocusedShown || focused == LastFocusedNum) return;
  viewer.FocusAtNum(focused);
}

bool ViewerContentsUpdater::ShownItemChanged(ViewerInterface& viewer, OrvelFolder& folder) {
  const std::shared_ptr<MivoRange> range = viewer.GetRange();
  const int64_t first = std::max<int64_t>(range->StartPos, 1);
  const int64_t last = std::min(range->EndPos, folder.Count());
  std::vector<std::shared_ptr<OrvelFile>> shown;
  for (int64_t i = first; i <= last; ++i) shown.push_back(folder.GetContentsAtNum(i));
  // The focused item feeds the side bar's preview even when it is scrolled out of the page.
  const int64_t focused = folder.GetFocusedNum();
  if (focused >= 1 && (focused < first || focused > last)) shown.push_back(folder.GetContentsAtNum(focused));
  bool changed = false;
  // Every item is looked at: each drops what it made from the file as it was. A gone item is
  // left to the folder's reload, or it would count as a change at every tick.
  for (const std::shared_ptr<OrvelFile>& item : shown)
    if (item && item->Exists() && item->Update()) changed = true;
  return changed;
}

void ViewerContentsUpdater::Update() {
  const std::shared_ptr<ViewerInterface> viewer = ViewerSelfInterface.lock();
  if (!viewer || !LoaderTM_) return;
  const std::shared_ptr<MivoRange> range = viewer->GetRange();
  const bool skip = FolderViewerMng::ShouldSkipViewNonImgThumb;
  const ViewerBaseWindow* window = viewer->ViewerWindow();
  const double scale = window ? window->devicePixelRatioF() : 1.0;

  LogVCU(QStringLiteral("StartUpdate"));
  IsRunning_ = true;
  const std::shared_ptr<OrvelFolder> folder = viewer->Folder();
  LastFolderPath = FolderPathText(*folder);
  LastRange = range->Clone();
  LastSize = CurrentIconSize(*viewer);

  // Positions outside the folder hold nothing: the walk keeps to 1 .. Count.
  const int64_t first = std::max<int64_t>(range->StartPos, 1);
  const int64_t last = range->EndPos >= first ? std::min(range->EndPos, folder->Count()) : first - 1;
  std::vector<std::shared_ptr<OrvelFile>> page;
  std::unordered_set<const OrvelFile*> shown;
  for (int64_t i = first; i <= last; ++i) {
    page.push_back(folder->GetContentsAtNum(i));
    shown.insert(page.back().get());
  }
  // The work for items that left the page stops (a decode at its next row, in the thumbnail
  // plug-in too): its threads and decoders' memory go to the page shown. A preview under way
  // for an item still shown at the same size goes on: stopped, it would start again from
  // nothing.
  std::unordered_set<const OrvelFile*> underWay;
  LoaderTM_->CancelAllTask([&](const Task& task) {
    const auto* load = dynamic_cast<const TLoadFilePreview*>(&task);
    const OrvelFile* item = load ? load->Serving(LastSize, scale) : nullptr;
    if (!item || !shown.count(item)) return false;
    underWay.insert(item);
    return true;
  });

  std::vector<std::shared_ptr<Task>> tasks;
  std::vector<std::shared_ptr<OrvelFile>> folders;
  for (std::shared_ptr<OrvelFile>& item : page) {
    if (!item || underWay.count(item.get()) || !item->Exists()) continue;
    const std::filesystem::path path = item->FolderItem();
    if (skip && !BasicFileInfo::FInfo_IsImageFile(path)) continue;
    if (FileFacts::IsDirectory(path))
      folders.push_back(std::move(item));
    else
      tasks.push_back(MakeTask<TLoadFilePreview>(std::move(item), LastSize, viewer, false, scale));
  }
  std::vector<std::filesystem::path> watched{folder->FolderItem()};
  for (std::shared_ptr<OrvelFile>& item : folders) {
    watched.push_back(item->FolderItem());
    tasks.push_back(MakeTask<TLoadFilePreview>(std::move(item), LastSize, viewer, false, scale));
  }
  Watch(watched);

  LogVCU(QStringLiteral("AddTasks : ") + QString::number(tasks.size()));
  LoaderTM_->AddTasks(tasks);
}

void ViewerContentsUpdater::Close() {
  timer_.stop();
  for (const std::filesystem::path& item : watched_) SharedWatch().Remove(this, item);
  watched_.clear();
  if (LoaderTM_) {
    LoaderTM_->CancelAllTask();
    LoaderTM_.reset();
  }
  ViewerSelfInterface.reset();
}
