#pragma once
// A tree node for one folder (or file): lists the folder's visible contents when asked, keeps
// the listing until the folder's modification time changes, and says when it has.
//
// A symbolic link to a folder stands for its target's contents; a folder that already lies on
// the node's path (same device and inode) is not listed again, so link loops end there. A link
// to a file or a dangling link is a plain node. Main thread only.
#include "widgets/MivoTreeListItem.h"

#include "osbridge/FileFacts.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

class MivoFolderTreeListItem : public MivoTreeListItem {
 public:
  using Ptr = std::shared_ptr<MivoFolderTreeListItem>;
  // The node for f; an empty path stands for the home folder.
  explicit MivoFolderTreeListItem(const std::filesystem::path& f);

  bool ShouldListFile = true;

  // The folder's 32-pixel icon, made at the first call (rows that are never painted never need
  // one); none when it cannot be made.
  QImage Icon() override;
  bool IsChildExpired() override;
  std::vector<MivoTreeListItem::Ptr>& ChildItems() override;
  const std::filesystem::path& FolderItem() const { return TargetFolder; }
  // The first child whose name is name (exactly: names on Linux differ by case); none when no
  // child matches.
  Ptr ChildForFolderItemName(const QString& name);

 protected:
  // The node for one entry of the folder, none when the entry is not shown.
  virtual Ptr NewChild(const std::filesystem::path& f);

  std::filesystem::path TargetFolder;

 private:
  using FileId = std::pair<dev_t, ino_t>;
  struct Known;
  MivoFolderTreeListItem(const std::filesystem::path& f, const Known& known);
  static QImage GetIcon(const std::filesystem::path& f);
  // The folder's modification time, links followed; none when it is gone.
  std::optional<FileFacts::FileTime> FolderTime() const;

  bool IsLoaded = false;
  bool iconMade_ = false;
  // Visibility of an entry of this folder; uses listingHidden_ while a listing runs.
  bool IsShown(const std::filesystem::path& f) const;
  std::optional<std::vector<std::string>> listingHidden_;
  std::optional<FileFacts::FileTime> LastUpdateTime;
  // The folders on the way to this node, itself included: a child that is one of them does not
  // expand.
  std::vector<FileId> pathIds_;
};
