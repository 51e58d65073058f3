#include "viewer/RemoveFileStep.h"

#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"

#include <cerrno>
#include <unistd.h>

void RemoveFileStep::Open() { SetTaskName(MC::Act_DeleteFileFile()); }

Variant RemoveFileStep::RunTask(const Variant& param) {
  if (file_.empty() || !FileFacts::Exists(file_) || FileFacts::IsDirectory(file_)) {
    SetOutcome(TaskOutcome::Failed(MC::Msg_FileNotFound(), TextFileIO::PathText(file_)));
    return Variant();
  }
  if (::unlink(file_.c_str()) != 0) {
    SetOutcome(TaskOutcome::SystemError(errno, TextFileIO::PathText(file_)));
    return Variant();
  }
  SetProgress(100);
  return param;
}
