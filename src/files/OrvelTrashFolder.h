#pragma once
// The Trash as one folder: the home trash's items first, then those of the trash of every
// other mounted file system (in mount table order, wherever it is mounted), with one count, one run of positions and one
// selection. The folder's own contents are the home trash's; each volume trash is a folder
// object of its own (TFolds) that loads and reloads itself. Listing never makes a trash.
//
// Operations written on Count and GetContentsAtNum (selection, focus, item look-up, picture
// release) see the merged positions; removal by position is mapped to the part it falls in.
// Main thread only.
#include "files/OrvelFolder.h"

#include <vector>

class OrvelTrashFolder : public OrvelFolder {
 public:
  static constexpr int kClassId = 1003;

  OrvelTrashFolder();

  QString FullTypeName() const override { return QStringLiteral("OrvelTrashFolder"); }
  static void RegisterClass();

  // Rebuilds TFolds from the mounted volumes read afresh.
  void AddAllVolumesTrashFolder();
  // True when the set of volume trashes changed (then TFolds is rebuilt) or a trash's
  // contents changed. Entries are asked in order up to the first that changed; the home
  // trash is asked every time.
  bool Update() override;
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
  // Moves each item to the trash of its own volume; the file operations' code.
  int MoveFInto(const std::vector<Path>& items) override;

  // The merged volume trashes, in volume order.
  const std::vector<std::shared_ptr<OrvelFolder>>& TFolds() const { return tfolds_; }

 private:
  // The "files" folders of the volume trashes to merge, in mount table order.
  std::vector<Path> VolumeTrashFolders();

  std::vector<std::shared_ptr<OrvelFolder>> tfolds_;
};
