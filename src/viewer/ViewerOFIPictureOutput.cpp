// The picture output commands of ViewerOptionalFuncsInterface: format conversion, export,
// printing, HTML gallery, icons and the clipboard.
#include "viewer/ViewerOptionalFuncsInterface.h"

#include "viewer/OrvelGraphicsExporterIF.h"
#include "viewer/OrvelImgSaveMng.h"
#include "viewer/PicturesAhead.h"
#include "viewer/RemoveFileStep.h"
#include "viewer/RefuseDamagedStep.h"
#include "viewer/SavePictureStep.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerServices.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"

#include "core/DialogService.h"
#include "core/ModMessage.h"
#include "core/TextFileIO.h"
#include "fileops/FileAction.h"
#include "files/FList.h"
#include "files/FileTypeMng.h"
#include "files/OFList.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/ClipboardPicture.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FolderItemObject.h"
#include "osbridge/OSLib.h"
#include "osbridge/TrashPlaces.h"
#include "tasks/JobFailures.h"
#include "tasks/TaskGroup.h"

#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>

#include <algorithm>
#include <vector>

namespace fs = std::filesystem;

namespace ViewerOptionalFuncsInterface {
namespace {

std::shared_ptr<OFList> SelectionOf(const ViewerPtr& viewer) {
  std::shared_ptr<OFList> selection = viewer->Selection();
  return selection ? selection : std::make_shared<OFList>();
}

// The long date, one blank and the long time of the user's locale.
QString LongDateTime(const std::optional<FileFacts::FileTime>& time) {
  if (!time) return {};
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time->time_since_epoch()).count();
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
  const QLocale locale = QLocale::system();
  return locale.toString(local.date(), QLocale::LongFormat) + QLatin1Char(' ') +
         locale.toString(local.time(), QLocale::LongFormat);
}

QString InfoText(const fs::path& file, int64_t key) {
  switch (key) {
    case 4: return BasicFileInfo::FInfo_GetFileNameExtension(file);
    case 5: return QString::number(FileFacts::Length(file));
    case 7: return LongDateTime(FileFacts::CreationDate(file));
    case 8: return LongDateTime(FileFacts::ModificationDate(file));
    case 9: return ShellPath(file);
    default: return FileFacts::DisplayName(file);
  }
}

}  // namespace

QString ShellPath(const fs::path& item) {
  static const QString kSpecial = QStringLiteral(" \t!\"#$&'()*;<>?[\\]^`{|}~");
  const QString path = QFile::decodeName(QByteArray::fromStdString(item.native()));
  QString escaped;
  escaped.reserve(path.size() + 8);
  for (const QChar c : path) {
    if (kSpecial.contains(c)) escaped += QLatin1Char('\\');
    escaped += c;
  }
  return escaped;
}

std::vector<fs::path> PictureCandidates(const ViewerPtr& viewer) {
  std::vector<fs::path> files;
  if (!viewer) return files;
  const std::shared_ptr<OFList> selection = SelectionOf(viewer);
  for (int64_t i = 0; i < selection->Count(); ++i) {
    const std::shared_ptr<OrvelFile> entry = selection->GetFileAtIndex(i);
    if (!entry || !entry->Exists()) continue;
    const fs::path file = entry->TrueFolderItem();
    if (BasicFileInfo::FInfo_IsImageFile(file)) files.push_back(file);
  }
  return files;
}

QImage OpenFirstPicture(const ViewerPtr& viewer) {
  for (const fs::path& file : PictureCandidates(viewer)) {
    // One on a volume that may not answer is read only ahead (FirstPictureReady): without it
    // the settings show no preview.
    if (!PicturesAhead::AtHand(file, PicturesAhead::Read::WithAlpha)) continue;
    // As it will be written: the settings' preview and size estimate count its transparency.
    QImage picture = PicturesAhead::Take(file, PicturesAhead::Read::WithAlpha);
    if (!picture.isNull()) return picture;
  }
  return {};
}

bool FirstPictureReady(const ViewerPtr& viewer, const QString& job, std::function<void()> again) {
  const std::vector<fs::path> files = PictureCandidates(viewer);
  if (files.empty()) return true;
  return PicturesAhead::Ready(job, {{files.front(), PicturesAhead::Read::WithAlpha}}, std::move(again));
}

bool ViewerOFI_ExchangeTo(const ViewerPtr& viewer, const QString& format) {
  if (!viewer) return false;
  const std::shared_ptr<OFList> selection = SelectionOf(viewer);
  const int64_t count = selection->Count();
  if (count == 0) return false;

  // Every file it can is converted; the task manager then tells, once, each file that was not
  // converted or not removed, and why.
  const auto job = MakeTask<TaskGroup>();
  job->SetTaskName(MC::Act_ChangeFormat());
  job->SetGoesOnAfterFailure(true);
  // Sorted before anything is asked: a selection already in the format has nothing to convert.
  FList refused;
  // Each file to convert with its entry, whose selection and focus follow it to its new name.
  std::vector<std::pair<std::shared_ptr<OrvelFile>, fs::path>> todo;
  for (int64_t i = 0; i < count; ++i) {
    const std::shared_ptr<OrvelFile> entry = selection->GetFileAtIndex(i);
    const fs::path file = entry ? entry->FolderItem() : fs::path();
    if (file.empty()) continue;
    if (!BasicFileInfo::IsFolderItemExist(file) || !BasicFileInfo::FInfo_IsImageFile(file)) {
      refused.AddFile(file);
      continue;
    }
    if (FileTypeMng::GetImgFileMacType(file).compare(format, Qt::CaseInsensitive) == 0) continue;
    // A trashed picture converted would stand in the trash under a name its record does not know.
    if (TrashPlaces::TakesNoNewItem(file.parent_path())) {
      job->AddFailure(TaskOutcome::Failed(MC::Msg_Trash_NoNewItem(), TextFileIO::PathText(file)));
      continue;
    }
    // A picture that cannot be replaced (locked, or in a read-only place) is told with the
    // system's reason, as a file whose new name cannot be written is below.
    if (const QString why = SavePictureStep::WhyNotWritable(file); !why.isEmpty()) {
      job->AddFailure(TaskOutcome::Failed(why, TextFileIO::PathText(file)));
      continue;
    }
    todo.emplace_back(entry, file);
  }
  // The user knows the format by its name, never by its type code ("PNG", not "PNGf").
  const QString shown = FileTypeMng::GetImgTypeNameForMacType(format);
  if (todo.empty() && refused.Count() == 0 && job->Failures().empty()) {
    ModMessage::Msg_ShowMessage(MC::Msg_ExchangeFormat_NothingToExchange(),
                                MC::FillMsg(MC::Msg_ExchangeFormat_NothingToExchangeDet(), shown), MC::OK(), QString(),
                                ModMessage::kInformationIcon);
    return false;
  }

  // Settings matter only when there is something to write with them; their preview, on a volume
  // that may not answer, is read first on a worker, and the command goes on when it has come.
  if (!todo.empty() &&
      !FirstPictureReady(viewer, MC::Act_ChangeFormat(), [weak = std::weak_ptr<ViewerInterface>(viewer), format] {
        if (const ViewerPtr shown = weak.lock(); shown && ViewerOFI_ExchangeTo(shown, format)) shown->Redraw();
      }))
    return true;
  // Pictures of several pages going to a format of one: asked first, as a loss of bits is.
  std::vector<fs::path> converted;
  for (const auto& item : todo) converted.push_back(item.second);
  if (!OrvelImgSaveMng::AgreesToFewerPages(converted, format, MC::Act_ChangeFormat())) return false;
  const std::shared_ptr<OrvelGraphicsExporterIF> exporter = PictureOutputService::Get()->MakeExporter(format);
  if (!todo.empty() && !exporter->RequestSettings(OpenFirstPicture(viewer), viewer->ViewerWindow())) return false;

  QString extension = FileTypeMng::GetImgExtensionForMacType(format);
  if (extension.isEmpty()) extension = exporter->DefaultExtension().remove(QLatin1Char(' ')).toLower();

  for (const auto& [entry, file] : todo) {
    const QString body = BasicFileInfo::FInfo_GetFileNameBody(file);
    // The new name is made of the old one's bytes: a name that is not text keeps them.
    std::string bodyBytes, oldExtension;
    FileAction::SplitName(file.filename().native(), bodyBytes, oldExtension);
    // The name is made free where the file is written (the step writes to the next free name
    // when this one is taken), never by listing the folder here: on a volume that may not answer
    // that would hold the windows up.
    const fs::path newFile = file.parent_path() / FileAction::FirstName(bodyBytes, extension.toStdString());
    // In place means in its own folder: one that cannot be written takes neither the new file
    // nor the removal of the old one, so the new file is told, not saved somewhere else.
    if (const QString why = SavePictureStep::WhyNotWritable(newFile); !why.isEmpty()) {
      job->AddFailure(TaskOutcome::Failed(why, TextFileIO::PathText(newFile)));
      continue;
    }
    // Written under the new name first; the old file goes only once that write succeeded.
    const auto group = MakeTask<TaskGroup>();
    group->SetTaskName(body + QStringLiteral(" >> ") + shown);
    group->SetFileOfMembers(TextFileIO::PathText(file));
    // The old file goes once the new one is written: a damaged one is kept whole, told.
    group->AddTaskToGroup(MakeTask<RefuseDamagedStep>(file));
    group->AddTaskToGroup(PictureEditService::Get()->MakeOpenImage(file));
    const std::shared_ptr<Task> save = PictureOutputService::Get()->MakeSavePicture(QImage(), newFile, exporter, true, file);
    group->AddTaskToGroup(save);
    const auto remove = MakeTask<RemoveFileStep>(file);
    // The file now stands under its new name (the one the save wrote): its selection and focus
    // go there with it.
    remove->SetOnFinish([weak = std::weak_ptr<ViewerInterface>(viewer), entry, file, save] {
      const ViewerPtr shown = weak.lock();
      const fs::path newFile = FolderItemObject::FromVariant(save->ResultOfTask());
      if (!shown || newFile.empty() || FileFacts::Exists(file) || !FileFacts::Exists(newFile)) return;
      if (shown->Folder()->FollowItem(entry, newFile)) shown->Redraw(true);
    });
    group->AddTaskToGroup(remove);
    job->AddTaskToGroup(group);
  }
  if (refused.Count() > 0 &&
      !ModMessage::Msg_ShowMessage(MC::Msg_ViewerOFI_ItemUnExchangable(),
                                   MC::FillMsg(MC::Msg_ViewerOFI_ItemUnExchangableDet_q(),
                                               QString::number(refused.Count()), shown),
                                   MC::OK(), MC::CancelStop(), 2))
    return false;
  PictureOutputService::Get()->PostToBackground(job);
  return true;
}

void ViewerOFI_ExportPicture(const ViewerPtr& viewer) {
  if (!viewer) return;
  const std::shared_ptr<OFList> selection = SelectionOf(viewer);
  if (selection->Count() == 0) return;
  std::vector<fs::path> files;
  for (int64_t i = 0; i < selection->Count(); ++i) {
    const std::shared_ptr<OrvelFile> entry = selection->GetFileAtIndex(i);
    if (entry && entry->Exists()) files.push_back(entry->FolderItem());
  }
  PictureOutputService::Get()->ExportPictures(files);
}

void ViewerOFI_PrintOrvelFolder(const ViewerPtr& viewer) {
  if (!viewer) return;
  const std::shared_ptr<ViewerStatus> tab = viewer->Status() ? viewer->Status()->GetStatus() : nullptr;
  PictureOutputService::Get()->PrintOrvelFolder(viewer->Folder(), tab ? tab->IconSize : ViewerStatus::DefaultIconSize);
}

void ViewerOFI_PrintSelection(const ViewerPtr& viewer) {
  if (!viewer) return;
  const std::shared_ptr<OFList> selection = SelectionOf(viewer);
  if (selection->Count() == 0) return;
  PictureOutputService::Get()->PrintImgFiles(selection->GetFileList());
}

void ViewerOFI_CreateHTML(const ViewerPtr& viewer) {
  if (!viewer) return;
  const std::shared_ptr<OrvelFolder> folder = viewer->Folder();
  const fs::path place = DialogService::Current()->AskSaveFile(
      QStringLiteral("website_") + folder->DisplayName(), folder->TrueFolderItem(), viewer->ViewerWindow());
  if (place.empty()) return;
  const std::shared_ptr<PictureOutputService> output = PictureOutputService::Get();
  if (const std::shared_ptr<Task> task = output->MakeHTMLPage(place, folder)) output->PostToBackground(task);
}

bool ViewerOFI_CreateIcon(const ViewerPtr& viewer) {
  if (!viewer) return false;
  const std::shared_ptr<OFList> selection = SelectionOf(viewer);
  if (selection->Count() == 0) return false;
  const std::vector<std::shared_ptr<OrvelFile>> files = selection->GetFiles();
  const std::shared_ptr<Object> maker = PictureOutputService::Get()->AskIconMaker(viewer->ViewerWindow(), files);
  if (!maker) return true;
  const std::shared_ptr<PictureOutputService> output = PictureOutputService::Get();
  if (const std::shared_ptr<Task> task = output->MakeIconTask(files, maker)) output->PostToBackground(task);
  return true;
}

namespace {

// CopyFirstPicture from items, the items before them already refused for the reasons given.
bool CopyFirstPictureOf(const std::vector<std::shared_ptr<OrvelFile>>& items, std::vector<TaskOutcome> refused) {
  for (auto at = items.begin(); at != items.end(); ++at) {
    const std::shared_ptr<OrvelFile>& entry = *at;
    if (!entry) continue;
    const fs::path file = entry->FolderItem();
    // Named as the user sees it (a link by itself, not by what it leads to).
    const QString shown = TextFileIO::PathText(entry->StoredTarget());
    if (!entry->Exists() || !BasicFileInfo::FInfo_IsImageFile(file)) {
      refused.push_back(TaskOutcome::Failed(OSLib::WhyCannotOpenAsPicture(file), shown));
      continue;
    }
    // With its transparency, as the picture viewer copies it: laid on white is for showing only.
    // One on a volume that may not answer is read on a worker first; the copy goes on from it
    // once it has come.
    const std::vector<std::shared_ptr<OrvelFile>> rest(at, items.end());
    if (!PicturesAhead::Ready(MC::Act_CopyImg(), {{file, PicturesAhead::Read::WithAlpha}},
                              [rest, refused] { CopyFirstPictureOf(rest, refused); }))
      return true;
    try {
      PictureForm form;
      const QImage picture = PicturesAhead::Take(file, PicturesAhead::Read::WithAlpha, &form);
      if (picture.isNull()) {
        refused.push_back(TaskOutcome::Failed(OSLib::WhyNotOpened(file), shown));
        continue;
      }
      ClipboardPicture::Write(picture, file, form);
      return true;
    } catch (const std::exception&) {
      refused.push_back(TaskOutcome::Failed(std::current_exception(), shown));
    }
  }
  if (refused.empty()) return false;
  JobFailures::Tell(MC::Act_CopyImg(), refused);
  return true;
}

}  // namespace

bool CopyFirstPicture(const std::vector<std::shared_ptr<OrvelFile>>& items) { return CopyFirstPictureOf(items, {}); }

bool ViewerOFI_CopyFirstImgToClipboard(const ViewerPtr& viewer) {
  return viewer && CopyFirstPicture(SelectionOf(viewer)->GetFiles());
}

bool CanCopyPicture(const std::vector<std::shared_ptr<OrvelFile>>& items) {
  return std::any_of(items.begin(), items.end(), [](const std::shared_ptr<OrvelFile>& entry) {
    if (!entry || !entry->Exists()) return false;
    const fs::path file = entry->FolderItem();
    return BasicFileInfo::FInfo_IsImageFile(file) && OSLib::CanOpenAsPicture(file);
  });
}

bool ViewerOFI_CanCopyImg(const ViewerPtr& viewer) { return viewer && CanCopyPicture(SelectionOf(viewer)->GetFiles()); }

void ViewerOFI_CopyInfoToClipboard(const ViewerPtr& viewer, int64_t key) {
  if (!viewer) return;
  std::vector<std::shared_ptr<OrvelFile>> items = SelectionOf(viewer)->GetFiles();
  if (items.empty()) items.push_back(viewer->Folder());
  QStringList texts;
  for (const std::shared_ptr<OrvelFile>& item : items)
    if (item && item->Exists()) texts << InfoText(item->FolderItem(), key);
  QGuiApplication::clipboard()->setText(texts.join(QLatin1Char('\t')));
}

}  // namespace ViewerOptionalFuncsInterface
