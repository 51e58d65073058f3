#include "viewer/OrvelImgSaveMng.h"

#include "core/DialogService.h"
#include "core/FileNameText.h"
#include "core/ModMessage.h"
#include "core/TextFileIO.h"
#include "fileops/FileAction.h"
#include "files/FileTypeMng.h"
#include "files/OrvelImgSaveFileTypes.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FolderItemObject.h"
#include "osbridge/VolumeFacts.h"
#include "tasks/JobFailures.h"
#include "tasks/Task.h"
#include "tasks/TaskMng.h"
#include "tasks/WaitedTask.h"
#include "viewer/OrvelGraphicsExporterIF.h"
#include "viewer/PictureWrite.h"
#include "viewer/SavePictureStep.h"
#include "viewer/ViewerServices.h"

#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace OrvelImgSaveMng {
namespace {

// The types pictures are saved in, in the dialog's order.
std::vector<std::shared_ptr<FileType>> SaveTypes() {
  std::vector<std::shared_ptr<FileType>> types = {OrvelImgSaveFileTypes::ImageTiff(), OrvelImgSaveFileTypes::Jpeg(),
                                                  OrvelImgSaveFileTypes::Png(), OrvelImgSaveFileTypes::ImageXBmp()};
  std::erase(types, nullptr);
  return types;
}

// The format as users know it ("JPEG (*.jpg *.jpeg)"), not the type's internal name
// ("image/jpeg").
QString Filter(const FileType& type) {
  QStringList patterns;
  QString name;
  for (const QString& extension : type.Extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    patterns << QLatin1Char('*') + extension;
    if (name.isEmpty()) name = FileTypeMng::GetRvExList().Value(extension.mid(extension.startsWith(QLatin1Char('.')) ? 1 : 0));
  }
  return (name.isEmpty() ? type.Name : name) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// The first extension of the type a dialog filter shows, without its dot; "" for none.
QString ExtensionOf(const QString& filter) {
  for (const std::shared_ptr<FileType>& type : SaveTypes()) {
    if (Filter(*type) != filter) continue;
    const QString first = type->Extensions.section(QLatin1Char(';'), 0, 0);
    return first.startsWith(QLatin1Char('.')) ? first.mid(1) : first;
  }
  return {};
}

// A name typed without an extension takes the chosen type's: the extension decides the format.
fs::path WithChosenExtension(const fs::path& file, const QString& filter) {
  if (!FileTypeMng::GetFileExtension(file).isEmpty()) return file;
  const QString extension = ExtensionOf(filter);
  if (extension.isEmpty()) return file;
  return fs::path(file.native() + "." + extension.toStdString());
}

// A name in folder that is free and of a type the program writes, made from name: its own
// type when the program writes it, else PNG (it keeps every picture whole). name itself when
// the folder gives none.
QString FreeWritableName(const fs::path& folder, const QString& name) {
  const std::string bytes = FileNameText::Bytes(name).value_or(name.toStdString());
  std::string body;
  std::string extension;
  FileAction::SplitName(bytes, body, extension);
  if (!PictureOutputService::Get()->ExporterFor(folder / bytes)) extension = "png";
  const std::string free = FileAction::FindName(folder, body, extension);
  return free.empty() ? name : FileNameText::Text(free);
}

bool SameFile(const fs::path& a, const fs::path& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code error;
  return a == b || fs::equivalent(a, b, error);
}

// Tells why the picture could not be written to file: the system's reason when the file or its
// folder came to refuse writing after the check, else what the writer said.
void TellFailure(const fs::path& file, const QString& writersReason) {
  QString reason = SavePictureStep::WhyNotWritableFile(file);
  if (reason.isEmpty()) reason = writersReason;
  JobFailures::Tell(MC::Act_SaveImg(), {TaskOutcome::Failed(reason, TextFileIO::PathText(file))});
}

// Asked before a file that is there is replaced; the cancel button is the default.
bool MayReplace(const fs::path& file) {
  return ModMessage::Msg_ConfirmDestructive(MC::FillMsg(MC::Msg_SaveAs_Replace_q(), FileFacts::DisplayName(file)),
                                            MC::Msg_SaveAs_ReplaceDet(), MC::Replace(), MC::Cancel(),
                                            ModMessage::kWarningIcon);
}

// Runs the save step while the user waits, as WriteWhileWaiting.
TaskOutcome WaitForWrite(const std::shared_ptr<Task>& step, fs::path* written) {
  if (!step) return TaskOutcome::NoInput();
  // The caller tells, beside what else it has to say (a dialog asked again).
  step->SetTelling(Task::Telling::Itself);
  if (!WaitedTask::PostAndWait(TaskMng::BackGround(), step)) return TaskOutcome::Cancelled();
  const TaskOutcome outcome = step->Outcome();
  if (outcome.IsDone() && written) *written = FolderItemObject::FromVariant(step->ResultOfTask());
  return outcome;
}

}  // namespace

QStringList GetFilters(const QString& name) {
  std::vector<std::shared_ptr<FileType>> types = SaveTypes();
  const QString extension =
      QLatin1Char('.') + FileTypeMng::GetFileExtension(fs::path(QFile::encodeName(name).toStdString()));
  for (auto type = types.begin(); type != types.end(); ++type) {
    if (!(*type)->Extensions.split(QLatin1Char(';')).contains(extension, Qt::CaseInsensitive)) continue;
    std::rotate(types.begin(), type, type + 1);
    break;
  }
  QStringList filters;
  for (const std::shared_ptr<FileType>& type : types) filters << Filter(*type);
  return filters;
}

QString WhyNotSavedOver(const fs::path& file, const QString& shownInPart) {
  if (!shownInPart.isEmpty()) return MC::FillMsg(MC::Msg_Save_ShownInPart(), FileFacts::DisplayName(file), shownInPart);
  return SavePictureStep::WhyNotSavedOver(file);
}

fs::path WritableFolder() {
  for (const QStandardPaths::StandardLocation location : {QStandardPaths::PicturesLocation, QStandardPaths::HomeLocation}) {
    const QString place = QStandardPaths::writableLocation(location);
    if (place.isEmpty()) continue;
    const fs::path folder(QFile::encodeName(place).toStdString());
    if (FileFacts::IsDirectory(folder) && SavePictureStep::IsWritable(folder)) return folder;
  }
  return {};
}

TaskOutcome WriteWhileWaiting(const QImage& picture, const fs::path& file,
                              const std::shared_ptr<OrvelGraphicsExporterIF>& exporter, bool newFile,
                              const fs::path& metadataSource, fs::path* written) {
  return WaitForWrite(PictureOutputService::Get()->MakeSavePicture(picture, file, exporter, newFile, metadataSource),
                      written);
}

namespace {

fs::path SaveAs(const QImage& picture, const fs::path& folder, const QString& name, const fs::path& metadataSource,
                const QString& shownInPart, PictureWrite::Origin origin, std::optional<PictureForm>* writtenForm,
                const std::optional<PictureForm>& form,
                const std::optional<PictureForm::Resolution>& resolutionFromNoFile = std::nullopt) {
  if (picture.isNull()) return {};
  // A save over the picture's own file that would lose what it holds is refused there too, for
  // the same reason.
  const QString sourceRefused =
      FileFacts::Exists(metadataSource) ? WhyNotSavedOver(metadataSource, shownInPart) : QString();
  SaveFileRequest request;
  // A folder that takes no new file (a read-only disk) is not proposed: it would be refused again.
  request.folder = folder.empty() || SavePictureStep::IsWritable(folder) ? folder : WritableFolder();
  // The name proposed is one the picture can be written under.
  request.suggestedName =
      !sourceRefused.isEmpty() && !name.isEmpty() ? FreeWritableName(request.folder, name) : name;
  request.prompt = MC::FillMsg(MC::Msg_Specify(), MC::SaveDir());
  request.filters = GetFilters(request.suggestedName);
  if (!request.filters.isEmpty()) request.selectedFilter = request.filters.first();
  // Asked here, once the name is known to be one the picture can be written under.
  request.confirmOverwrite = false;
  for (;;) {
    const SaveFileAnswer answer = DialogService::Current()->AskSaveFileWithTypes(request);
    if (answer.file.empty()) return {};
    const QString filter = answer.filter.isEmpty() ? request.selectedFilter : answer.filter;
    const fs::path file = WithChosenExtension(answer.file, filter);
    // Asked again where the user left the dialog.
    const auto askAgain = [&request, &file, &filter] {
      request.folder = file.parent_path();
      request.suggestedName = FileNameText::Text(file.filename().native());
      request.selectedFilter = filter;
    };
    // A name of a type the program does not write (GIF) is refused before anything else:
    // another format's data would sit under that name.
    QString refused;
    const std::shared_ptr<OrvelGraphicsExporterIF> exporter = PictureOutputService::Get()->ExporterFor(file, &refused);
    // A place that cannot take the picture (a folder or pipe under the name, the file replaced
    // or the folder that takes the new file and the write's temporary locked or read-only) is
    // refused the same way; so is the picture's own file where a save over it was refused.
    if (exporter) refused = SameFile(file, metadataSource) ? sourceRefused : QString();
    if (exporter && refused.isEmpty()) refused = SavePictureStep::WhyNotWritableFile(file);
    if (!exporter || !refused.isEmpty()) {
      JobFailures::Tell(MC::Act_SaveImg(), {TaskOutcome::Failed(refused, TextFileIO::PathText(file))});
      askAgain();
      continue;
    }
    if (FileFacts::Exists(file) && !MayReplace(file)) {
      askAgain();
      continue;
    }
    // A picture of several pages saved in a format of one: asked, as a loss of bits is.
    if (!metadataSource.empty() &&
        !AgreesToFewerPages({metadataSource}, FileTypeMng::GetImgFileMacType(file), MC::Act_SaveImg())) {
      askAgain();
      continue;
    }
    if (exporter->HasSettingsDialog() && !exporter->RequestSettings(picture, nullptr)) {
      askAgain();
      continue;
    }
    const std::shared_ptr<Task> step =
        PictureOutputService::Get()->MakeSavePicture(picture, file, exporter, false, metadataSource, form);
    const auto save = std::dynamic_pointer_cast<SavePictureStep>(step);
    // A picture from no file (the clipboard's) says nothing of a file it replaces.
    if (save && origin == PictureWrite::Origin::NoFile) save->SetFromNoFile(resolutionFromNoFile);
    if (save && writtenForm) save->KeepWrittenForm();
    const TaskOutcome outcome = WaitForWrite(step, nullptr);
    if (outcome.IsDone()) {
      if (save && writtenForm) *writtenForm = save->WrittenForm();
      return file;
    }
    if (outcome.IsFailed()) TellFailure(file, outcome.reason);
    return {};
  }
}

}  // namespace

bool AgreesToFewerPages(const std::vector<fs::path>& files, const QString& type, const QString& action) {
  QStringList names;
  for (const fs::path& file : files) {
    // Its header only, and on a volume that may not answer, on the volume's own thread.
    const std::optional<PictureForm> form =
        VolumeFacts::Ask<PictureForm>(file, "picture form", [file] { return PictureForm::Of(file); });
    if (form && PictureWrite::WritesFewerPages(*form, type)) names << FileFacts::DisplayName(file);
  }
  if (names.isEmpty()) return true;
  if (names.size() == 1)
    return ModMessage::Msg_ShowMessage(MC::Msg_Save_OnePage(), names.first(), MC::Save(), MC::Cancel(),
                                       ModMessage::kWarningIcon);
  return ModMessage::Msg_AskWithList(MC::Msg_Save_OnePageFiles(), action, names, MC::Save(), MC::Cancel(),
                                     ModMessage::kWarningIcon);
}

// Each takes its own copy of the picture as it is now: the window may show another meanwhile.
fs::path SavePictureAs(const QImage picture, const fs::path& folder, const QString& name,
                       const fs::path& metadataSource, const QString& shownInPart,
                       std::optional<PictureForm>* writtenForm, const std::optional<PictureForm>& form) {
  return SaveAs(picture, folder, name, metadataSource, shownInPart, PictureWrite::Origin::File, writtenForm, form);
}

fs::path SavePictureFromNoFileAs(const QImage picture, const fs::path& folder, const QString& name,
                                 const std::optional<PictureForm::Resolution>& resolution) {
  return SaveAs(picture, folder, name, {}, {}, PictureWrite::Origin::NoFile, nullptr, std::nullopt, resolution);
}

}  // namespace OrvelImgSaveMng
