#pragma once
// The window's contents updater: a single-shot timer that watches what the window shows. Each
// status change restarts it at 1 ms, so that a burst of changes leaves one pending tick.
// What a tick does (preview loading) is not built yet: the tick does nothing. Main thread.
#include <QObject>
#include <QTimer>

#include <memory>

class ViewerInterface;

class ViewerContentsUpdater {
 public:
  explicit ViewerContentsUpdater(std::weak_ptr<ViewerInterface> viewer);
  ViewerContentsUpdater(const ViewerContentsUpdater&) = delete;
  ViewerContentsUpdater& operator=(const ViewerContentsUpdater&) = delete;

  // Replaces any pending tick by one 1 ms from now.
  void Restart();
  bool IsPending() const { return timer_.isActive(); }
  int Period() const { return timer_.interval(); }

  // Only picture files get previews (the browser's skip setting at the window's start).
  bool ShouldSkipNonImg = false;
  // The next pass reloads the visible previews whether or not anything changed.
  bool ForceUpdateNext = false;

 private:
  void Tick();

  std::weak_ptr<ViewerInterface> viewer_;
  QTimer timer_;
};
