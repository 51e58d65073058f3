#pragma once
// Opening any item the way that suits its kind: folders and pickups in a new folder browser
// window, pictures in the picture viewer, ".ppref" documents in their viewer, other files with
// an application the user picks. The kinds are tested in this order, so a folder named like a
// picture opens as a folder. Callers reach the one-item form through the folder model's
// OrvelViewersMng::OpenFolderItem, whose service ViewerRegistration fills with OpenFolderItemByKind.
// Main thread only: these open windows and may show the application chooser.
//
// It also rebuilds the dynamic menus of the shared menu model on demand, from the menus'
// enabling passes. Each rebuild finds its submenu in MenuModel::Shared() by name and does
// nothing when the menu bar has no such submenu.
#include "files/OrvelViewersMng.h"
#include "tasks/TaskOutcome.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <vector>

class QWidget;

namespace OrvelViewersMng {

// Both forms tell once, when they have run, what they could not open (OpenFailures): an item the
// system refuses (WhyCannotOpen), a file no application opens, a launch that failed, a picture
// the picture viewer cannot show. Inside a command that gathers, they add to its one alert.

// One item: NothingToOpen for nil; Handled when handled; HandOverFailed when the item was
// refused or the application hand-over failed; NotOpened when no folder window opened, or when
// anything threw (then logged under "OrvelViewersMng.OpenFolderItem" and told with the item and
// the exception's message).
OpenResult OpenFolderItemByKind(const std::filesystem::path& item);

// Several items: each folder gets its own window, then all pictures go to the picture viewer in
// one hand-over and all other files to one application choice. A missing pickup is passed over.
// The first ".ppref" document opens alone, and nothing else does. NothingToOpen for none,
// HandOverFailed when the application hand-over failed, else Handled. Exceptions reach the
// caller.
OpenResult OpenFolderItems(const std::vector<std::filesystem::path>& items);

// Why the system refuses to let the item be read, in its words and with the item's path: a link
// loop, a link that leads nowhere or a missing item, a folder or file without permission. Done
// when it can be read, for a pipe, socket or device (what opens it by its name tells what it
// is), and for a pickup's name (a pickup is made on first use). On the main thread, an item on a
// volume that may not answer is looked at on that volume's thread (VolumeFacts): until it has
// answered, Done.
TaskOutcome WhyCannotOpen(const std::filesystem::path& item);
// WhyCannotOpen's answer for each of many items where their folder makes it certain without a
// lookup of the item (ListedPresence::Missing): a name the folder does not hold, in a folder that
// cannot be reached; Done for every other item (those on a volume that may not answer among
// them), which WhyCannotOpen is asked about when it opens.
// A later start may hand over a hundred thousand names: each folder is opened once for all of
// them, and each reason worded once for every item it refuses.
std::vector<TaskOutcome> WhyNotThere(const std::vector<std::filesystem::path>& items);

// Tells the user that an item cannot be opened: into the gathering command's one alert
// (OpenFailures), else an alert of its own.
void TellCannotOpen(const TaskOutcome& failure);
// The same for an item the system refuses (WhyCannotOpen's reason) or that holds no readable
// picture (OSLib::WhyCannotOpenAsPicture: a picture too large says its size and the limit).
void TellCannotOpen(const std::filesystem::path& item);
// Tells the user that a picture is shown with only part of its damaged file (a Failed outcome
// with its path and reason): with the gathering command's other items, in a notice of its own
// that does not count it as not opened; else alone. The notice is shown over window, the one
// that shows the picture (null: the window in front).
void TellShownInPart(const TaskOutcome& shown, QWidget* window = nullptr);
// Tells the user that no other program opened what it was handed (a folder to show in the file
// manager, an address): one message saying so, naming the item's name or the address.
void TellNoProgramOpened(const QString& name);

// Rebuilds every folder browser window (logged under "OrvelViewersMng").
void RefreshAllViewers();

// The item the path menu was last built for; nil until then and after a missing item.
inline std::filesystem::path LastDir;
// The favourites pickup file's modification time (seconds) at the last complete rebuild.
inline double LastFavoriteUpdate = 0;
// How many history entries the recent-folders menu examines; 0 is unset (15 at the first build).
inline int64_t MaxRecentMenuCount = 0;

// "WindowMenu": keeps its first two entries and lists, under the headings MC::Folder() and
// MC::Img(), every tab of every folder browser window and picture viewer window.
void CreateWindowMenu();
// "ViewFavorite": the existing favourites, the pickup's last item at the top, above the menu's
// last two entries; only when the pickup file changed since the last complete rebuild. A
// failure's exception is logged under "OVM" and the next call rebuilds.
void CreateFavoriteMenu();
// "ViewPlace": the computer, the folders from item's volume root down to its parent, and the
// visible folders beside item; only when item differs from LastDir.
void CreateDirMenu(const std::filesystem::path& item);
// "ViewRecentFolder": the existing recent folders, most recent first, of the first
// MaxRecentMenuCount history entries; folders inside the executable's folder left out.
void CreateRecentMenu();

}  // namespace OrvelViewersMng
