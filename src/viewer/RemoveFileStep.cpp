#include "viewer/RemoveFileStep.h"

#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FolderItemObject.h"
#include "osbridge/ImageMetadata.h"
#include "osbridge/OSLib.h"

#include <cerrno>
#include <unistd.h>

namespace {

// Why the written file does not read back whole through the program's readers: its picture
// (nothing, or only part of it) or its metadata; empty when it does.
QString WhyNotReadBack(const std::filesystem::path& written) {
  if (written.empty() || !FileFacts::Exists(written)) return MC::Msg_FileNotFound();
  QString damage;
  if (OSLib::OpenAsPictureWithAlpha(written, &damage).isNull()) return OSLib::WhyNotOpened(written);
  if (!damage.isEmpty()) return damage;
  if (const ImageMetadata::Keeping keeping = ImageMetadata::Keep(written); keeping.IsUnreadable())
    return keeping.unreadable;
  return {};
}

}  // namespace

void RemoveFileStep::Open() { SetTaskName(MC::Act_DeleteFileFile()); }

Variant RemoveFileStep::RunTask(const Variant& param) {
  if (file_.empty() || !FileFacts::Exists(file_) || FileFacts::IsDirectory(file_)) {
    SetOutcome(TaskOutcome::Failed(MC::Msg_FileNotFound(), TextFileIO::PathText(file_)));
    return Variant();
  }
  // The old file goes only for a new one that holds what was written.
  const std::filesystem::path written = FolderItemObject::FromVariant(param);
  if (const QString why = WhyNotReadBack(written); !why.isEmpty()) {
    SetOutcome(TaskOutcome::Failed(MC::FillMsg(MC::Msg_Convert_NotReadBack(), FileFacts::DisplayName(written), why),
                                   TextFileIO::PathText(file_)));
    return Variant();
  }
  if (::unlink(file_.c_str()) != 0) {
    SetOutcome(TaskOutcome::SystemError(errno, TextFileIO::PathText(file_)));
    return Variant();
  }
  SetProgress(100);
  return param;
}
