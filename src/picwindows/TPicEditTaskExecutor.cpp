#include "picwindows/TPicEditTaskExecutor.h"

#include "tasks/JobFailures.h"

#include "picwindows/PictureViewerPictureEditor.h"

#include "core/ErrMng.h"
#include "core/MainThread.h"
#include "core/PictureObject.h"
#include "messages/MC.h"
#include "tasks/PicEditTask.h"

#include <exception>

namespace PictureViewerMng {

TPicEditTaskExecutor::TPicEditTaskExecutor(std::shared_ptr<PicEditTask> task,
                                           std::shared_ptr<PictureViewerPictureEditor> editor)
    : pending_(std::move(task)), Editor(std::move(editor)) {
  // The landing tells the edit's failure, once the viewer has its picture back.
  SetTelling(Telling::Itself);
}

TPicEditTaskExecutor::~TPicEditTaskExecutor() = default;

void TPicEditTaskExecutor::Open() {
  std::shared_ptr<PicEditTask> task = std::move(pending_);
  if (task && Editor && Editor->EditStart(shared_from_this())) {
    EditTask_ = std::move(task);
    picture_ = Editor->Picture();
    swapTo_ = Editor;
  } else {
    // Nothing to land: the editor need not be kept (it keeps this executor as its CrTask).
    Editor.reset();
  }
}

Variant TPicEditTaskExecutor::RunTask(const Variant& /*param*/) {
  if (!EditTask_)
    return {};
  QImage result;
  TaskOutcome failure;
  try {
    result = PictureObject::FromVariant(EditTask_->Run(PictureObject::ToVariant(picture_)));
  } catch (...) {
    // The edit's own failures are its outcome; this is one of the task around it: the landing
    // tells it all the same.
    failure = TaskOutcome::Failed(std::current_exception());
  }
  // Only a result that lands leaves the picture before it in the history to be swapped out.
  const bool lands = !result.isNull() && EditOutcome(failure).IsDone() && !IsCanceled();
  {
    std::lock_guard lock(resultMutex_);
    result_ = std::move(result);
    failure_ = std::move(failure);
  }
  QueueLanding();
  // A cancel that comes after this point stops the landing all the same: the file then finds
  // no state to take it.
  if (lands)
    QueueSwap();
  picture_ = QImage();
  return {};
}

TaskOutcome TPicEditTaskExecutor::EditOutcome(const TaskOutcome& failure) const {
  return failure.IsFailed() ? failure : EditTask_ ? EditTask_->Outcome() : TaskOutcome::Done();
}

void TPicEditTaskExecutor::QueueSwap() {
  auto written = std::make_shared<CPicture::WrittenSwap>(CPicture::WriteSwap(picture_));
  const auto self = std::static_pointer_cast<TPicEditTaskExecutor>(shared_from_this());
  MainThread::Post([self, written] { ErrMng::Guarded([&] { self->SwapLanded(std::move(*written)); }); });
}

void TPicEditTaskExecutor::QueueLanding() {
  const auto self = std::static_pointer_cast<TPicEditTaskExecutor>(shared_from_this());
  MainThread::Post([self] { ErrMng::Guarded([&self] { self->EditLanded(); }); });
}

void TPicEditTaskExecutor::EditLanded() {
  const std::shared_ptr<PictureViewerPictureEditor> editor = std::move(Editor);
  if (!editor)
    return;
  QImage picture;
  TaskOutcome outcome;
  {
    std::lock_guard lock(resultMutex_);
    picture = std::move(result_);
    result_ = QImage();
    outcome = EditOutcome(failure_);
  }
  // A cancelled edit never lands and is not a failure to tell.
  if (IsCanceled()) {
    editor->EditEnd(shared_from_this(), QImage(), EditablePicture::SwapOut::WhenWritten);
    return;
  }
  // Done without a picture is no edit either: nothing may vanish in silence.
  if (outcome.IsDone() && picture.isNull())
    outcome = TaskOutcome::Failed(MC::Msg_Edit_NoPicture());
  const TaskOutcome landed = editor->EditEnd(shared_from_this(), outcome.IsDone() ? picture : QImage(),
                                            EditablePicture::SwapOut::WhenWritten, EditTask_ ? EditTask_->QuarterTurns() : 0);
  if (landed.IsDone() && outcome.IsDone())
    editor->UpdateView();
  Tell(outcome);
}

void TPicEditTaskExecutor::SwapLanded(CPicture::WrittenSwap written) {
  if (const std::shared_ptr<PictureViewerPictureEditor> editor = swapTo_.lock())
    Tell(editor->SwapWritten(shared_from_this(), std::move(written)));
}

void TPicEditTaskExecutor::Tell(const TaskOutcome& outcome) const {
  if (!EditTask_)
    return;
  const QString name = EditTask_->TaskName();
  JobFailures::Tell(name.isEmpty() ? EditTask_->FullTypeName() : name, {outcome});
}

void TPicEditTaskExecutor::TaskCanceled() {
  if (!EditTask_)
    return;
  EditTask_->ReqCancel();
  // A task cancelled while it waits never runs: this is its only way to give the lock back.
  QueueLanding();
}

bool TPicEditTaskExecutor::TaskStopped() { return EditTask_ ? EditTask_->ReqStop() : false; }

int TPicEditTaskExecutor::GetProgress() { return EditTask_ ? EditTask_->GetProgress() : 0; }

QString TPicEditTaskExecutor::GetStates() { return EditTask_ ? EditTask_->GetStates() : QString(); }

QImage TPicEditTaskExecutor::GetIcon() { return EditTask_ ? EditTask_->GetIcon() : QImage(); }

}  // namespace PictureViewerMng
