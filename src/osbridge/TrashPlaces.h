#pragma once
// Where items go when they are moved to the Trash, in the layout every Linux desktop shares. Each
// trash folder holds "files" (the items) and "info" (one <name>.trashinfo per item).
//  - The home trash, $XDG_DATA_HOME/Trash (by default ~/.local/share/Trash), takes the items
//    on its own device.
//  - A volume's trash lies in its top folder: $topdir/.Trash/$uid when $topdir/.Trash is a real
//    folder with the sticky bit, else $topdir/.Trash-$uid. Either must be a real folder (never
//    a link) owned by the user; one made here is made 0700.
//  - An item on a volume without a usable trash goes to the home trash.
// Nothing is cached: every call looks at the file system afresh. Any thread.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace TrashPlaces {

// The trash an item goes to: its folder, the top folder its "Path=" entries are relative to
// (empty for the home trash, whose entries are absolute) and the item's own path with the
// folders above it resolved, as that entry records it.
struct Trash {
  std::filesystem::path folder;
  std::filesystem::path topdir;
  std::filesystem::path item;
};

// The home trash folder, whether it exists or not.
std::filesystem::path HomeTrash();

// Whether the item is one of the folders a trash is made of, which the desktop keeps for itself:
// the home trash, a volume's ".Trash", ".Trash/<uid>" or ".Trash-<uid>" (any user's), or the
// "files" or "info" folder of any of them. By path alone; the home trash also by identity.
bool IsTrashFolder(const std::filesystem::path& item);

// Where an item lies inside a trash: the trash folder and the entry of its "files" folder that
// is the item or holds it; that entry's record is info/<entry's name>.trashinfo.
struct TrashEntry {
  std::filesystem::path trash;
  std::filesystem::path entry;
  std::filesystem::path Record() const;
};
// Nothing when the item lies in no trash's "files" folder (any trash IsTrashFolder knows). By
// path, the folders above the item resolved.
std::optional<TrashEntry> EntryOf(const std::filesystem::path& item);

// Whether an item made in folder, or copied or moved into it, would lie in a trash with no
// record of where it came from: the folder is one a trash is made of (IsTrashFolder) or lies
// in a trash's "files" folder (EntryOf). Only moving an item to the trash puts one there.
bool TakesNoNewItem(const std::filesystem::path& folder);

// An item was moved from the trash entry from to a place outside that trash: its record goes,
// as the item is no longer in the trash. 0 (also when from was no trash entry) or the errno of
// the removal.
int ForgetMovedEntry(const std::filesystem::path& from);

// The trash of the volume whose top folder is topdir. With create, the missing folders (the
// user's trash folder, "files" and "info") are made; without it, only a trash already there
// counts. Empty when the volume has no usable trash.
std::filesystem::path TrashOfMountPoint(const std::filesystem::path& topdir, bool create);

// The top folder of the volume an item lies on: its highest ancestor on the item's device
// (links in the folders above the item are followed, the item itself is not). Empty for nil or
// a missing item.
std::filesystem::path TopDirOf(const std::filesystem::path& item);

// The trash an item goes to, made ready ("files" and "info" present): the home trash for an
// item on the home trash's device, else the trash of the item's volume, else the home trash.
// Nothing when the item is missing or no trash can be made.
std::optional<Trash> TrashOfItem(const std::filesystem::path& item);

// Test seam: the device a path lies on (the path itself, a last link not followed), nothing for
// a missing path. Tests make folders of one disk look like other volumes. nullptr restores the
// real one.
using DeviceFunction = std::function<std::optional<dev_t>(const std::filesystem::path&)>;
void SetDeviceFunctionForTest(DeviceFunction device);

}  // namespace TrashPlaces
