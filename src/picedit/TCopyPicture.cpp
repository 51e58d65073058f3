#include "picedit/TCopyPicture.h"

#include "core/PictureObject.h"
#include "messages/MC.h"
#include "picedit/PicEditServices.h"

void TCopyPicture::Open() { SetTaskName(MC::Act_CopyImg()); }

Variant TCopyPicture::RunTask(const Variant& param) {
  SetTaskInfo(MC::Running_r());
  const QImage picture = PictureObject::FromVariant(param);
  if (picture.isNull()) return Variant();
  const QImage copy = PicEditServices::CopyPicture(picture);
  SetProgress(100);
  if (copy.isNull()) {
    SetTaskInfo(MC::Error());
    SetOutcome(TaskOutcome::Failed(MC::Error()));
    return Variant();
  }
  SetTaskInfo(MC::Finished());
  return PictureObject::ToVariant(copy);
}
