#pragma once
// Slots through which the picture viewers reach the saving services of the format conversion,
// a library built later, each with a stated least default. That library fills them from its
// registration; tests fill them to script a writer. Null restores a default. Main thread.
#include <QImage>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>

class OrvelGraphicsExporterIF;
class Task;

namespace PictureViewerHooks {

// The task that writes picture to file with exporter, or, for a null exporter, with the one the
// file's image type names (TIFF for a type no exporter knows). Its error code 0 means written.
// Default: the viewer's picture-writing step, which replaces the file atomically.
using SavePictureMaker = std::function<std::shared_ptr<Task>(
    const QImage& picture, const std::filesystem::path& file, const std::shared_ptr<OrvelGraphicsExporterIF>& exporter)>;
void SetTSavePicture(SavePictureMaker maker);
std::shared_ptr<Task> TSavePicture(const QImage& picture, const std::filesystem::path& file,
                                   const std::shared_ptr<OrvelGraphicsExporterIF>& exporter);

// Asks where to save picture, starting in folder with name suggested, writes it there and
// answers the file written; nil when the user cancelled. Default: the save dialog, then the
// exporter of the chosen name's image type (TIFF for any other) writing at once; a failed write
// is told and the dialog asked again.
using SavePictureAsFunction =
    std::function<std::filesystem::path(const QImage& picture, const std::filesystem::path& folder, const QString& name)>;
void SetSavePictureAs(SavePictureAsFunction function);
std::filesystem::path SavePictureAs(const QImage& picture, const std::filesystem::path& folder, const QString& name);

// Prints picture on one page: the printer's graphics from the print dialog on the shared page
// setup (nothing when it is cancelled), then the page printer with one picture per page, at
// least 72 dpi, turned to fit. Default: a log row, nothing printed.
using PrintPictureFunction = std::function<void(const QImage& picture)>;
void SetPrintPicture(PrintPictureFunction function);
void PrintPicture(const QImage& picture);

// The exporter for a file's image type; TIFF when no exporter knows the type.
std::shared_ptr<OrvelGraphicsExporterIF> ExporterFor(const std::filesystem::path& file);

}  // namespace PictureViewerHooks
