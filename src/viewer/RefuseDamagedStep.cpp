#include "viewer/RefuseDamagedStep.h"

#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"
#include "osbridge/OSLib.h"

void RefuseDamagedStep::Open() { SetTaskName(MC::Act_OpenFile()); }

Variant RefuseDamagedStep::RunTask(const Variant& param) {
  if (const QString why = OSLib::WhyDamaged(file_); !why.isEmpty()) {
    SetOutcome(TaskOutcome::Failed(MC::FillMsg(MC::Msg_Save_ShownInPart(), FileFacts::DisplayName(file_), why),
                                   TextFileIO::PathText(file_)));
    return Variant();
  }
  SetProgress(100);
  return param;
}
