#pragma once
// The gate through which every edit of a viewer tab's picture passes. It takes the edit lock
// of the tab's EditablePicture for the object that runs the edit, lands the result as a new
// undo state and gives the lock up, and asks the tab's viewer to redraw.
//
// A background edit is posted as a PictureViewerMng::TPicEditTaskExecutor, which takes the
// lock at posting, hands the edit a copy of the current picture and lands the result back on
// the main thread. The crop command locks with its window and lands its picture itself.
//
// A save asked for while an edit holds the picture waits here and runs once that edit has given
// the picture back with its result. The one waiting save holds the state, so that nothing that
// lets go of the tab meanwhile loses the edit or the save.
//
// One editor per tab state, made by PictureViewerStatus::GetEditor. The editor holds its state
// weakly (strongly only while a save waits): once the state is gone, every operation does
// nothing. Main thread only: the EditablePicture it writes has no lock of its own.
#include "picwindows/EditablePicture.h"

#include <QImage>

#include <memory>
#include <optional>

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
  // holding the lock changes nothing: Locked. quarterTurns: how far the edit turned the picture,
  // clockwise (PicEditTask::QuarterTurns).
  TaskOutcome EditEnd(const EditablePicture::Owner& owner, const QImage& picture,
                      EditablePicture::SwapOut swapOut = EditablePicture::SwapOut::Now, int quarterTurns = 0);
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

  // Whether an edit started here (EditStart) holds the picture: from its start until its result
  // and undo copy have landed, or it ended without one.
  bool IsEditing() const;
  // How a waiting save writes: over the tab's file (Save As when that is refused), or under a
  // name the user picks.
  enum class SaveKind { InPlace, AsNew };
  // Keeps a save asked for while an edit holds the picture (IsEditing) and answers true; false,
  // keeping nothing, when no edit does. A later ask while one waits adds nothing. Once the edit has
  // landed the save runs (PictureViewerMng::SavePicture / SavePictureAs) and the viewer redraws;
  // an edit that failed or was cancelled runs no save and the user is told that the picture was
  // not saved.
  bool SaveAfterEdit(SaveKind kind);
  // The tab is being closed while a save waits: the save then runs to its end and, when it saved,
  // the tab closes (PictureViewerMng::CloseTabOf). True when a save waits (the tab stays open for
  // now); false, changing nothing, otherwise.
  bool CloseAfterSave();

 private:
  std::shared_ptr<EditablePicture> Img() const;
  // The edit that held the picture has given it back, its result landed or not: runs or drops the
  // waiting save.
  void EditOver(bool landed);

  struct WaitingSave {
    SaveKind kind = SaveKind::InPlace;
    bool closeTab = false;
    std::shared_ptr<PictureViewerStatus> status;
  };

  std::weak_ptr<PictureViewerStatus> _TargetStatus;
  std::shared_ptr<Task> CrTask;
  // The owner of the edit started here; the lock it took may have lapsed since.
  std::weak_ptr<void> editOwner_;
  std::optional<WaitingSave> waiting_;
};
