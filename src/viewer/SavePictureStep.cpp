#include "viewer/SavePictureStep.h"

#include "viewer/FolderViewerMng.h"
#include "viewer/PictureWrite.h"

#include "core/MainThread.h"
#include "core/PictureObject.h"
#include "core/TextFileIO.h"
#include "fileops/FileAction.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FolderItemObject.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SavePictureStep::SavePictureStep(QImage picture, std::filesystem::path file,
                                 std::shared_ptr<OrvelGraphicsExporterIF> exporter, bool newFile)
    : picture_(std::move(picture)), file_(std::move(file)), exporter_(std::move(exporter)), newFile_(newFile) {}

void SavePictureStep::Open() { SetTaskName(MC::Act_SaveImg()); }

bool SavePictureStep::IsWritable(const std::filesystem::path& file) { return WhyNotWritable(file).isEmpty(); }

QString SavePictureStep::WhyNotWritable(const std::filesystem::path& file) {
  if (file.empty()) return TextFileIO::ErrnoText(ENOENT);
  const std::filesystem::path item = FileFacts::Exists(file)            ? file
                                     : file.parent_path().empty() ? std::filesystem::path(".")
                                                                  : file.parent_path();
  // The immutable flag refuses every change, root's included, as EPERM.
  if (FileFacts::IsLocked(item)) return TextFileIO::ErrnoText(EPERM);
  if (::access(item.c_str(), W_OK) != 0) return TextFileIO::ErrnoText(errno);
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
  if (picture.isNull() || !exporter_) {
    SetOutcome(TaskOutcome::NoInput());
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
