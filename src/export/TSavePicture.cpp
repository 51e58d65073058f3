/*
 * Saves one picture to one file as a task step, and archives the step's destination and exporter
 * settings. RunTask settles its inputs in order, picture, destination, writability, exporter, and
 * the first that fails sets the outcome and ends the run before anything is written. Write then
 * does the saving, and its result decides whether the viewers are told and the parameters
 * released. The steps share the Param fields, which RunTask fills in and changes itself, so a
 * caller may not find its own values there afterwards.
 */
#include "export/TSavePicture.h"

#include "export/OrvelGraphicsExporter.h"

#include "core/TextFileIO.h"
#include "files/FileTypeMng.h"
#include "fileops/FileAction.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FolderItemObject.h"
#include "viewer/OrvelGraphicsExporterIF.h"
#include "viewer/PictureWrite.h"
#include "viewer/SavePictureStep.h"

namespace fs = std::filesystem;

// The lambda is called in place and builds the table on the first call; later calls return the
// same one. Writing and reading the archive both go through it, so they agree on keys and
// conversions.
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

void TSavePicture::Open() { SetTaskName(MC::Act_SaveImg()); }

QImage TSavePicture::RunTask(const QImage& picture) {
  // Write reads the picture from the member, so the incoming one is stored there. It stays after a
  // failed run, and another run would then prefer it to its own input.
  if (ParamPicture.isNull()) ParamPicture = picture;
  if (ParamPicture.isNull()) {
    SetOutcome(TaskOutcome::NoInput());
    return QImage();
  }
  // Comes before the checks below, so that they and the write see the final name.
  if (IsNewFile && !ParamLocation.empty() && FileFacts::Exists(ParamLocation)) {
    const std::string free = FileAction::FindName(ParamLocation.parent_path(), ParamLocation.filename().native(), {});
    if (!free.empty()) ParamLocation = ParamLocation.parent_path() / free;
  }
  if (ParamLocation.empty()) {
    SetOutcome(TaskOutcome::NoInput());
    return QImage();
  }
  // The caller chose this place: a file that cannot be written there fails the step, told by its job.
  if (const QString why = SavePictureStep::WhyNotWritable(ParamLocation); !why.isEmpty()) {
    SetOutcome(TaskOutcome::Failed(why, TextFileIO::PathText(ParamLocation)));
    return QImage();
  }
  // An empty type and a refused one both leave ParamQTG null and end in the same refusal; other
  // exceptions pass through.
  if (!ParamQTG) {
    const QString type = FileTypeMng::GetImgFileMacType(ParamLocation);
    try {
      if (!type.isEmpty()) ParamQTG = OrvelGraphicsExporter::GetOrvelGraphicsExporter(type);
    } catch (const UnsupportedFormatException&) {
      // Told below by the format's name: the exception's text holds its type code.
    }
    if (!ParamQTG) {
      SetOutcome(TaskOutcome::Failed(SavePictureStep::FormatRefusal(ParamLocation), TextFileIO::PathText(ParamLocation)));
      return QImage();
    }
  }
  SetTaskInfo(MC::FillMsg(MC::Saving_r(), FileFacts::DisplayName(ParamLocation)));
  if (!Write()) return QImage();
  SavePictureStep::NoteWritten(ParamLocation);
  SetProgress(100);
  SetTaskInfo(MC::Finished());
  // Cleared last, because the steps above still read the path.
  ParamLocation.clear();
  ParamPicture = QImage();
  return QImage();
}

// Needs ParamQTG set, as it is dereferenced unchecked. With MetadataSource a.jpg,
// TakesSourcesPlace passes a.jpg twice; otherwise the last argument is an empty path.
bool TSavePicture::Write() {
  // Without a source the write keeps the metadata of the file it replaces.
  const TaskOutcome outcome = PictureWrite::Save(*ParamQTG, ParamLocation, ParamPicture, MetadataSource,
                                                 TakesSourcesPlace ? MetadataSource : std::filesystem::path());
  if (outcome.IsDone()) return true;
  SetOutcome(outcome);
  return false;
}

// A parameter is archived only if it has a row in Params; IsNewFile, MetadataSource and
// TakesSourcesPlace have none.
std::shared_ptr<Dictionary> TSavePicture::ArchiveTask() { return Params().Write(*this); }

void TSavePicture::InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) { Params().Read(*this, dict); }
