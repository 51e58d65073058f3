#pragma once
// The viewer commands that menus, buttons, context menus and panels run on a folder viewer
// (begun in src/fileops). Each takes the viewer first and does nothing (false, or a null
// picture) for a null viewer. Main thread only: they show dialogs and post their long work to
// the application's background task manager (ViewerHooks::PostToBackground), one job after
// another.
#include "fileops/ViewerOptionalFuncsInterface.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

class PicEditTask;
class ViewerInterface;

namespace ViewerOptionalFuncsInterface {

using ViewerPtr = std::shared_ptr<ViewerInterface>;

// The first selected entry that opens as a picture (its true item), for the preview of setting
// dialogs; null when none does.
QImage OpenFirstPicture(const ViewerPtr& viewer);

// Converts the selected pictures in place to format (a Mac type: "JPEG", "TIFF", "PNGf"), each
// to a free name with the format's extension, with one exporter whose settings are asked once.
// Locked, read-only, missing and non-picture files are refused and counted in a message that
// can stop the command; files already in the format are left out. True when a job was posted
// (also an empty one). UnsupportedFormatException for a format no exporter writes.
bool ViewerOFI_ExchangeTo(const ViewerPtr& viewer, const QString& format);
// The batch conversion dialog for the existing selected entries (opened also when none exist).
void ViewerOFI_ExportPicture(const ViewerPtr& viewer);
// Prints the viewer's folder as a contact sheet at the current tab's icon size.
void ViewerOFI_PrintOrvelFolder(const ViewerPtr& viewer);
// Opens the picture printing window for the existing selected entries.
void ViewerOFI_PrintSelection(const ViewerPtr& viewer);
// Asks where to put an HTML gallery of the viewer's folder ("website_" + its name suggested)
// and posts its making.
void ViewerOFI_CreateHTML(const ViewerPtr& viewer);
// Asks for icon settings and posts the making of custom icons for the selected entries. False
// only when nothing is selected.
bool ViewerOFI_CreateIcon(const ViewerPtr& viewer);
// Puts the first selected picture that opens on the clipboard; false when none did.
bool ViewerOFI_CopyFirstImgToClipboard(const ViewerPtr& viewer);
// Puts one text per existing selected entry (the current folder when nothing is selected) on
// the clipboard, joined by tabs: by key 4 the extension, 5 the size in bytes, 7 the creation
// date, 8 the modification date, 9 the path as a shell would read it; any other key the
// display name.
void ViewerOFI_CopyInfoToClipboard(const ViewerPtr& viewer, int64_t key);

// Applies a copy of the edit task to every selected picture of the common types as one job:
// each file optionally backed up ("_old"), opened, edited and written back with the exporter
// whose settings were asked for its type. With withSettingWindow the task's settings dialog
// shows the first such picture first. The question (copy and edit, overwrite, cancel) is asked
// once. Files whose type no exporter writes are left out, with one message. A posted job's
// task becomes the Tag of "MPicLastAction". True when a job was posted; false for a null
// viewer or task, a task that cannot be copied, an empty selection or a cancel.
bool ViewerOFI_PostPicEditTask(const ViewerPtr& viewer, const std::shared_ptr<PicEditTask>& task,
                               bool withSettingWindow);

// The item's path with a backslash before each blank, tab and character a shell treats
// specially (display only; never run).
QString ShellPath(const std::filesystem::path& item);

}  // namespace ViewerOptionalFuncsInterface
