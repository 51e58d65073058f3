#include "picwindows/PictureViewerPictureEditor.h"

#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/TPicEditTaskExecutor.h"

#include "core/Exceptions.h"
#include "tasks/PicEditTask.h"

#include <utility>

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
  if (!img || img->IsLocked() || img->Picture(false).isNull())
    return false;
  return img->Lock(owner);
}

TaskOutcome PictureViewerPictureEditor::EditEnd(const EditablePicture::Owner& owner, const QImage& picture,
                                                EditablePicture::SwapOut swapOut) {
  const std::shared_ptr<EditablePicture> img = Img();
  if (!img || !img->IsOwner(owner))
    return TaskOutcome::Locked();
  if (picture.isNull()) {
    img->UnLock(owner);
    return TaskOutcome::NoInput();
  }
  const TaskOutcome stacked = img->Stack(owner, swapOut);
  if (!stacked.IsDone()) {
    img->UnLock(owner);
    return stacked;
  }
  img->ChangePicture(picture, owner);
  CrTask = nullptr;
  if (swapOut == EditablePicture::SwapOut::Now)
    img->UnLock(owner);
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
  return kept;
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
  if (const std::shared_ptr<PictureViewerInterface> viewer = PictureViewerMng::GetViewerFromStatus(status))
    viewer->Redraw(true);
}

QImage PictureViewerPictureEditor::Picture() {
  const std::shared_ptr<EditablePicture> img = Img();
  return img ? img->Picture(false) : QImage();
}
