// The batch picture edit of ViewerOptionalFuncsInterface: one edit applied to every selected
// picture as one background job.
#include "viewer/ViewerOptionalFuncsInterface.h"

#include "viewer/OrvelGraphicsExporterIF.h"
#include "viewer/PicturesAhead.h"
#include "viewer/RefuseDamagedStep.h"
#include "viewer/SavePictureStep.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerServices.h"

#include "core/ModMessage.h"
#include "core/PictureObject.h"
#include "core/TextFileIO.h"
#include "fileops/TBackupFile.h"
#include "files/FileTypeMng.h"
#include "files/OFList.h"
#include "files/OrvelFile.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/OSLib.h"
#include "osbridge/PictureForm.h"
#include "tasks/PicEditTask.h"
#include "tasks/TaskGroup.h"
#include "widgets/MenuModel.h"

#include <QColor>

#include <map>
#include <set>
#include <vector>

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

// Whether the edit leaves a picture of 16 bits a channel at 8: a copy of it is run here on a
// small picture of that depth (with alpha or without, as the files have it). An edit that gives
// nothing for it counts as leaving 8 bits, so that the user is asked rather than not.
bool LeavesFewerBits(PicEditTask& task, bool alpha) {
  const std::shared_ptr<Task> probe = task.Copy();
  if (!probe) return true;
  QImage sample(8, 8, alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
  for (int y = 0; y < sample.height(); ++y)
    for (int x = 0; x < sample.width(); ++x)
      sample.setPixelColor(x, y, QColor::fromRgba64(x * 8000, y * 8000, 30000 + x * y * 500, alpha ? 40000 : 65535));
  try {
    const QImage edited = PictureObject::FromVariant(probe->Run(PictureObject::ToVariant(sample)));
    return edited.isNull() || OSLib::BitsPerSample(edited.format()) <= 8;
  } catch (...) {
    // An edit that fails on the sample is asked about: a question costs nothing, a silent 8-bit
    // write would cost the file's depth.
    return true;
  }
}

// The files of more than 8 bits a channel that the edit would write back at 8, asked once for
// the whole batch (Save, or Cancel: Escape, and nothing is written). True to go on; agreed gets
// the files the user agreed to.
bool AskFewerBits(PicEditTask& task, const std::vector<fs::path>& files, std::set<fs::path>& agreed) {
  std::map<bool, bool> leaves;  // by alpha: whether the edit leaves 8 bits
  QStringList names;
  std::vector<fs::path> listed;
  for (const fs::path& file : files) {
    const PictureForm form = PicturesAhead::FormOf(file);
    if (form.colours == PictureForm::Colours::Palette || form.depth <= 8) continue;
    const auto known = leaves.find(form.alpha);
    const bool fewer = known != leaves.end() ? known->second : (leaves[form.alpha] = LeavesFewerBits(task, form.alpha));
    if (!fewer) continue;
    names << FileFacts::DisplayName(file);
    listed.push_back(file);
  }
  if (listed.empty()) return true;
  if (!ModMessage::Msg_AskWithList(MC::Msg_Save_FewerBitsFiles(), task.TaskName(), names, MC::Save(), MC::Cancel(),
                                   ModMessage::kWarningIcon))
    return false;
  agreed.insert(listed.begin(), listed.end());
  return true;
}

// What the batch reads of its files before it runs, as the run below reads it: the first file it
// edits for the edit's own settings (with them), the first file of each format it writes for that
// format's, and the form of every file it writes (AskFewerBits). A file the run leaves out reads
// nothing.
std::vector<PicturesAhead::Wanted> PreviewsOf(OFList& selection, bool withSettingWindow) {
  std::vector<PicturesAhead::Wanted> wanted;
  std::set<QString> formats;
  for (int64_t i = 0; i < selection.Count(); ++i) {
    const std::shared_ptr<OrvelFile> entry = selection.GetFileAtIndex(i);
    if (!entry || !entry->Exists()) continue;
    const fs::path file = entry->FolderItem();
    if (!BasicFileInfo::FInfo_IsImageFile(file, true) || !SavePictureStep::WhyNotWritable(file).isEmpty()) continue;
    if (withSettingWindow && wanted.empty()) wanted.push_back({file, PicturesAhead::Read::Plain});
    if (formats.insert(FileTypeMng::GetImgFileMacType(file)).second)
      wanted.push_back({file, PicturesAhead::Read::WithAlpha});
    wanted.push_back({file, PicturesAhead::Read::FormOnly});
  }
  return wanted;
}

}  // namespace

bool ViewerOFI_PostPicEditTask(const ViewerPtr& viewer, const std::shared_ptr<PicEditTask>& task,
                               bool withSettingWindow) {
  if (!viewer || !task) return false;
  // A task that cannot be rebuilt from its archive is never batched: every use below is a copy.
  if (!task->Copy()) return false;
  std::shared_ptr<OFList> selection = viewer->Selection();
  if (!selection || selection->Count() == 0) return false;

  // The pictures the settings show are read first, on a worker where they lie on a volume that
  // may not answer; the command goes on once they came.
  const std::vector<PicturesAhead::Wanted> previews = PreviewsOf(*selection, withSettingWindow);
  if (!PicturesAhead::Ready(task->TaskName(), previews,
                            [weak = std::weak_ptr<ViewerInterface>(viewer), task, withSettingWindow] {
                              if (const ViewerPtr shown = weak.lock())
                                ViewerOFI_PostPicEditTask(shown, task, withSettingWindow);
                            }))
    return true;

  bool copyAndEdit = false;
  bool settingsDealtWith = false;
  if (!withSettingWindow) {
    const BatchAnswer answer = AskBatchQuestion(*task);
    if (answer == BatchAnswer::Cancel) return false;
    copyAndEdit = answer == BatchAnswer::CopyAndEdit;
    settingsDealtWith = true;
  }

  std::map<QString, std::shared_ptr<OrvelGraphicsExporterIF>> exporters;  // by Mac type
  std::vector<fs::path> written;                                            // the files written over
  std::vector<std::shared_ptr<SavePictureStep>> saves;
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
      if (!task->OpenSettingWindow(PicturesAhead::Take(file, PicturesAhead::Read::Plain))) return false;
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
      PictureForm form;
      QImage preview = PicturesAhead::Take(file, PicturesAhead::Read::WithAlpha, &form);
      if (preview.isNull()) preview = OpenFirstPicture(viewer);
      // Written over their own files, JPEGs keep each its quality unless the user sets one.
      exporter->IsFileQualityKeptInSettingsDialog = true;
      exporter->PreviewForm = form;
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
    const std::shared_ptr<Task> save = PictureOutputService::Get()->MakeSavePicture(QImage(), file, exporter, false);
    group->AddTaskToGroup(save);
    batch->AddTaskToGroup(group);
    written.push_back(file);
    // (A stand-in step of a test's service is left as it is.)
    if (const auto step = std::dynamic_pointer_cast<SavePictureStep>(save)) saves.push_back(step);
  }

  // Asked once for the batch; a file the user was not asked about is never written at fewer bits
  // than it holds (its step refuses it, told), should the edit leave it so after all.
  std::set<fs::path> agreed;
  if (!AskFewerBits(*task, written, agreed)) return false;
  for (const std::shared_ptr<SavePictureStep>& step : saves)
    if (!agreed.count(step->File())) step->RefuseFewerBits();

  MenuModel::SetTag(MenuModel::Shared().Item(QStringLiteral("MPicLastAction")), Variant(task->Copy()));
  PictureOutputService::Get()->PostToBackground(batch);
  return true;
}

}  // namespace ViewerOptionalFuncsInterface
