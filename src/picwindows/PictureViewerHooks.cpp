/*
 * Routes picture saving and printing through replaceable functions kept in one shared set of
 * slots, which the setters write and the calls read. Each call copies its slot and runs the copy,
 * or takes its own default when the slot is empty. Both saving defaults get an exporter from
 * ExporterFor, except that a task handed an exporter keeps that one. No lock guards the slots, so
 * setters and calls belong on one thread.
 */
#include "picwindows/PictureViewerHooks.h"

#include "core/DialogService.h"
#include "core/LogMng.h"
#include "core/ModMessage.h"
#include "files/FileTypeMng.h"
#include "messages/MC.h"
#include "tasks/Task.h"
#include "viewer/OrvelGraphicsExporterIF.h"
#include "viewer/ViewerHooks.h"

#include <QFile>

namespace PictureViewerHooks {

namespace {

struct Slots {
  SavePictureMaker savePicture;
  SavePictureAsFunction savePictureAs;
  PrintPictureFunction printPicture;
};

// Built on the first call, so a setter run during another source file's static initialization
// still finds the slots constructed.
Slots& Hooks() {
  static Slots hooks;
  return hooks;
}

// Loops until a write succeeds or the dialog gives an empty path. A retry suggests the name last
// chosen but starts again in the original folder.
std::filesystem::path AskAndWrite(const QImage& picture, const std::filesystem::path& folder, const QString& name) {
  QString suggested = name;
  for (;;) {
    const std::filesystem::path chosen = DialogService::Current()->AskSaveFile(suggested, folder, nullptr);
    if (chosen.empty())
      return {};
    // Looked up on every round, since a new name can mean another image type.
    const std::shared_ptr<OrvelGraphicsExporterIF> exporter = ExporterFor(chosen);
    if (exporter->SavePicture(chosen, picture))
      return chosen;
    const QString reason = exporter->FailureReason();
    ModMessage::Msg_ShowMessage(MC::FillMsg(MC::Msg_Fail(), MC::Act_SaveImg()),
                                QFile::decodeName(QByteArray::fromStdString(chosen.filename().native())) +
                                    (reason.isEmpty() ? QString() : QChar(13) + reason),
                                MC::OK(), QString(), 3);
    suggested = QFile::decodeName(QByteArray::fromStdString(chosen.filename().native()));
  }
}

}  // namespace

void SetTSavePicture(SavePictureMaker maker) { Hooks().savePicture = std::move(maker); }

std::shared_ptr<Task> TSavePicture(const QImage& picture, const std::filesystem::path& file,
                                   const std::shared_ptr<OrvelGraphicsExporterIF>& exporter) {
  // The copy keeps the callable alive even if it replaces its own slot while running.
  const SavePictureMaker maker = Hooks().savePicture;
  if (maker)
    return maker(picture, file, exporter);
  return ViewerHooks::MakeSavePicture(picture, file, exporter ? exporter : ExporterFor(file), false);
}

void SetSavePictureAs(SavePictureAsFunction function) { Hooks().savePictureAs = std::move(function); }

std::filesystem::path SavePictureAs(const QImage& picture, const std::filesystem::path& folder, const QString& name) {
  const SavePictureAsFunction function = Hooks().savePictureAs;
  return function ? function(picture, folder, name) : AskAndWrite(picture, folder, name);
}

// Only the unsupported-format exception leads to TIFF, whether the type lookup or the exporter's
// making throws it; others reach the caller. The file's name stays unchanged.
std::shared_ptr<OrvelGraphicsExporterIF> ExporterFor(const std::filesystem::path& file) {
  try {
    return ViewerHooks::MakeExporter(FileTypeMng::GetImgFileMacType(file));
  } catch (const UnsupportedFormatException&) {
    return ViewerHooks::MakeExporter(QStringLiteral("TIFF"));
  }
}

void SetPrintPicture(PrintPictureFunction function) { Hooks().printPicture = std::move(function); }

void PrintPicture(const QImage& picture) {
  const PrintPictureFunction function = Hooks().printPicture;
  if (function)
    function(picture);
  else
    LogMng::AddToLog(QStringLiteral("PictureViewerHooks"), QStringLiteral("No service: PrintPicture"));
}

}  // namespace PictureViewerHooks
