#pragma once
// Where the program keeps its own files and folders. Every location is worked out afresh at each
// call and a missing folder is made on the spot; a failure to make one is not reported (the
// caller then gets a path that does not exist). An empty path means nil.
//
// Settings (private, 0700): $XDG_CONFIG_HOME/com.vantelo.orvel5, else "orvel5tmpSettings" in
// the private temporary folder. Data: the user's writable copy of the shipped "OrvelLibrary"
// in $XDG_DATA_HOME/orvel, made from the shipped one when missing.
//
// Main thread only: ToolBar keeps its folder object in a plain module variable, and the
// settings folder's last resort shows an alert.
#include <filesystem>
#include <memory>

class OrvelFolder;
class OrvelPickUpFolder;

namespace SpFolders {

using Path = std::filesystem::path;

// The settings folder (see above); nil after the alert when neither folder can be made.
Path AppPrefFolder();
// AppPrefFile, Pickups, Search and Favorite throw NilObjectException when the settings
// folder is nil.
// "orvel5.pref" in the settings folder; not made here (the preference store writes it).
Path AppPrefFile();
// The working pickups folder: the settings folder's child named MC::WorkingPickup().
Path Pickups();
// The search root: the settings folder's child "Search".
Path Search();
// The favourites: the pickup MC::Favorite() + ".pickup" in the settings folder. Opened on the
// first call and kept for the run, also when its file is deleted meanwhile.
std::shared_ptr<OrvelPickUpFolder> Favorite();

// The folder of the folder toolbar ("FolderViewerToolBar" in the settings folder) as a folder
// object that reloads itself on change. Once made it is kept for the run, and each later call
// asks it to Update. Without a settings folder a new folder without item, not kept.
std::shared_ptr<OrvelFolder> ToolBar();

// The user's home folder; "/" when it is missing.
Path HomeFolder();
// The writable data folder $XDG_DATA_HOME/orvel/OrvelLibrary. When missing it is made as a
// copy of the shipped data ($ORVEL_DATA_DIR when set, else <executable dir>/../share/orvel/
// OrvelLibrary), links copied as links; with no shipped data it starts empty. A copy that
// fails leaves nothing behind and gives nil.
Path AppDataFolder();
// The data folder's children "Theme" and "ToolBarItems"; nil when the data folder is nil.
Path Theme();
Path ToolBarScripts();
// The shipped data's "Theme" folder, where the themes' original files are; nil when there is
// no shipped data.
Path ShippedTheme();

// The nearest folder enclosing the running executable (the executable itself included) whose
// name ends in ".app" in any letter case; the root is never taken. Nil on a normal install.
Path AppPackage();
Path AppPackage(const Path& executable);

// Whether the program or the desktop relies on the item's name, so that no command may rename
// it: a folder a trash is made of (TrashPlaces::IsTrashFolder), or the settings folder (either
// place) or anything in it. Nothing is made.
bool IsReserved(const Path& item);

// Forgets the kept folder objects, so that tests start over.
void DiscardCaches();

}  // namespace SpFolders
