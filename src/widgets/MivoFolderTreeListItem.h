#pragma once
// A tree node for one folder (or file): lists the folder's visible contents when asked, keeps
// the listing until the folder's modification time changes, and says when it has.
//
// A symbolic link to a folder stands for its target's contents; a folder that already lies on
// the node's path (same device and inode) is not listed again, so link loops end there. A link
// to a file or a dangling link is a plain node.
//
// A folder on a volume that may not answer (a network share, a FUSE volume) is looked at through
// VolumeFacts: until the volume answers, the node shows what it last knew (a volume's row without
// its details: a folder, its plain name, no icon, no children) and never waits on it. Main
// thread only.
#include "widgets/MivoTreeListItem.h"

#include "osbridge/FileFacts.h"
#include "osbridge/VolumeFacts.h"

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
  std::filesystem::path TargetFolder;

 private:
  using FileId = std::pair<dev_t, ino_t>;
  struct Known;
  struct Listing;
  MivoFolderTreeListItem(const std::filesystem::path& f, const Known& known);
  static QImage GetIcon(const std::filesystem::path& f);
  // The shown entries of folder (files too when listFiles); the folder's own device tells which
  // entries are mount roots. May run on the folder's volume's thread.
  static Listing ListFolder(const std::filesystem::path& folder, bool listFiles, dev_t folderDevice);
  // The node for one entry of the folder's listing.
  Ptr NewChild(const Known& known);
  // The folder's stat(2), links followed: not there when it is gone, none while its volume has
  // not answered.
  std::optional<VolumeFacts::Facts> FolderFacts() const;

  bool IsLoaded = false;
  bool iconMade_ = false;
  // Made before its volume answered: not yet on pathIds_.
  bool idPending_ = false;
  std::optional<int64_t> LastUpdateTime;  // the listed folder's modification time, nanoseconds
  // The folders on the way to this node, itself included: a child that is one of them does not
  // expand.
  std::vector<FileId> pathIds_;
};
