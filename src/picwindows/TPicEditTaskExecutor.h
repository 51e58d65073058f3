#pragma once
// The task that carries one picture edit of a viewer tab through the viewers' background task
// manager. Made by the tab's editor at posting (main thread): it takes the picture's edit lock
// with itself as owner and, when it got the lock, keeps the edit and a copy of the current
// picture (sharing its pixels; an edit that changes them in place detaches its own). Run on the
// worker it only computes: the edit gets the copy and answers a picture. The result goes back
// by one queued call to the main thread, where the editor lands it (or only unlocks) and the
// viewer redraws. The state before the edit stays in memory at the landing: for a result that
// lands the worker then writes its swap file and hands it over by a second queued call, so that
// the result shows without waiting for that write (a failed or cancelled edit writes none).
// The worker touches no EditablePicture, window or view.
//
// The progress window sees the edit's state text, progress and icon, and its cancel and stop
// requests reach the edit. A cancel also queues the unlock, so an executor cancelled before it
// ran does not keep the picture locked; a cancelled edit never lands.
#include "tasks/Task.h"

#include <QImage>

#include <memory>
#include <mutex>

class PicEditTask;
class PictureViewerPictureEditor;

namespace PictureViewerMng {

class TPicEditTaskExecutor : public Task {
 public:
  TPicEditTaskExecutor(std::shared_ptr<PicEditTask> task, std::shared_ptr<PictureViewerPictureEditor> editor);
  ~TPicEditTaskExecutor() override;

  QString FullTypeName() const override { return QStringLiteral("PictureViewerMng.TPicEditTaskExecutor"); }

  int GetProgress() override;
  QString GetStates() override;
  QImage GetIcon() override;

  // The edit; null when the lock was refused at posting (the executor then does nothing).
  const std::shared_ptr<PicEditTask>& EditTask() const { return EditTask_; }

  // Main thread: lands the worker's result through the editor (nothing but the unlock when
  // there is none, the edit did not end done, or the executor was cancelled), then redraws the
  // viewer when a picture landed; an edit that failed is told to the user, with its reason, and
  // logged under its name (JobFailures::Tell). Runs once; later calls do nothing.
  void EditLanded();

 protected:
  // Takes the lock (main thread, at posting).
  void Open() override;
  Variant RunTask(const Variant& param) override;
  void TaskCanceled() override;
  bool TaskStopped() override;

 private:
  // Queues EditLanded to the main thread, holding this executor until it has run.
  void QueueLanding();
  // Writes the swap file of the picture before the edit and queues its hand-over to the editor.
  void QueueSwap();
  // How the edit ended: failure when the run around it failed, else the edit's own outcome.
  TaskOutcome EditOutcome(const TaskOutcome& failure) const;

  std::shared_ptr<PicEditTask> pending_;
  // Set in Open, before the executor is posted; read-only afterwards.
  std::shared_ptr<PicEditTask> EditTask_;
  // Main thread only; dropped at the landing, which also ends the editor's hold cycle.
  std::shared_ptr<PictureViewerPictureEditor> Editor;
  // Taken at posting; handed to the edit on the worker, then written to its swap file.
  QImage picture_;
  // The editor the swap file goes to; set at posting, used on the main thread.
  std::weak_ptr<PictureViewerPictureEditor> swapTo_;
  // Written by the worker, taken by the landing; a cancel's landing may run while the worker
  // still runs.
  std::mutex resultMutex_;
  QImage result_;
  // A failure of the edit's run that its own outcome does not hold (the task around it threw).
  TaskOutcome failure_;
};

}  // namespace PictureViewerMng
