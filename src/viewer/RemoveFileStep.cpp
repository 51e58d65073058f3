#include "viewer/RemoveFileStep.h"

#include "messages/MC.h"
#include "osbridge/FileFacts.h"

#include <unistd.h>

void RemoveFileStep::Open() { SetTaskName(MC::Act_DeleteFileFile()); }

Variant RemoveFileStep::RunTask(const Variant& param) {
  if (file_.empty() || !FileFacts::Exists(file_) || FileFacts::IsDirectory(file_)) {
    SetErrorCode(kNoFile);
    return Variant();
  }
  if (::unlink(file_.c_str()) != 0) {
    SetErrorCode(kFailed);
    return Variant();
  }
  SetProgress(100);
  return param;
}
