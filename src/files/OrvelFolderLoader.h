#pragma once
// Lists one folder for a folder object. Five switches drop items from the folder's own
// children, or the loader collects the picture files of the whole subtree instead.
//
// Every list a loader returns is 1-based like a folder's contents: slot 0 is empty and the
// items stand at 1 .. n, so the empty result holds only slot 0.
//
// A loader runs on the thread that calls it (the main thread when a folder opens, the
// background worker when it reloads); the main thread's listing of a volume that may not answer
// is looked up through VolumeFacts. The switches are set when it is made and only read
// afterwards; listing changes nothing in the loader but its item pool, which locks itself.
#include "files/FileItemPool.h"

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <vector>

class OrvelFile;

class OrvelFolderLoader {
 public:
  using Path = std::filesystem::path;
  using PathList = std::vector<Path>;                          // 1-based
  using FileList = std::vector<std::shared_ptr<OrvelFile>>;    // 1-based

  virtual ~OrvelFolderLoader() = default;

  bool IsRidNoImgFile = false;  // drop files that are not pictures
  bool IsRidFolder = false;     // drop folders (flat listing only)
  bool IsRidInvisible = true;   // drop items that are not visible
  bool IsRidDotFile = true;     // drop items whose name begins with "."
  bool IsRecursive = false;     // every picture file of the subtree instead of the children

  // The folder's own children that pass the switches, in name order; never descends.
  virtual PathList GetChildren(const Path& folder);
  // Every file of the subtree that passes the switches; links are followed, each folder is
  // entered once, each file (by device and inode) listed once, and each level stops once it has
  // collected more than 5000 items.
  virtual PathList GetRecursive(const Path& folder);
  // The listing the switches ask for; empty for nil, a missing item or a non-folder. A failure
  // of the listing is logged and gives the empty list; this never throws.
  virtual PathList Load(const Path& folder);
  // Load, each item wrapped in a new file object.
  virtual FileList LoadAsOrvelFile(const Path& folder);
  // Load, reusing by exact path the file objects of the old items (after their Update), in the
  // new listing's order. A plain old item whose name is gone stands at the new name that holds
  // the very file it last saw (a rename, here or by another program), under that name.
  virtual FileList ReloadAsOrvelFile(const Path& folder, const FileList& oldItems);

  static std::shared_ptr<OrvelFolderLoader> CreateDefault();

  // Where the items this loader makes take their storage: the slots of items gone are reused by
  // the next listing.
  const std::shared_ptr<FileItemPool>& ItemPool() const { return itemPool_; }

 protected:
  // The folder's children in name order, links listed as themselves.
  virtual std::vector<Path> ListChildren(const Path& folder);
  // Copies the five switches of another loader; null keeps the values on creation.
  void CopySwitches(const OrvelFolderLoader* other);

 private:
  struct Walk;
  // A file the walk collected, with its identity (0, 0 when it could not be looked at).
  struct Found {
    Path path;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Found&) const = default;
  };
  // One level of the recursive listing.
  void _GetR(const Path& folder, PathList& result, Walk& walk);
  // What the walk collects from item: a folder's subtree, or a file itself, a link standing for
  // its target.
  std::vector<Found> WalkItem(const Path& item);
  // On the main thread, for an item on a volume that may not answer: appends the files of the
  // walk of item, as it was when that volume last answered, that walk has not listed yet, and
  // true. Else false, appending nothing.
  bool AskedWalk(const Path& item, PathList& result, Walk& walk);

  std::shared_ptr<FileItemPool> itemPool_ = std::make_shared<FileItemPool>();
};

// The Desktop: the visible mounted volumes first, then the Desktop's own items.
class OrvelDesktopFolderLoader : public OrvelFolderLoader {
 public:
  explicit OrvelDesktopFolderLoader(const OrvelFolderLoader* switches = nullptr) { CopySwitches(switches); }
  PathList Load(const Path& folder) override;

 protected:
  // The mounted volumes in the system's order.
  virtual std::vector<Path> Volumes();
};

// The computer: the visible mounted volumes alone, whatever folder and switches it gets.
class OrvelComputerFolderLoader : public OrvelFolderLoader {
 public:
  explicit OrvelComputerFolderLoader(const OrvelFolderLoader* switches = nullptr) { CopySwitches(switches); }
  PathList Load(const Path& folder) override;

 protected:
  virtual std::vector<Path> Volumes();
};
