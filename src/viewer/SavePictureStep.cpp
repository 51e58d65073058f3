#include "viewer/SavePictureStep.h"

#include "viewer/FolderViewerMng.h"
#include "viewer/PictureWrite.h"
#include "viewer/ViewerServices.h"

#include "core/MainThread.h"
#include "core/PictureObject.h"
#include "core/TextFileIO.h"
#include "fileops/FileAction.h"
#include "files/FileTypeMng.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FolderItemObject.h"
#include "osbridge/ImageMetadata.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

SavePictureStep::SavePictureStep(QImage picture, std::filesystem::path file,
                                 std::shared_ptr<OrvelGraphicsExporterIF> exporter, bool newFile)
    : picture_(std::move(picture)), file_(std::move(file)), exporter_(std::move(exporter)), newFile_(newFile) {}

void SavePictureStep::Open() { SetTaskName(MC::Act_SaveImg()); }

bool SavePictureStep::IsWritable(const std::filesystem::path& file) { return WhyNotWritable(file).isEmpty(); }

QString SavePictureStep::WhyNotWritable(const std::filesystem::path& file) {
  if (file.empty()) return TextFileIO::ErrnoText(ENOENT);
  const std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  // A folder named as the place to write is written into; a file's own folder takes the
  // temporary and the rename.
  std::vector<std::filesystem::path> items;
  if (FileFacts::IsDirectory(file))
    items.push_back(file);
  else if (FileFacts::Exists(file))
    items = {file, folder};
  else
    items.push_back(folder);
  for (const std::filesystem::path& item : items) {
    // The immutable flag refuses every change, root's included, as EPERM.
    if (FileFacts::IsLocked(item)) return TextFileIO::ErrnoText(EPERM);
    if (::access(item.c_str(), W_OK) != 0) return TextFileIO::ErrnoText(errno);
  }
  return {};
}

QString SavePictureStep::FormatRefusal(const std::filesystem::path& file) {
  const QString type = FileTypeMng::GetImgFileMacType(file);
  const QString format =
      type.isEmpty() ? FileTypeMng::GetFileExtension(file).toUpper() : FileTypeMng::GetImgTypeNameForMacType(type);
  return format.isEmpty() ? MC::Msg_ExchangeFormat_CannotUseFormat()
                          : MC::FillMsg(MC::Msg_ExchangeFormat_CannotWriteFormat(), format);
}

QString SavePictureStep::WhyNotSavedOver(const std::filesystem::path& file) {
  const QString saveAs = QLatin1Char('\n') + MC::Msg_FileAction_UseSaveAs();
  if (const QString why = WhyNotWritable(file); !why.isEmpty()) return why + saveAs;
  QString refused;
  if (!PictureOutputService::Get()->ExporterFor(file, &refused)) return refused + saveAs;
  if (const ImageMetadata::Keeping keeping = ImageMetadata::Keep(file); keeping.IsUnreadable())
    return MC::FillMsg(MC::Msg_Save_MetadataUnreadable(), FileFacts::DisplayName(file), keeping.unreadable);
  return {};
}

void SavePictureStep::NoteWritten(const std::filesystem::path& file) {
  // The folder's date tells the viewers showing it to reload.
  const timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
  if (file.has_parent_path()) ::utimensat(AT_FDCWD, file.parent_path().c_str(), now, 0);
  // The grids showing the file drop its old preview; the viewers live on the main thread.
  MainThread::Post([file] { FolderViewerMng::NoteFileWritten(file); });
}

Variant SavePictureStep::RunTask(const Variant& param) {
  const QImage picture = picture_.isNull() ? PictureObject::FromVariant(param) : picture_;
  if (picture.isNull()) {
    SetOutcome(TaskOutcome::NoInput());
    return Variant();
  }
  if (!exporter_) {
    SetOutcome(TaskOutcome::Failed(FormatRefusal(file_), TextFileIO::PathText(file_)));
    return Variant();
  }
  std::filesystem::path target = file_;
  if (newFile_ && FileFacts::Exists(target)) {
    const std::string name = FileAction::FindName(target.parent_path(), target.filename().native(), std::string());
    if (!name.empty()) target = target.parent_path() / name;
  }
  if (const QString why = WhyNotWritable(target); !why.isEmpty()) {
    SetOutcome(TaskOutcome::Failed(why, TextFileIO::PathText(target)));
    return Variant();
  }
  SetTaskInfo(FileFacts::DisplayName(target));
  const std::filesystem::path placeOf = newFile_ ? metadataSource_ : std::filesystem::path();
  if (const TaskOutcome outcome = PictureWrite::Save(*exporter_, target, picture, metadataSource_, placeOf);
      !outcome.IsDone()) {
    SetOutcome(outcome);
    return Variant();
  }
  NoteWritten(target);
  SetProgress(100);
  return FolderItemObject::ToVariant(target);
}
