#include "widgets/MivoFolderTreeListItem.h"

#include "core/ErrMng.h"
#include "files/OrvelFile.h"
#include "osbridge/BasicFileInfo.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <tuple>

namespace {
// stat(2) with links followed.
std::optional<struct stat> StatFollowed(const std::filesystem::path& f) {
  struct stat st {};
  if (f.empty() || ::stat(f.c_str(), &st) != 0) return std::nullopt;
  return st;
}
}  // namespace

// One entry of a folder as its listing found it.
struct MivoFolderTreeListItem::Known {
  std::filesystem::path path;
  // False for an entry that lies on a volume that may not answer (a mount point, a link onto
  // one): it was not asked, and shows as a folder without details until its volume answers.
  bool detailsKnown = true;
  std::optional<struct stat> followed;  // stat(2) of the entry, links followed
  bool onParentDevice = false;          // a plain entry on its folder's device: no mount root
  // Two looks that would make the same row.
  bool operator==(const Known& other) const {
    const auto row = [](const Known& k) {
      return std::tuple(k.path, k.detailsKnown, k.onParentDevice, k.followed.has_value(),
                        k.followed ? k.followed->st_mode : 0, k.followed ? k.followed->st_dev : 0,
                        k.followed ? k.followed->st_ino : 0);
    };
    return row(*this) == row(other);
  }
};

// A folder's shown entries, in the order the system lists them.
struct MivoFolderTreeListItem::Listing {
  std::vector<Known> entries;
  bool operator==(const Listing&) const = default;
};

MivoFolderTreeListItem::MivoFolderTreeListItem(const std::filesystem::path& f) : MivoTreeListItem(QString()) {
  TargetFolder = f.empty() ? std::filesystem::path(QFile::encodeName(QDir::homePath()).toStdString()) : f;
  const std::optional<VolumeFacts::Facts> facts = VolumeFacts::Stat(TargetFolder);
  // A volume that has not answered yet is shown as the folder it almost always is.
  _HasChild = !facts || facts->IsFolder();
  idPending_ = !facts;
  if (facts && facts->IsFolder()) pathIds_.push_back({facts->device, facts->inode});
  Text = FileFacts::DisplayName(TargetFolder);
}

MivoFolderTreeListItem::MivoFolderTreeListItem(const std::filesystem::path& f, const Known& known)
    : MivoTreeListItem(QString()) {
  TargetFolder = f;
  if (!known.detailsKnown) {
    _HasChild = true;
    idPending_ = true;
    Text = FileFacts::Name(f);
    return;
  }
  _HasChild = known.followed && S_ISDIR(known.followed->st_mode);
  Text = known.onParentDevice ? FileFacts::Name(f) : FileFacts::DisplayName(f);
}

QImage MivoFolderTreeListItem::Icon() {
  if (!iconMade_) {
    const std::filesystem::path f = TargetFolder;
    const std::optional<QImage> icon = VolumeFacts::Ask<QImage>(f, "tree icon", [f] { return GetIcon(f); });
    if (icon) {
      iconMade_ = true;
      PrIcon = *icon;
    }
  }
  return PrIcon;
}

QImage MivoFolderTreeListItem::GetIcon(const std::filesystem::path& f) {
  try {
    if (f.empty() || !FileFacts::Exists(f)) return {};
    return MakeFile<OrvelFile>(f)->Icon(32, true);
  } catch (...) {
    ErrMng::LogError(QStringLiteral("MivoFolderTreeListItem"),
                     QStringLiteral("GetIcon: ") + ErrMng::ExceptionText(std::current_exception()));
    return {};
  }
}

std::optional<VolumeFacts::Facts> MivoFolderTreeListItem::FolderFacts() const {
  if (TargetFolder.empty()) return VolumeFacts::Facts{};
  return VolumeFacts::Stat(TargetFolder);
}

bool MivoFolderTreeListItem::IsChildExpired() {
  const std::optional<VolumeFacts::Facts> facts = FolderFacts();
  // Nothing new is known of a volume that has not answered.
  if (!facts) return false;
  return !facts->exists || !IsLoaded || !LastUpdateTime || facts->modified != *LastUpdateTime;
}

MivoFolderTreeListItem::Listing MivoFolderTreeListItem::ListFolder(const std::filesystem::path& folder,
                                                                   bool listFiles, dev_t folderDevice) {
  const VolumeFacts::MountTable table;
  Listing listing;
  // The folder's ".hidden" is read once for the whole listing.
  const std::vector<std::string> hidden = FileFacts::HiddenNames(folder);
  for (const std::filesystem::path& f : BasicFileInfo::FInfo_GetChildren(folder)) {
    const std::string name = f.filename().string();
    if (f.empty() || name.empty() || name.front() == '.' ||
        std::find(hidden.begin(), hidden.end(), name) != hidden.end())
      continue;
    Known known;
    known.path = f;
    if (table.IsSlowMountPoint(f)) {
      known.detailsKnown = false;
      listing.entries.push_back(std::move(known));
      continue;
    }
    // One lstat answers existence (dangling links included) and, for anything but a link, the
    // rest; a link is followed with a second call, unless it leads onto a volume that may not
    // answer.
    struct stat own {};
    if (::lstat(f.c_str(), &own) != 0) continue;
    if (S_ISLNK(own.st_mode)) {
      if (table.MayNotAnswer(f)) {
        known.detailsKnown = false;
        listing.entries.push_back(std::move(known));
        continue;
      }
      known.followed = StatFollowed(f);
    } else {
      known.followed = own;
    }
    if (!listFiles && !(known.followed && S_ISDIR(known.followed->st_mode))) continue;
    known.onParentDevice = !S_ISLNK(own.st_mode) && own.st_dev == folderDevice;
    listing.entries.push_back(std::move(known));
  }
  return listing;
}

std::vector<MivoTreeListItem::Ptr>& MivoFolderTreeListItem::ChildItems() {
  const std::optional<VolumeFacts::Facts> facts = FolderFacts();
  // A volume that has not answered: what was listed stays.
  if (!facts) return Items;
  if (!facts->exists) {
    Clear();
    IsLoaded = false;
    LastUpdateTime.reset();
    return Items;
  }
  if (idPending_) {
    // Made before its volume answered: its place on the path is known now.
    idPending_ = false;
    const FileId id{facts->device, facts->inode};
    if (!facts->IsFolder() || std::find(pathIds_.begin(), pathIds_.end(), id) != pathIds_.end())
      _HasChild = false;
    else
      pathIds_.push_back(id);
  }
  if (facts->modified != LastUpdateTime) {
    IsLoaded = false;
    Clear();
  }
  if (!IsLoaded) {
    // A node that closes a link loop is a plain row and is never listed.
    if (_HasChild) {
      const std::filesystem::path folder = TargetFolder;
      const bool listFiles = ShouldListFile;
      const dev_t device = pathIds_.empty() ? 0 : pathIds_.back().first;
      const std::optional<Listing> listing = VolumeFacts::Ask<Listing>(
          folder, listFiles ? "tree listing with files" : "tree listing",
          [folder, listFiles, device] { return ListFolder(folder, listFiles, device); });
      // Not listed yet: asked again at the next look.
      if (!listing) return Items;
      for (const Known& entry : listing->entries)
        if (Ptr child = NewChild(entry)) Items.push_back(child);
    }
    IsLoaded = true;
    LastUpdateTime = facts->modified;
  }
  return Items;
}

MivoFolderTreeListItem::Ptr MivoFolderTreeListItem::NewChild(const Known& known) {
  auto child = std::shared_ptr<MivoFolderTreeListItem>(new MivoFolderTreeListItem(known.path, known));
  child->ShouldListFile = ShouldListFile;
  child->pathIds_ = pathIds_;
  if (known.detailsKnown && child->_HasChild) {
    const FileId id{known.followed->st_dev, known.followed->st_ino};
    if (std::find(pathIds_.begin(), pathIds_.end(), id) != pathIds_.end())
      child->_HasChild = false;
    else
      child->pathIds_.push_back(id);
  }
  return child;
}

MivoFolderTreeListItem::Ptr MivoFolderTreeListItem::ChildForFolderItemName(const QString& name) {
  for (const MivoTreeListItem::Ptr& item : ChildItems()) {
    auto child = std::dynamic_pointer_cast<MivoFolderTreeListItem>(item);
    if (child && FileFacts::Name(child->FolderItem()) == name) return child;
  }
  return nullptr;
}
