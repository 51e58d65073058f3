/*
 * Carries an edit of a tab's picture from taking the lock to landing the result, then runs a save
 * that had to wait for it. EditStart locks the picture and remembers the owner. EditEnd then
 * stacks the old state and puts the new picture in, and SwapWritten finishes the edit when the
 * swap file is written elsewhere. Each path that gives the lock up here goes on to EditOver, which
 * settles the waiting save, so the unlock has to come first.
 */
#include "picwindows/PictureViewerPictureEditor.h"

#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/TPicEditTaskExecutor.h"

#include "core/Exceptions.h"
#include "core/TextFileIO.h"
#include "files/OrvelFile.h"
#include "messages/MC.h"
#include "tasks/JobFailures.h"
#include "tasks/PicEditTask.h"

#include <utility>

// The state is held weakly because it holds this editor; a lasting strong reference would keep
// both alive for good.
PictureViewerPictureEditor::PictureViewerPictureEditor(const std::shared_ptr<PictureViewerStatus>& status)
    : _TargetStatus(status) {}

std::shared_ptr<PictureViewerStatus> PictureViewerPictureEditor::Status() const { return _TargetStatus.lock(); }

std::shared_ptr<EditablePicture> PictureViewerPictureEditor::Img() const {
  const std::shared_ptr<PictureViewerStatus> status = Status();
  if (!status)
    return nullptr;
  try {
    return status->GetImg();
  } catch (const NilObjectException&) {
    // A tab state without a file has no picture to edit.
    return nullptr;
  }
}

bool PictureViewerPictureEditor::EditStart(const EditablePicture::Owner& owner) {
  const std::shared_ptr<EditablePicture> img = Img();
  if (!img || img->IsLocked() || img->Picture(false).isNull() || !img->Lock(owner))
    return false;
  // Set only once the lock is taken, so a refused start leaves the owner of a running edit in
  // place.
  editOwner_ = owner;
  return true;
}

TaskOutcome PictureViewerPictureEditor::EditEnd(const EditablePicture::Owner& owner, const QImage& picture,
                                                EditablePicture::SwapOut swapOut, int quarterTurns) {
  const std::shared_ptr<EditablePicture> img = Img();
  if (!img || !img->IsOwner(owner))
    return TaskOutcome::Locked();
  if (picture.isNull()) {
    img->UnLock(owner);
    EditOver(false);
    return TaskOutcome::NoInput();
  }
  // Stacking comes before the picture changes, so a failure here leaves the old picture current
  // and only the lock has to be given back.
  const TaskOutcome stacked = img->Stack(owner, swapOut);
  if (!stacked.IsDone()) {
    img->UnLock(owner);
    EditOver(false);
    return stacked;
  }
  img->ChangePicture(picture, owner, quarterTurns);
  CrTask = nullptr;
  // With WhenWritten the lock, editOwner_ and any waiting save stay as they are until SwapWritten.
  if (swapOut == EditablePicture::SwapOut::Now) {
    img->UnLock(owner);
    EditOver(true);
  }
  return stacked;
}

TaskOutcome PictureViewerPictureEditor::SwapWritten(const EditablePicture::Owner& owner, CPicture::WrittenSwap written) {
  const std::shared_ptr<EditablePicture> img = Img();
  if (!img || !img->IsOwner(owner))
    return TaskOutcome::Done();
  const TaskOutcome kept = img->TakeWrittenSwap(std::move(written));
  img->UnLock(owner);
  if (!kept.IsDone())
    UpdateView();
  // The waiting save may close the tab and let go of this editor, so only locals are used after
  // this call.
  EditOver(kept.IsDone());
  return kept;
}

bool PictureViewerPictureEditor::IsEditing() const {
  const std::shared_ptr<EditablePicture> img = Img();
  return img && img->IsOwner(editOwner_.lock());
}

bool PictureViewerPictureEditor::SaveAfterEdit(SaveKind kind) {
  const std::shared_ptr<PictureViewerStatus> status = Status();
  if (!status || !IsEditing())
    return false;
  // The first ask wins: InPlace followed by AsNew still saves in place, without a second save.
  if (!waiting_)
    waiting_ = WaitingSave{kind, false, status};
  return true;
}

bool PictureViewerPictureEditor::CloseAfterSave() {
  if (!waiting_)
    return false;
  waiting_->closeTab = true;
  return true;
}

void PictureViewerPictureEditor::EditOver(bool landed) {
  editOwner_.reset();
  if (!waiting_)
    return;
  // The waiting save may hold the last reference to the state, which holds this editor.
  const std::shared_ptr<PictureViewerPictureEditor> self = shared_from_this();
  const WaitingSave save = std::move(*waiting_);
  // Emptied before the save runs, so a CloseAfterSave called from within it answers false and does
  // not put the close off again.
  waiting_.reset();
  if (!landed) {
    const QString file = save.status->File ? TextFileIO::PathText(save.status->File->FolderItem()) : QString();
    JobFailures::Tell(MC::Act_SaveImg(), {TaskOutcome::Failed(MC::Msg_Save_EditNotDone(), file)});
    return;
  }
  // Closing waits for the outcome: the save runs to its end before the tab goes.
  const bool saved = save.kind == SaveKind::AsNew
                         ? PictureViewerMng::SavePictureAs(save.status)
                         : PictureViewerMng::SavePicture(save.status, true,
                                                         save.closeTab ? ImgFileSaver::Timing::RunToEnd
                                                                       : ImgFileSaver::Timing::Posted);
  // A save that failed or was cancelled leaves the tab open, even when closing was asked for.
  if (!saved)
    return;
  if (save.closeTab)
    PictureViewerMng::CloseTabOf(save.status);
  else
    UpdateView();
}

bool PictureViewerPictureEditor::PostTask(const std::shared_ptr<PicEditTask>& task) {
  const auto executor = MakeTask<PictureViewerMng::TPicEditTaskExecutor>(task, shared_from_this());
  CrTask = executor;
  PictureViewerMng::PostTask(executor);
  return false;
}

void PictureViewerPictureEditor::UpdateView() {
  const std::shared_ptr<PictureViewerStatus> status = Status();
  if (!status)
    return;
  // Null when the state is no tab's current entry, for example after the tab moved to another
  // picture; nothing is redrawn then.
  if (const std::shared_ptr<PictureViewerInterface> viewer = PictureViewerMng::GetViewerFromStatus(status))
    viewer->Redraw(true);
}

QImage PictureViewerPictureEditor::Picture() {
  const std::shared_ptr<EditablePicture> img = Img();
  return img ? img->Picture(false) : QImage();
}
