#include "viewer/OrvelImgSaveMng.h"

#include "core/DialogService.h"
#include "core/TextFileIO.h"
#include "files/FileTypeMng.h"
#include "files/OrvelImgSaveFileTypes.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"
#include "tasks/JobFailures.h"
#include "viewer/OrvelGraphicsExporterIF.h"
#include "viewer/PictureWrite.h"
#include "viewer/SavePictureStep.h"
#include "viewer/ViewerServices.h"

#include <QFile>

#include <algorithm>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace OrvelImgSaveMng {
namespace {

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

// Tells why the picture could not be written to file: the system's reason when the file or its
// folder came to refuse writing after the check, else what the writer said.
void TellFailure(const fs::path& file, const QString& writersReason) {
  QString reason = SavePictureStep::WhyNotWritable(file);
  if (reason.isEmpty()) reason = writersReason;
  JobFailures::Tell(MC::Act_SaveImg(), {TaskOutcome::Failed(reason, TextFileIO::PathText(file))});
}

}  // namespace

QStringList GetFilters(const QString& name) {
  std::vector<std::shared_ptr<FileType>> types = {OrvelImgSaveFileTypes::ImageTiff(), OrvelImgSaveFileTypes::Jpeg(),
                                                  OrvelImgSaveFileTypes::Png(), OrvelImgSaveFileTypes::ImageXBmp()};
  std::erase(types, nullptr);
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

fs::path SavePictureAs(const QImage& picture, const fs::path& folder, const QString& name,
                       const fs::path& metadataSource) {
  if (picture.isNull()) return {};
  SaveFileRequest request;
  request.folder = folder;
  request.suggestedName = name;
  request.prompt = MC::FillMsg(MC::Msg_Specify(), MC::SaveDir());
  request.filters = GetFilters(name);
  if (!request.filters.isEmpty()) request.selectedFilter = request.filters.first();
  for (;;) {
    const SaveFileAnswer answer = DialogService::Current()->AskSaveFileWithTypes(request);
    if (answer.file.empty()) return {};
    // Asked again where the user left the dialog.
    const auto askAgain = [&request, &answer] {
      request.folder = answer.file.parent_path();
      request.suggestedName = FileFacts::Name(answer.file);
      if (!answer.filter.isEmpty()) request.selectedFilter = answer.filter;
    };
    // A name of a type the program does not write (GIF) is refused before anything is written:
    // another format's data would sit under that name.
    QString refused;
    const std::shared_ptr<OrvelGraphicsExporterIF> exporter =
        PictureOutputService::Get()->ExporterFor(answer.file, &refused);
    // A place that cannot be written (the file replaced, or the folder that takes the new file
    // and the temporary of the write, locked or read-only) is refused the same way, before the
    // settings are asked and before anything is written.
    if (exporter) refused = SavePictureStep::WhyNotWritable(answer.file);
    if (!exporter || !refused.isEmpty()) {
      JobFailures::Tell(MC::Act_SaveImg(), {TaskOutcome::Failed(refused, TextFileIO::PathText(answer.file))});
      askAgain();
      continue;
    }
    if (exporter->HasSettingsDialog() && !exporter->RequestSettings(picture, nullptr)) {
      askAgain();
      continue;
    }
    const TaskOutcome outcome = PictureWrite::Save(*exporter, answer.file, picture, metadataSource);
    if (outcome.IsDone()) return answer.file;
    TellFailure(answer.file, outcome.reason);
    return {};
  }
}

}  // namespace OrvelImgSaveMng
