/*
 * Asks the decoder whether the file is damaged, then either ends the step Failed with an empty
 * result or hands its input on unchanged.
 */
#include "viewer/RefuseDamagedStep.h"

#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"
#include "osbridge/OSLib.h"

void RefuseDamagedStep::Open() { SetTaskName(MC::Act_OpenFile()); }

Variant RefuseDamagedStep::RunTask(const Variant& param) {
  bool notChecked = false;
  if (const QString why = OSLib::WhyDamaged(file_, &notChecked); !why.isEmpty()) {
    // A non-empty reason alone refuses the file; notChecked only picks the wording.
    const QString told = notChecked ? MC::Msg_Save_NotChecked() : MC::Msg_Save_ShownInPart();
    SetOutcome(TaskOutcome::Failed(MC::FillMsg(told, FileFacts::DisplayName(file_), why), TextFileIO::PathText(file_)));
    return Variant();
  }
  SetProgress(100);
  return param;
}
