#pragma once
// The commands that menus, buttons, context menus and panels run on a folder viewer: opening
// the selection, the view and navigation commands and the file commands. Each takes the viewer
// first and does nothing (or answers false or nil) for a nil viewer. Boolean results mean
// "done". Main thread only. ViewerOFI_EditName lives with the file operations and takes a
// ViewerInterface as it is.
#include "fileops/ViewerOptionalFuncsInterface.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>

class ViewerInterface;

namespace ViewerOptionalFuncsInterface {

using ViewerPtr = std::shared_ptr<ViewerInterface>;

// Opens every selected item by its kind. Folders and pickups replace the tab's folder (the
// first one; later ones go to new tabs) or, with newTab, with Alt held or with the new-window
// setting (Alt inverts it), open in new tabs. A picture switches the tab to the single view of
// the focused item when the single-view setting is on and the grid is shown (a folder named
// like a picture opens as a folder). Everything else goes, in selection order, to
// OrvelViewersMng::OpenFolderItems in one call. Asks first from 10 items on; reports missing
// items at the end; any failure is shown as a message, never passed on.
void ViewerOFI_Open(const ViewerPtr& viewer, bool newTab);

// The file information window.
void ViewerOFI_Info_Open();
void ViewerOFI_Info_Close();
// Gives every existing selected item the label (0 removes it) and makes its and its folder's
// modification time now, then redraws the viewer fully once. A date that cannot be set is
// logged under "ViewerOFI".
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
// the folder is missing, or the name is not one plain name (a row under "ViewerOFI").
bool ViewerOFI_CreateFolder(const ViewerPtr& viewer, const QString& name);
bool ViewerOFI_CreateFolder(const ViewerPtr& viewer);
// Shows each existing selected item in the file manager; with nothing selected, the viewer's
// folder in its parent.
void ViewerOFI_ShowInFinder(const ViewerPtr& viewer);
// For the first selected link (any entry of a pickup), opens a new window on the target's
// folder with the target selected.
void ViewerOFI_ShowRoot(const ViewerPtr& viewer);
// Moves the existing selected items (not the desktop, computer or trash places) to the Trash;
// true when any were handed over, also when the move failed (then shown to the user).
bool ViewerOFI_TrashAll(const ViewerPtr& viewer);
// Saves the clipboard's picture as a new "NewImg" file in the viewer's folder: PNG, or with
// withSettings in the format and settings the user confirms (stored after the write), and
// selects it once the folder reloads. True when a file was written.
bool ViewerOFI_PasteImg(const ViewerPtr& viewer, bool withSettings);
// Saves a dropped picture as a new "NewImg.png" file in the viewer's folder.
bool ViewerOFI_CreateImgFile(const ViewerPtr& viewer, const QImage& picture);
// Copies each existing selected item beside itself as MC::CopyOf of its name; refuses (with a
// message) when the selected folders hold 10000 items in all. True when any copy succeeded;
// failed copies are shown in one message.
bool ViewerOFI_Duplicate(const ViewerPtr& viewer);

}  // namespace ViewerOptionalFuncsInterface
