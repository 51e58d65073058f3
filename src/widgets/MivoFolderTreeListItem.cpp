#include "widgets/MivoFolderTreeListItem.h"

#include "core/ErrMng.h"
#include "files/OrvelFile.h"
#include "osbridge/BasicFileInfo.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {
// stat(2) with links followed.
std::optional<struct stat> StatFollowed(const std::filesystem::path& f) {
  struct stat st {};
  if (f.empty() || ::stat(f.c_str(), &st) != 0) return std::nullopt;
  return st;
}
}  // namespace

// What the parent learnt about a child while listing it.
struct MivoFolderTreeListItem::Known {
  std::optional<struct stat> followed;  // stat(2) of the entry, links followed
  bool onParentDevice = false;          // a plain entry on its folder's device: no mount root
};

MivoFolderTreeListItem::MivoFolderTreeListItem(const std::filesystem::path& f) : MivoTreeListItem(QString()) {
  TargetFolder = f.empty() ? std::filesystem::path(QFile::encodeName(QDir::homePath()).toStdString()) : f;
  const std::optional<struct stat> st = StatFollowed(TargetFolder);
  _HasChild = st && S_ISDIR(st->st_mode);
  if (_HasChild) pathIds_.push_back({st->st_dev, st->st_ino});
  Text = FileFacts::DisplayName(TargetFolder);
}

MivoFolderTreeListItem::MivoFolderTreeListItem(const std::filesystem::path& f, const Known& known)
    : MivoTreeListItem(QString()) {
  TargetFolder = f;
  _HasChild = known.followed && S_ISDIR(known.followed->st_mode);
  Text = known.onParentDevice ? FileFacts::Name(f) : FileFacts::DisplayName(f);
}

QImage MivoFolderTreeListItem::Icon() {
  if (!iconMade_) {
    iconMade_ = true;
    PrIcon = GetIcon(TargetFolder);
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

std::optional<FileFacts::FileTime> MivoFolderTreeListItem::FolderTime() const {
  const std::optional<struct stat> st = StatFollowed(TargetFolder);
  if (!st) return std::nullopt;
  const auto since = std::chrono::seconds(st->st_mtim.tv_sec) + std::chrono::nanoseconds(st->st_mtim.tv_nsec);
  return FileFacts::FileTime(std::chrono::duration_cast<std::chrono::nanoseconds>(since));
}

bool MivoFolderTreeListItem::IsChildExpired() {
  const std::optional<FileFacts::FileTime> m = FolderTime();
  return !m || !LastUpdateTime || *m != *LastUpdateTime;
}

std::vector<MivoTreeListItem::Ptr>& MivoFolderTreeListItem::ChildItems() {
  const std::optional<FileFacts::FileTime> m = FolderTime();
  if (!m) {
    Clear();
    IsLoaded = false;
    LastUpdateTime.reset();
    return Items;
  }
  if (m != LastUpdateTime) {
    IsLoaded = false;
    Clear();
  }
  if (!IsLoaded) {
    // A node that closes a link loop is a plain row and is never listed.
    if (_HasChild) {
      // The folder's ".hidden" is read once for the whole listing.
      listingHidden_ = FileFacts::HiddenNames(TargetFolder);
      try {
        for (const std::filesystem::path& entry : BasicFileInfo::FInfo_GetChildren(TargetFolder))
          if (Ptr child = NewChild(entry)) Items.push_back(child);
      } catch (...) {
        listingHidden_.reset();
        throw;
      }
      listingHidden_.reset();
    }
    IsLoaded = true;
    LastUpdateTime = FolderTime();
  }
  return Items;
}

bool MivoFolderTreeListItem::IsShown(const std::filesystem::path& f) const {
  if (!listingHidden_ || f.parent_path() != TargetFolder) return FileFacts::IsVisible(f);
  const std::string name = f.filename().string();
  return !name.empty() && name.front() != '.' &&
         std::find(listingHidden_->begin(), listingHidden_->end(), name) == listingHidden_->end();
}

MivoFolderTreeListItem::Ptr MivoFolderTreeListItem::NewChild(const std::filesystem::path& f) {
  // One lstat answers existence (dangling links included) and, for anything but a link, the
  // rest; a link is followed with a second call.
  struct stat own {};
  if (f.empty() || ::lstat(f.c_str(), &own) != 0 || !IsShown(f)) return nullptr;
  Known known;
  known.followed = S_ISLNK(own.st_mode) ? StatFollowed(f) : std::optional<struct stat>(own);
  const std::optional<struct stat>& st = known.followed;
  const bool folder = st && S_ISDIR(st->st_mode);
  if (!folder && !ShouldListFile) return nullptr;
  known.onParentDevice = !S_ISLNK(own.st_mode) && !pathIds_.empty() && own.st_dev == pathIds_.back().first;
  auto child = std::shared_ptr<MivoFolderTreeListItem>(new MivoFolderTreeListItem(f, known));
  child->ShouldListFile = ShouldListFile;
  if (folder) {
    const FileId id{st->st_dev, st->st_ino};
    child->pathIds_ = pathIds_;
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
