#pragma once
// The commands that menus, buttons, context menus and panels run on a folder viewer: opening
// the selection, the view and navigation commands, the file commands, the picture output
// commands and the batch picture edit. Each takes the viewer first and does nothing (or answers
// false or nil) for a nil viewer. Boolean results mean "done". Main thread only; the long work
// of the picture commands is posted to the application's background task manager
// (PictureOutputService::PostToBackground), one job after another. ViewerOFI_EditName lives with the
// file operations and takes a ViewerInterface as it is.
#include "fileops/ViewerOptionalFuncsInterface.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class OrvelFile;
class PicEditTask;
class ViewerInterface;

namespace ViewerOptionalFuncsInterface {

using ViewerPtr = std::shared_ptr<ViewerInterface>;

// Opens every selected item by its kind. Folders and pickups replace the tab's folder (the
// first one; later ones go to new tabs) or, with newTab, with Alt held or with the new-window
// setting (Alt inverts it), open in new tabs. A picture switches the tab to the single view of
// the focused item when the single-view setting is on and the grid is shown (a folder named
// like a picture opens as a folder). Everything else goes, in selection order, to
// OrvelViewersMng::OpenFolderItems in one call. Asks first from 10 items on. Every item it could
// not open (missing, refused by the system, no program, not a picture) is told at the end in one
// alert, each with its reason (OpenFailures); a failure that throws is told there too, never
// passed on.
void ViewerOFI_Open(const ViewerPtr& viewer, bool newTab);

// The file information window.
void ViewerOFI_Info_Open();
void ViewerOFI_Info_Close();
// File > Info: opens the window when it is closed and closes it when it is open, then sets the
// item's check mark to the window's state (Qt has already flipped the mark of a checkable item
// before the command runs, so the mark is never the state to toggle).
void ViewerOFI_Info_Toggle();
// Gives every existing selected item the label (0 removes it), leaving its contents, its
// modification time and its preview as they were; makes its folder's modification time now,
// then redraws the viewer fully once. A folder date that cannot be set is logged under
// "ViewerOFI"; the items whose label could not be set are told in one alert, each with the
// system's reason (JobFailures, under "ラベル"). Items on a volume that may not answer (an item
// not yet answered for counts as existing) are labelled on that volume's thread (VolumeWrite):
// their redraw and alert come when they land.
void ViewerOFI_SetLabel(const ViewerPtr& viewer, int64_t label);
// Removes the selected entries from the pickup the viewer shows; false in any other folder.
bool ViewerOFI_DelFromPickup(const ViewerPtr& viewer);
// After the user agrees, this window's layout becomes the default of new windows.
void ViewerOFI_SetViewerAsDefault(const ViewerPtr& viewer);
// Starts the slideshow of the viewer's folder; a missing folder is only logged.
void ViewerOFI_SlideShow(const ViewerPtr& viewer);
// The folder chosen in the go-to-folder dialog; nil on cancel. Opens nothing.
std::filesystem::path ViewerOFI_GoFolder(const ViewerPtr& viewer);
// Adds the existing selected items to the favourites pickup.
void ViewerOFI_AddtoFavorite(const ViewerPtr& viewer);
// The batch renamer on the existing selected items (possibly none). A failure is reported
// through ErrMng::Error.
void ViewerOFI_OpenRenamer(const ViewerPtr& viewer);
// Closes the QuickLook panel when shown (also for a nil viewer); else shows the first selected
// item in it.
void ViewerOFI_QuickLook(const ViewerPtr& viewer);
// Switches the current tab between the single view ("single", any letter case) and the grid
// (any other text); false when it already shows that. Does not redraw.
bool ViewerOFI_SetViewType(const ViewerPtr& viewer, const QString& type);

// Makes a new folder with a free form of the name (default: MC::DefautlFolderName) in the
// viewer's folder; once the folder reloads, selects it and opens its rename sheet. False when
// the folder is missing, or the name is not one plain name (a row under "ViewerOFI"), or the
// folder cannot be made (told with the system's reason). On a volume that may not answer the
// folder is made on that volume's thread (VolumeWrite) and this gives false at once: what
// follows happens when it lands.
bool ViewerOFI_CreateFolder(const ViewerPtr& viewer, const QString& name);
bool ViewerOFI_CreateFolder(const ViewerPtr& viewer);
// Shows each existing selected item in the file manager; with nothing selected, the viewer's
// folder in its parent.
void ViewerOFI_ShowInFinder(const ViewerPtr& viewer);
// For the first selected link (any entry of a pickup), opens a new window on the target's
// folder with the target selected.
void ViewerOFI_ShowRoot(const ViewerPtr& viewer);
// Moves the existing selected items (not the desktop, computer or trash places) to the Trash;
// true when any were handed over, also when some stayed (then told to the user once, each item
// with the system's reason).
bool ViewerOFI_TrashAll(const ViewerPtr& viewer);
// Saves the clipboard's picture as a new "NewImg" file in the viewer's folder: PNG, or with
// withSettings in the format and settings the user confirms (stored after the write), and
// selects it once the folder reloads. True when a file was written; a failed write is told with
// its file and reason.
bool ViewerOFI_PasteImg(const ViewerPtr& viewer, bool withSettings);
// Saves a dropped picture as a new "NewImg.png" file in the viewer's folder; a failed write is
// told as for the paste.
bool ViewerOFI_CreateImgFile(const ViewerPtr& viewer, const QImage& picture);
// Copies each existing selected item beside itself as MC::CopyOf of its name, whole or not at
// all (the copy engine's); refuses (with a message) when the selected folders hold 10000 items
// in all. The copies are selected once the folder reloads. True when any copy succeeded; failed
// copies are told in one message, each item with the system's reason. On a volume that may not
// answer the count, the names and the copies run on that volume's thread (VolumeWrite) and this
// gives false at once: what follows happens when they land.
bool ViewerOFI_Duplicate(const ViewerPtr& viewer);

// The first selected entry that opens as a picture (its true item), for the preview of setting
// dialogs; null when none does. One on a volume that may not answer counts only once read ahead
// (FirstPictureReady).
QImage OpenFirstPicture(const ViewerPtr& viewer);
// Whether OpenFirstPicture has its picture at hand; else it is read ahead on a worker and again
// runs once it came (PicturesAhead::Ready; job names the command when it does not come).
bool FirstPictureReady(const ViewerPtr& viewer, const QString& job, std::function<void()> again);

// Converts the selected pictures in place to format (a Mac type: "JPEG", "TIFF", "PNGf"), each
// to a free name with the format's extension, with one exporter whose settings are asked once.
// Missing and non-picture files are refused and counted in a message that can stop the
// command; files already in the format are left out; a picture that cannot be replaced (locked,
// read-only) is not converted and is told with the system's reason when the job ends. True when
// a job was posted (also an empty one). UnsupportedFormatException for a format no exporter
// writes.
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
// Puts the first selected picture that opens on the clipboard, its transparency kept (in sRGB,
// ClipboardPicture::Write). When none does the clipboard keeps what it had and the user is told,
// in one alert under 画像のコピー, each selected item and why it gives no picture. A picture on a
// volume that may not answer is read on a worker first (PicturesAhead) and put on the clipboard
// once it has come. False only when nothing is selected.
bool ViewerOFI_CopyFirstImgToClipboard(const ViewerPtr& viewer);
// The same for the given items.
bool CopyFirstPicture(const std::vector<std::shared_ptr<OrvelFile>>& items);
// Whether Copy would find a picture among the selected items (or the given ones): an existing
// file named as a picture whose header reads as one within the decoding cap (no decoding). A
// folder, a link that leads nowhere, an empty file, contents of no known format and a picture
// too large to open give none.
bool ViewerOFI_CanCopyImg(const ViewerPtr& viewer);
bool CanCopyPicture(const std::vector<std::shared_ptr<OrvelFile>>& items);
// Puts one text per existing selected entry (the current folder when nothing is selected) on
// the clipboard, joined by tabs: by key 4 the extension, 5 the size in bytes, 7 the creation
// date, 8 the modification date, 9 the path as a shell would read it; any other key the
// display name.
void ViewerOFI_CopyInfoToClipboard(const ViewerPtr& viewer, int64_t key);

// Applies a copy of the edit task to every selected picture of the common types as one job:
// each file optionally backed up ("_old"), opened, edited and written back with the exporter
// whose settings were asked for its type. With withSettingWindow the task's settings dialog
// shows the first such picture first. The question (copy and edit, overwrite, cancel) is asked
// once; every way out of it but its two edit buttons (cancel, Escape, closing it) cancels.
// Files whose type no exporter writes, and files that cannot be written where they are, are
// left out, with one message. A posted job's task becomes the Tag of "MPicLastAction". A job
// that fails (the first failing file stops it) tells the user once, naming the edit and the
// reason. True when a job was posted; false for a null viewer or task, a task that cannot be
// copied, an empty selection or a cancel.
bool ViewerOFI_PostPicEditTask(const ViewerPtr& viewer, const std::shared_ptr<PicEditTask>& task,
                               bool withSettingWindow);

// The folder browser's part of the menus' enabling pass: enables, checks and captions every
// folder browser item of MenuModel::Shared() from the viewer's state, and rebuilds the path and
// open-with submenus. Logs "SetMenu" under "ViewerOFI". Any failure (a missing item included)
// ends the pass at that step, leaving the later items as they were, and its exception is
// logged under "ViewerOFI". Nothing for a nil viewer.
void ViewerOFI_SetMenu(const ViewerPtr& viewer);

// The item's path with a backslash before each blank, tab and character a shell treats
// specially (display only; never run).
QString ShellPath(const std::filesystem::path& item);

}  // namespace ViewerOptionalFuncsInterface
