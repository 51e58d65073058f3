#pragma once
// A look at the trash folders of mounted file systems that never holds the caller up for long: a
// network or FUSE volume whose server stopped answering keeps any thread that touches it waiting
// in the kernel for as long as it hangs. Each mount point is looked at on a thread of its own;
// the caller waits for the answers up to a bound (for a volume that may not answer, no longer
// than VolumeFacts waits for a listing) and takes those that came. A mount point whose
// look has not come back is not looked at again until it has: it counts as not answering, and
// at most one thread waits on it. A look that comes back late is dropped.
//
// Each look finds the mount point's own trash ("files" of .Trash/$uid or .Trash-$uid, never made
// here), stamps that folder, and lists it when the stamp is not the one the caller already has.
// Call from the main thread; the looks run on their own threads.
#include "files/OrvelFolder.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace VolumeTrashLook {

using Path = std::filesystem::path;

// What tells a trash folder's contents changed: the folder itself and its times.
struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  int64_t modified = 0;  // nanoseconds
  int64_t changed = 0;   // nanoseconds
  bool operator==(const Stamp&) const = default;
};

// What the caller already holds of a mount point's trash.
struct Known {
  Stamp stamp;
  OrvelFolder::FileList contents;  // its objects are kept for the items still there
};

// A mount point that answered.
struct Found {
  Path mountPoint;
  Path files;  // empty: the file system has no trash of the user's
  Stamp stamp;
  // The listing, when the stamp is not the one known (loader order, slot 0 empty).
  std::optional<OrvelFolder::FileList> contents;
};

// How long Look waits for the answers of volumes that answer at most.
inline constexpr std::chrono::milliseconds kAnswerWait{2000};

// Looks at every mount point, in their order; answers those that answered in time.
std::vector<Found> Look(const std::vector<Path>& mountPoints, const std::map<std::string, Known>& known);

}  // namespace VolumeTrashLook
