#include "tasks/PicEditTask.h"

#include "core/PicUtil.h"
#include "core/PictureObject.h"
#include "messages/MC.h"

#include <QColorSpace>

bool PicEditTask::OpenSettingWindow(const QImage& picture) { return SettingRequested(picture); }

bool PicEditTask::SettingRequested(const QImage& /*picture*/) { return false; }

QImage PicEditTask::RunTask(const QImage& /*picture*/) { return QImage(); }

bool PicEditTask::Step(int percent) {
  SetProgress(percent);
  return !IsCanceled();
}

Variant PicEditTask::RunTask(const Variant& param) {
  try {
    const QImage picture = PictureObject::FromVariant(param);
    QImage edited = RunTask(picture);
    // An edit works on the values in the picture's colour space: its result is in that space.
    if (!edited.isNull() && !edited.colorSpace().isValid() && picture.colorSpace().isValid())
      edited.setColorSpace(picture.colorSpace());
    if (edited.isNull() && GivesPicture() && Outcome().IsDone() && !IsCanceled())
      SetOutcome(picture.isNull() ? TaskOutcome::NoInput() : TaskOutcome::Failed(MC::Msg_Edit_NoPicture()));
    // What came with the picture (the form of its file) goes on with the result, and its turn.
    return PictureObject::Passed(param, std::move(edited), QuarterTurns());
  } catch (...) {
    // The failure is the edit's outcome, its text kept: the group stops here and takes it over,
    // and whoever lands the edit tells it.
    SetOutcome(TaskOutcome::Failed(std::current_exception()));
    return Variant();
  }
}

void PicEditTask::SetPreviewOfResult(const QImage& picture) {
  const QImage icon = picture.isNull() ? QImage() : PicUtil::PicUtil_ResizePicture(picture, 32, 32, true, 1.0f);
  std::lock_guard lock(previewMutex_);
  previewOfResult_ = picture;
  icon_ = icon;
}

QImage PicEditTask::GetPreviewOfResult() const {
  std::lock_guard lock(previewMutex_);
  return previewOfResult_;
}

QImage PicEditTask::GetIcon() {
  {
    std::lock_guard lock(previewMutex_);
    if (!icon_.isNull()) return icon_;
  }
  return Task::GetIcon();
}
