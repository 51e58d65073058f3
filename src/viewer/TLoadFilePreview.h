#pragma once
// Loads one item's preview at the size a thumbnail cell needs, on a worker of the window's
// preview loader, and asks the viewer to repaint that cell. A cancel (the window went to another
// folder, or closed, or the program quits) ends a decode it runs at its next row (DecodeStop).
//
// Threads: made on the main thread, run once on a worker. The task never touches the window or
// the viewer's state: its only way back is a callback, holding the viewer weakly, handed to the
// worker thread's user-interface update. It holds the viewer weakly itself, so that a closed
// viewer is never kept alive (nor destroyed) by a worker. The item guards its own preview cache.
#include "tasks/Task.h"

#include <atomic>
#include <cstdint>
#include <memory>

class OrvelFile;
class ViewerInterface;

class TLoadFilePreview : public Task {
 public:
  // entireRedraw: ask for the viewer's redraw instead of the item's cell. Use MakeTask.
  TLoadFilePreview(std::shared_ptr<OrvelFile> item, int64_t iconSize, const std::shared_ptr<ViewerInterface>& viewer,
                   bool entireRedraw, double scaleFactor);

  QString FullTypeName() const override { return QStringLiteral("TLoadFilePreview"); }

  // The preview's side in pixels: the icon size in points times the backing scale factor,
  // truncated toward zero.
  static int64_t PixelSize(int64_t iconSize, double scaleFactor);

  // The item whose preview the task makes for that icon size and scale, unless it was asked to
  // cancel; null otherwise. For comparing only: the worker may let go of the item any time.
  // Any thread (what it reads is fixed when the task is made).
  const OrvelFile* Serving(int64_t iconSize, double scaleFactor) const;

 protected:
  // Always nil. Failures are logged under "TLoadPreview" and end the task quietly.
  Variant RunTask(const Variant& param) override;
  // Raises the stop flag of the run's decode.
  void TaskCanceled() override { stop_.store(true); }

 private:
  // Hands the redraw request to the main thread.
  void RequestRedraw();

  // Written by the constructor, then touched only by the worker that runs the task.
  std::shared_ptr<OrvelFile> ParamOF;
  std::weak_ptr<ViewerInterface> ParamVIF;
  bool ParamIsEntireRedraw = false;
  double ParamScaleFactor = 1.0;
  int64_t ParamImgSize = 0;
  // The item, for Serving: compared, never followed (ParamOF is the worker's).
  const OrvelFile* const served_;
  std::atomic<bool> stop_{false};
};
