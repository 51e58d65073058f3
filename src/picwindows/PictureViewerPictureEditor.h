#pragma once
// The gate through which every edit of a viewer tab's picture passes. It takes the edit lock
// of the tab's EditablePicture for the object that runs the edit, lands the result as a new
// undo state and gives the lock up, and asks the tab's viewer to redraw.
//
// A background edit is posted as a PictureViewerMng::TPicEditTaskExecutor, which takes the
// lock at posting, hands the edit a copy of the current picture and lands the result back on
// the main thread. The crop command locks with its window and lands its picture itself.
//
// One editor per tab state, made by PictureViewerStatus::GetEditor. The editor holds its state
// weakly: once the state is gone, every operation does nothing. Main thread only: the
// EditablePicture it writes has no lock of its own.
#include "picwindows/EditablePicture.h"

#include <QImage>

#include <memory>

class PicEditTask;
class PictureViewerStatus;
class Task;

class PictureViewerPictureEditor : public std::enable_shared_from_this<PictureViewerPictureEditor> {
 public:
  explicit PictureViewerPictureEditor(const std::shared_ptr<PictureViewerStatus>& status);

  // The tab state, null once it is gone.
  std::shared_ptr<PictureViewerStatus> Status() const;

  // Takes the edit lock for owner: true when the tab has a picture that nobody holds.
  bool EditStart(const EditablePicture::Owner& owner);
  // Lands picture as the new current state (the one before it one undo step back) and forgets
  // the posted executor; Done. swapOut: when the state before the edit leaves memory
  // (EditablePicture::Stack). Now: its swap file is written here and the lock given up; a write
  // that fails lands nothing, unlocks and answers the failure. WhenWritten: the owner keeps the
  // lock until the swap file written elsewhere is handed over (SwapWritten), which may still take
  // the edit back. A null picture only unlocks (a cancelled or failed edit): NoInput. An owner not
  // holding the lock changes nothing: Locked.
  TaskOutcome EditEnd(const EditablePicture::Owner& owner, const QImage& picture,
                      EditablePicture::SwapOut swapOut = EditablePicture::SwapOut::Now);
  // Hands the swap file of the state before an edit landed WhenWritten, written off the main
  // thread, to the tab's picture (EditablePicture::TakeWrittenSwap) and unlocks. A write that
  // failed takes the edit back: the view is redrawn and the failure answered. With the tab gone,
  // or an owner not holding the lock, the file is deleted: Done.
  TaskOutcome SwapWritten(const EditablePicture::Owner& owner, CPicture::WrittenSwap written);
  // Wraps task in an executor, which takes the lock at once (it keeps no task when the lock is
  // refused and then does nothing), remembers it and posts it to the viewers' worker. Always
  // false.
  bool PostTask(const std::shared_ptr<PicEditTask>& task);
  // Redraws the viewer whose current tab shows this state, picture included.
  void UpdateView();
  // The tab's current picture; null without state, editable picture or picture.
  QImage Picture();
  // The executor posted last; null once an edit has landed.
  std::shared_ptr<Task> GetCrTask() const { return CrTask; }

 private:
  std::shared_ptr<EditablePicture> Img() const;

  std::weak_ptr<PictureViewerStatus> _TargetStatus;
  std::shared_ptr<Task> CrTask;
};
