/*
 * Decodes one picture file as a task step, reporting failure through the task's outcome and
 * returning an empty Variant with it.
 */
#include "viewer/OpenImageStep.h"

#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FolderItemObject.h"
#include "osbridge/OSLib.h"
#include "osbridge/PictureWithForm.h"

void OpenImageStep::Open() { SetTaskName(MC::Act_OpenFile()); }

Variant OpenImageStep::RunTask(const Variant& param) {
  const std::filesystem::path file = FolderItemObject::StandIn(file_, param);
  // Tested before decoding, so a missing file gets its own message instead of a decoder's reason.
  if (!BasicFileInfo::IsFolderItemExist(file)) {
    SetOutcome(TaskOutcome::Failed(MC::Msg_FileNotFound(), TextFileIO::PathText(file)));
    return Variant();
  }
  SetTaskInfo(FileFacts::DisplayName(file));
  const QImage picture = OSLib::OpenAsPictureWithAlpha(file);
  // A null image is the only sign of failure here; the reason is asked for separately.
  if (picture.isNull()) {
    SetOutcome(TaskOutcome::Failed(OSLib::WhyNotOpened(file), TextFileIO::PathText(file)));
    return Variant();
  }
  SetProgress(100);
  return PictureWithForm::ToVariant(picture, PictureForm::OfUpright(file));
}
