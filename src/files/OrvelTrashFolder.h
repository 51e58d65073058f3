#pragma once
// The Trash as one folder: the home trash's items first, then those of the trash of every
// other mounted file system (in mount table order, wherever it is mounted), with one count, one run of positions and one
// selection. The folder's own contents are the home trash's; each volume trash is a folder
// object of its own (TFolds). Listing never makes a trash.
//
// The other file systems are looked at off the main thread (VolumeTrashLook), so that one whose
// server stopped answering never freezes the program: a volume that does not answer in time is
// left out, its part of the list with it, until it answers again. The volume trashes' contents
// come from those looks, never from a listing on the main thread; a look at them is taken at
// every Update, as no watch of the home trash sees them change.
//
// Operations written on Count and GetContentsAtNum (selection, focus, item look-up, picture
// release) see the merged positions; removal by position is mapped to the part it falls in.
// Main thread only.
#include "files/OrvelFolder.h"
#include "files/VolumeTrashLook.h"

#include <vector>

class OrvelTrashFolder : public OrvelFolder {
 public:
  static constexpr int kClassId = 1003;

  OrvelTrashFolder();

  QString FullTypeName() const override { return QStringLiteral("OrvelTrashFolder"); }
  static void RegisterClass();

  // Rebuilds TFolds from the mounted volumes read afresh, with fresh entries.
  void AddAllVolumesTrashFolder();
  // True when the set of volume trashes changed (then TFolds is rebuilt: the entries of the
  // trashes that stay are kept) or a trash's contents changed. Every volume trash that changed
  // takes its new contents; the home trash is asked every time. A change of a volume trash
  // counts as a load of the folder (GetLastLoadTime).
  bool Update() override;
  // The Trash is there also before the home trash was ever made: it still shows the other
  // volumes' trashes.
  bool Exists() override { return true; }
  bool ChangesOutOfWatch() const override { return true; }
  // MC::Trash(): the system gives the folder no name of its own.
  QString DisplayName() override;
  // The home trash's "files" folder, also before anything was ever thrown away and the folder
  // does not exist yet (no alias string could lead anywhere else).
  Path TrueFolderItem() override;

  int64_t Count() override;
  std::shared_ptr<OrvelFile> GetContentsAtNum(int64_t n) override;
  void RemoveItem(int64_t n) override;
  void RemoveSelection() override;
  void ReleaseImg() override;
  using OrvelFolder::ReleaseImg;
  bool IsChild(OrvelFile& item) override;
  // The home trash's listing; one not made yet is no folder to list, nor a failure.
  void LoadContents() override;
  // Moves each item to the trash of its own volume; the file operations' code. A copy (the
  // drop's CopyAction) is refused, told, with kCopyRefused (the file operations' "other" failure).
  static constexpr int kCopyRefused = 1000;
  using OrvelFolder::MoveFInto;
  int MoveFInto(const std::vector<Path>& items, Qt::DropAction action) override;

  // The merged volume trashes, in volume order.
  const std::vector<std::shared_ptr<OrvelFolder>>& TFolds() const { return tfolds_; }

 private:
  // The volume trashes to merge now, in mount table order, with the answers of the volumes that
  // answered (also those without a trash). With fresh, every trash is listed anew.
  struct Merge;
  Merge LookAtVolumes(bool fresh);
  // Takes the trashes found as TFolds, keeping the entries of those already merged unless fresh.
  void TakeMerge(Merge merge, bool fresh);
  // The home trash's part: whether it changed; a home trash not made yet holds nothing.
  bool UpdateOwn();

  std::vector<std::shared_ptr<OrvelFolder>> tfolds_;
  // For each entry of tfolds_: the mount point it was found on and its folder's stamp.
  std::vector<std::pair<Path, VolumeTrashLook::Stamp>> looked_;
};
