#include "export/TSavePicture.h"

#include "export/OrvelGraphicsExporter.h"

#include "core/DialogService.h"
#include "core/TextFileIO.h"
#include "core/MainThread.h"
#include "core/MivoCallback.h"
#include "core/ModMessage.h"
#include "files/FileTypeMng.h"
#include "files/SpFolders.h"
#include "fileops/FileAction.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FolderItemObject.h"
#include "tasks/MainThreadCallbackExecutor.h"
#include "viewer/OrvelGraphicsExporterIF.h"
#include "viewer/SavePictureStep.h"

namespace fs = std::filesystem;

const TaskParamTable<TSavePicture>& TSavePicture::Params() {
  static const TaskParamTable<TSavePicture> table = [] {
    using Table = TaskParamTable<TSavePicture>;
    // A missing key leaves the parameter as it is: the default is nil, which the setters skip.
    const Table::Codec pathBytes{
        [](const Variant& item) {
          const fs::path path = FolderItemObject::FromVariant(item);
          return path.empty() ? Variant() : Variant(QByteArray::fromStdString(path.native()));
        },
        [](const Variant& bytes) { return FolderItemObject::ToVariant(fs::path(bytes.ToText().toStdString())); },
    };
    Table rows(Table::Mark::ClassEntry, QStringLiteral("TSavePicture"));
    rows.Add(
        "ParamLocation", VarKind::Text,
        [](const TSavePicture& task) { return FolderItemObject::ToVariant(task.ParamLocation); },
        [](TSavePicture& task, const Variant& item) {
          if (!item.IsNil()) task.ParamLocation = FolderItemObject::FromVariant(item);
        },
        Variant(), pathBytes);
    // The settings string one character per byte (lossless for every byte).
    rows.Add(
        "ParamQTG", VarKind::Text,
        [](const TSavePicture& task) {
          return task.ParamQTG ? Variant(task.ParamQTG->SettingsDescription().toLatin1()) : Variant();
        },
        [](TSavePicture& task, const Variant& settings) {
          if (!settings.IsNil())
            task.ParamQTG = OrvelGraphicsExporter::GetOrvelGraphicsExporter(QString::fromLatin1(settings.ToText()));
        },
        Variant());
    return rows;
  }();
  return table;
}

TSavePicture::TSavePicture(QImage picture, fs::path destination, std::shared_ptr<OrvelGraphicsExporterIF> exporter)
    : ParamQTG(std::move(exporter)), ParamPicture(std::move(picture)), ParamLocation(std::move(destination)) {}

const CallbackTarget::MethodTable& TSavePicture::CallbackMethods() const {
  static const MethodTable table = {
      {QStringLiteral("OpenSettingWindow"), 0, [](CallbackTarget& target, const VariantArray&) -> Variant {
         return Variant(Self<TSavePicture>(target).OpenSettingWindow(QImage()));
       }},
  };
  return table;
}

void TSavePicture::Open() { SetTaskName(MC::Act_SaveImg()); }

bool TSavePicture::RequestDestination() {
  if (MainThread::IsMainThread()) return OpenSettingWindow(QImage());
  const auto self = std::static_pointer_cast<TSavePicture>(shared_from_this());
  // A dialog that failed to show leaves no answer: taken as declined.
  return MainThreadCallbackExecutor::ExecuteSync(MivoCallback::Create(self, QStringLiteral("OpenSettingWindow")))
      .ToBoolean();
}

bool TSavePicture::SettingRequested(const QImage& /*picture*/) {
  SaveFileRequest request;
  request.title = MC::Save();
  request.prompt = MC::Msg_FileAction_SelectSaveDir_c();
  if (!ParamLocation.empty()) {
    request.folder = ParamLocation.parent_path();
    request.suggestedName = FileFacts::DisplayName(ParamLocation);
  } else {
    request.folder = SpFolders::HomeFolder();
    request.suggestedName = MC::DefaultFileName();
  }
  const SaveFileAnswer answer = DialogService::Current()->AskSaveFileWithTypes(request);
  if (answer.file.empty()) return false;
  ParamLocation = answer.file;
  // The user chose this very file, also when it exists.
  IsNewFile = false;
  return true;
}

QImage TSavePicture::RunTask(const QImage& picture) {
  if (ParamPicture.isNull()) ParamPicture = picture;
  if (ParamPicture.isNull()) {
    SetOutcome(TaskOutcome::NoInput());
    return QImage();
  }
  if (IsNewFile && !ParamLocation.empty() && FileFacts::Exists(ParamLocation)) {
    const std::string free = FileAction::FindName(ParamLocation.parent_path(), ParamLocation.filename().native(), {});
    if (!free.empty()) ParamLocation = ParamLocation.parent_path() / free;
  }
  bool askAnyway = ShouldOpenSettingOnRun;
  for (;;) {
    if (ParamLocation.empty()) {
      SetOutcome(TaskOutcome::NoInput());
      return QImage();
    }
    const QString why = SavePictureStep::WhyNotWritable(ParamLocation);
    if (why.isEmpty() && !askAnyway) break;
    // A question asked anyway is the user's to decline: a plain cancel. Else the file cannot be
    // written: the user hears why with the question, and declining leaves it not saved for that
    // reason, which the job tells (once).
    const TaskOutcome refused =
        askAnyway ? TaskOutcome::Cancelled() : TaskOutcome::Failed(why, TextFileIO::PathText(ParamLocation));
    askAnyway = false;
    if (refused.IsFailed() && (StaysInPlace || !AskAnother(refused))) {
      SetOutcome(refused);
      return QImage();
    }
    if (!RequestDestination()) {
      SetOutcome(refused);
      return QImage();
    }
    // The chosen file is judged on its own: asked again only when it cannot be written either.
  }
  if (!ParamQTG) {
    const QString type = FileTypeMng::GetImgFileMacType(ParamLocation);
    if (type.isEmpty()) {
      SetOutcome(TaskOutcome::Failed(MC::Msg_ExchangeFormat_CannotUseFormat(), TextFileIO::PathText(ParamLocation)));
      return QImage();
    }
    try {
      ParamQTG = OrvelGraphicsExporter::GetOrvelGraphicsExporter(type);
    } catch (const UnsupportedFormatException&) {
      // Told by the format's name: the exception's text holds its type code.
      SetOutcome(TaskOutcome::Failed(
          MC::FillMsg(MC::Msg_ExchangeFormat_CannotWriteFormat(), FileTypeMng::GetImgTypeNameForMacType(type)),
          TextFileIO::PathText(ParamLocation)));
      return QImage();
    }
  }
  SetTaskInfo(MC::FillMsg(MC::Saving_r(), FileFacts::DisplayName(ParamLocation)));
  if (!Write()) return QImage();
  SavePictureStep::NoteWritten(ParamLocation);
  SetProgress(100);
  SetTaskInfo(MC::Finished());
  ParamLocation.clear();
  ParamPicture = QImage();
  return QImage();
}

bool TSavePicture::AskAnother(const TaskOutcome& refused) {
  return ModMessage::Msg_ShowMessage(MC::FillMsg(MC::Msg_Cannot(), MC::Act_SaveImg()),
                                     refused.Text() + QChar(13) + MC::Msg_ExchangeFormat_ChooseAnother(), MC::OK(),
                                     MC::Cancel(), ModMessage::kWarningIcon);
}

bool TSavePicture::Write() {
  // Without a source the exporter keeps the metadata of the file it replaces.
  if (ParamQTG->SavePicture(ParamLocation, ParamPicture, MetadataSource,
                            TakesSourcesPlace ? MetadataSource : std::filesystem::path()))
    return true;
  SetOutcome(TaskOutcome::Failed(ParamQTG->FailureReason(), TextFileIO::PathText(ParamLocation)));
  return false;
}

bool TSavePicture::OpenFormatOptionSettingWindow() {
  if (ParamLocation.empty() || !ParamQTG) return false;
  return !ParamQTG->HasSettingsDialog() || ParamQTG->RequestSettings(ParamPicture, nullptr);
}

std::shared_ptr<Dictionary> TSavePicture::ArchiveTask() { return Params().Write(*this); }

void TSavePicture::InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) { Params().Read(*this, dict); }
