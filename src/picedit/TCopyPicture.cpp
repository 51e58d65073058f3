#include "picedit/TCopyPicture.h"

#include "core/PictureObject.h"
#include "messages/MC.h"
#include "picedit/PicEditServices.h"

#include <exception>

void TCopyPicture::Open() { SetTaskName(MC::Act_CopyImg()); }

Variant TCopyPicture::RunTask(const Variant& param) {
  SetTaskInfo(MC::Running_r());
  const QImage picture = PictureObject::FromVariant(param);
  if (picture.isNull()) return Variant();
  QImage copy;
  try {
    copy = PicEditServices::CopyPicture(picture);
  } catch (...) {
    // The job stops here with the reason (no memory for the copy) and tells it.
    SetTaskInfo(MC::Error());
    SetOutcome(TaskOutcome::Failed(std::current_exception()));
    return Variant();
  }
  SetProgress(100);
  SetTaskInfo(MC::Finished());
  return PictureObject::ToVariant(copy);
}
