#include "picwindows/PictureViewerPictureEditor.h"

#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/TPicEditTaskExecutor.h"

#include "core/Exceptions.h"
#include "tasks/PicEditTask.h"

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

bool PictureViewerPictureEditor::EditEnd(const EditablePicture::Owner& owner, const QImage& picture,
                                         EditablePicture::SwapOut swapOut) {
  const std::shared_ptr<EditablePicture> img = Img();
  if (!img || !img->IsOwner(owner))
    return false;
  if (picture.isNull()) {
    img->UnLock(owner);
    return false;
  }
  try {
    img->Stack(owner, swapOut);
    img->ChangePicture(picture, owner);
  } catch (...) {
    // A swap file that cannot be written must not leave the picture locked for good.
    img->UnLock(owner);
    throw;
  }
  CrTask = nullptr;
  img->UnLock(owner);
  return true;
}

void PictureViewerPictureEditor::TakeWrittenSwap(CPicture::WrittenSwap written) {
  if (const std::shared_ptr<EditablePicture> img = Img())
    img->TakeWrittenSwap(std::move(written));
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
