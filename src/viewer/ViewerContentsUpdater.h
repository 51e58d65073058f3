#pragma once
// The window's contents updater: a single-shot timer that watches what the window shows. When
// the folder, the icon size, the visible range, the folder's load time or a shown file changed
// since its last pass, it drops the preview work still queued, stops the work under way for
// items no longer shown (the decodes end at their next row, in the thumbnail plug-in too) but
// lets the work for items still shown go on, posts one TLoadFilePreview per other visible
// existing item to the window's own preview loader (files first, then folders) and asks the
// viewer for a full redraw. It looks again 250 ms after a pass that posted work and 700 ms
// after a quiet one; each status change of the window restarts it at 1 ms, so that a burst of
// changes leaves one pending tick. A reload that moved the focused item off the page brings the
// page to it.
//
// The disk is looked at only when the system reports a change (FileWatcher on the shown folder,
// whose entries made, removed, renamed, written or given other attributes it reports, and on the
// folders shown in it, whose previews show what they hold): a window left open on a folder asks
// the disk nothing while nothing changes there. A report restarts the updater at once. A folder
// the system will not watch (its limit reached), or whose watch would miss changes (one on a
// network or FUSE volume, which other machines or the volume's server write: FileSystemType),
// is looked at at every tick instead. A folder on such a volume whose listing came after the
// window went on without it (VolumeFacts) is listed again once it came.
//
// Ownership: the window owns the updater, the updater owns the loader. It holds the viewer
// weakly: the window already holds it, and a viewer that has gone counts as closed.
// Threads: main thread only; it has no lock. The loader's workers reach the window only
// through the viewer's redraw callbacks.
#include "core/MivoRange.h"
#include "osbridge/VolumeFacts.h"

#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class OrvelFile;
class OrvelFolder;
class TaskMng;
class ViewerInterface;

class ViewerContentsUpdater {
 public:
  // Makes the loader and arms the first tick, 5 ms from now.
  explicit ViewerContentsUpdater(const std::shared_ptr<ViewerInterface>& viewer);
  // Stops the timer and the loader's queued work.
  ~ViewerContentsUpdater();
  ViewerContentsUpdater(const ViewerContentsUpdater&) = delete;
  ViewerContentsUpdater& operator=(const ViewerContentsUpdater&) = delete;

  // Replaces any pending tick by one 1 ms from now.
  void Restart();
  bool IsPending() const { return timer_.isActive(); }
  // The delay of the tick armed last, in milliseconds.
  int Period() const { return timer_.interval(); }

  // One tick: closes the updater once the viewer is closed, else updates when something
  // changed (or ForceUpdateNext is set) and arms the next tick. An exception reaches the
  // caller after the 700 ms tick has been armed; the timer runs ticks through ErrMng::Guarded.
  void Event_Action();
  // Records what the window shows and posts the preview tasks of the visible items.
  void Update();

  // A watched item changed on disk: the next tick, due at once, looks.
  void ChangeReported();

  // Tests drive the ticks themselves: the timer keeps its period but never fires.
  void SetManualTicks(bool manual);
  // The loader's worker threads: the folder model's setting when in 1 .. 16, else 4.
  int LoaderThreadCount() const { return loaderThreads_; }
  // Null once closed.
  std::shared_ptr<TaskMng> LoaderTM() const { return LoaderTM_; }
  // An update's tasks are being worked off; cleared by the first quiet tick that finds the
  // loader idle.
  bool IsRunning() const { return IsRunning_; }
  // The last tick found nothing changed and no preview work left: until something changes,
  // no redraw of the updater's is on its way.
  bool IsQuiet() const;

  // The window's copy of the browser's skip setting, taken when the window starts; the
  // skipping itself follows the setting's current value.
  bool ShouldSkipNonImg = false;
  // The next tick updates whether or not anything changed.
  bool ForceUpdateNext = false;

 private:
  // Whether the shown state changed since the last update. Sends a viewer whose folder has
  // gone to the home folder and answers false: the next tick sees the new folder.
  bool IsChanged(ViewerInterface& viewer);
  // Whether a file that the window shows (the visible items and the focused one) changed on
  // disk since it was last seen; such items drop their stale pictures. A file rewritten in place
  // leaves its folder's modification time alone, so the folder's reload never sees it.
  bool ShownItemChanged(ViewerInterface& viewer, OrvelFolder& folder);
  // A reload that moved the focused item elsewhere in the order (a rename) scrolls the page to
  // it, when it was on the page before.
  void KeepFocusedInView(ViewerInterface& viewer, OrvelFolder& folder);
  // Which item had the focus at the tick, where, and whether it was on the page.
  void NoteFocus(ViewerInterface& viewer, OrvelFolder& folder);
  void Close();
  void Arm(int milliseconds);
  // Watches these items from now on, and no others; the first is the shown folder.
  void Watch(const std::vector<std::filesystem::path>& items);
  // Whether the disk is to be looked at this tick: a watched item reported a change, or the
  // shown folder has no watch to report one.
  bool MayHaveChanged() const;

  std::weak_ptr<ViewerInterface> ViewerSelfInterface;
  // The folder's native path bytes at the last update; compared exactly.
  std::string LastFolderPath;
  std::shared_ptr<MivoRange> LastRange = std::make_shared<MivoRange>(0, -1);
  bool IsRunning_ = false;
  std::shared_ptr<TaskMng> LoaderTM_;
  int64_t LastSize = 0;
  std::weak_ptr<OrvelFile> LastFocused;
  int64_t LastFocusedNum = 0;
  bool LastFocusedShown = false;
  double LastTotalSeconds = 0;
  int loaderThreads_ = 4;
  bool manualTicks_ = false;
  QTimer timer_;
  // The items watched now (one watch shared by every window), the shown folder first; empty
  // when it could not be watched.
  std::vector<std::filesystem::path> watched_;
  // A watched item reported a change that no tick has looked at yet.
  bool changeReported_ = false;
  // Answers of a volume that may not answer came late that no tick has looked at yet.
  bool lateAnswers_ = false;
  VolumeFacts::Listener answers_;
};
