// The batch picture edit of ViewerOptionalFuncsInterface: one edit applied to every selected
// picture as one background job.
#include "viewer/ViewerOptionalFuncsInterface.h"

#include "viewer/OrvelGraphicsExporterIF.h"
#include "viewer/RefuseDamagedStep.h"
#include "viewer/SavePictureStep.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerServices.h"

#include "core/ModMessage.h"
#include "core/TextFileIO.h"
#include "fileops/TBackupFile.h"
#include "files/FileTypeMng.h"
#include "files/OFList.h"
#include "files/OrvelFile.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/OSLib.h"
#include "tasks/PicEditTask.h"
#include "tasks/TaskGroup.h"
#include "widgets/MenuModel.h"

#include <map>

namespace fs = std::filesystem;

namespace ViewerOptionalFuncsInterface {
namespace {

enum class BatchAnswer { Cancel, CopyAndEdit, OverWrite };

// Asks whether to back the files up first. The answer is the pressed caption, compared without
// regard to case. Cancel sits on the cancel button, which Escape and the window's close press
// too, and overwriting on the alternate one: only a deliberate press overwrites. A dialog that
// could not be shown (no caption) cancels as well.
BatchAnswer AskBatchQuestion(const Task& task) {
  const QString answer = ModMessage::Msg_ShowMessage_3(
      MC::Msg_ActionCantnotUndo(), MC::FillMsg(MC::Msg_ViewerOFI_ActionCannotUndoDet_q(), task.TaskName()),
      MC::CopyAndEdit(), MC::Cancel(), MC::OverWrite(), 2);
  if (answer.compare(MC::Cancel(), Qt::CaseInsensitive) == 0) return BatchAnswer::Cancel;
  if (answer.compare(MC::CopyAndEdit(), Qt::CaseInsensitive) == 0) return BatchAnswer::CopyAndEdit;
  if (answer.compare(MC::OverWrite(), Qt::CaseInsensitive) == 0) return BatchAnswer::OverWrite;
  return BatchAnswer::Cancel;
}

}  // namespace

bool ViewerOFI_PostPicEditTask(const ViewerPtr& viewer, const std::shared_ptr<PicEditTask>& task,
                               bool withSettingWindow) {
  if (!viewer || !task) return false;
  // A task that cannot be rebuilt from its archive is never batched: every use below is a copy.
  if (!task->Copy()) return false;
  std::shared_ptr<OFList> selection = viewer->Selection();
  if (!selection || selection->Count() == 0) return false;

  bool copyAndEdit = false;
  bool settingsDealtWith = false;
  if (!withSettingWindow) {
    const BatchAnswer answer = AskBatchQuestion(*task);
    if (answer == BatchAnswer::Cancel) return false;
    copyAndEdit = answer == BatchAnswer::CopyAndEdit;
    settingsDealtWith = true;
  }

  std::map<QString, std::shared_ptr<OrvelGraphicsExporterIF>> exporters;  // by Mac type
  // Every file it can is edited; the task manager then tells, once, under the edit's name, each
  // file that was not and why.
  const auto batch = MakeTask<TaskGroup>();
  batch->SetTaskName(task->TaskName());
  batch->SetGoesOnAfterFailure(true);
  for (int64_t i = 0; i < selection->Count(); ++i) {
    const std::shared_ptr<OrvelFile> entry = selection->GetFileAtIndex(i);
    if (!entry) continue;
    // Every file left undone is listed with why; a folder is no file to edit.
    if (!entry->Exists()) {
      batch->AddFailure(TaskOutcome::Failed(MC::Msg_FileNotFound(), TextFileIO::PathText(entry->StoredTarget())));
      continue;
    }
    const fs::path file = entry->FolderItem();
    if (!BasicFileInfo::FInfo_IsImageFile(file, true)) {
      if (FileFacts::IsDirectory(file)) continue;
      // A picture of another type (GIF) is read but never written back in its own type; a file
      // that is no picture is told why.
      const QString why = BasicFileInfo::FInfo_IsImageFile(file) || OSLib::CanOpenAsPicture(file)
                              ? SavePictureStep::FormatRefusal(file)
                              : OSLib::WhyCannotOpenAsPicture(file);
      batch->AddFailure(TaskOutcome::Failed(why, TextFileIO::PathText(file)));
      continue;
    }
    // Edited in place means written in place: a file that cannot be written there is told with
    // the system's reason, never saved somewhere the user did not choose.
    if (const QString why = SavePictureStep::WhyNotWritable(file); !why.isEmpty()) {
      batch->AddFailure(TaskOutcome::Failed(why, TextFileIO::PathText(file)));
      continue;
    }
    if (!settingsDealtWith) {
      settingsDealtWith = true;
      if (!task->OpenSettingWindow(OSLib::OpenAsPictureByCoreGraphics(file))) return false;
      const BatchAnswer answer = AskBatchQuestion(*task);
      if (answer == BatchAnswer::Cancel) return false;
      copyAndEdit = answer == BatchAnswer::CopyAndEdit;
    }

    const QString macType = FileTypeMng::GetImgFileMacType(file);
    std::shared_ptr<OrvelGraphicsExporterIF>& exporter = exporters[macType];
    if (!exporter) {
      // Some common picture types (PICT, Photoshop, QuickTime) can be read but not written:
      // such a file is left out rather than ending the whole batch.
      try {
        exporter = PictureOutputService::Get()->MakeExporter(macType);
      } catch (const UnsupportedFormatException&) {
        exporters.erase(macType);
        // Told by the format's name: the exception's text holds its type code.
        batch->AddFailure(TaskOutcome::Failed(SavePictureStep::FormatRefusal(file), TextFileIO::PathText(file)));
        continue;
      }
      // The format's settings are shown on this file, the first of that format: its preview and
      // size estimate are of a picture the settings will write.
      QImage preview = OSLib::OpenAsPictureWithAlpha(file);
      if (preview.isNull()) preview = OpenFirstPicture(viewer);
      if (!exporter->RequestSettings(preview, viewer->ViewerWindow())) return false;
    }

    const auto group = MakeTask<TaskGroup>();
    group->SetTaskName(FileFacts::DisplayName(file));
    group->SetFileOfMembers(TextFileIO::PathText(file));
    // Without a backup the write replaces the file: a damaged one stays as it is, told.
    if (copyAndEdit) group->AddTaskToGroup(MakeTask<TBackupFile>(file));
    else group->AddTaskToGroup(MakeTask<RefuseDamagedStep>(file));
    group->AddTaskToGroup(PictureEditService::Get()->MakeOpenImage(file));
    group->AddTaskToGroup(task->Copy());
    group->AddTaskToGroup(PictureOutputService::Get()->MakeSavePicture(QImage(), file, exporter, false));
    batch->AddTaskToGroup(group);
  }

  MenuModel::SetTag(MenuModel::Shared().Item(QStringLiteral("MPicLastAction")), Variant(task->Copy()));
  PictureOutputService::Get()->PostToBackground(batch);
  return true;
}

}  // namespace ViewerOptionalFuncsInterface
