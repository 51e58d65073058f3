#include "widgets/MivoFolderTreeListItem.h"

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

MivoFolderTreeListItem::MivoFolderTreeListItem(const std::filesystem::path& f) : MivoTreeListItem(QString()) {
  TargetFolder = f.empty() ? std::filesystem::path(QFile::encodeName(QDir::homePath()).toStdString()) : f;
  const std::optional<struct stat> st = StatFollowed(TargetFolder);
  _HasChild = st && S_ISDIR(st->st_mode);
  if (_HasChild) pathIds_.push_back({st->st_dev, st->st_ino});
  Text = FileFacts::DisplayName(TargetFolder);
  Icon = GetIcon(TargetFolder);
}

QImage MivoFolderTreeListItem::GetIcon(const std::filesystem::path& f) {
  try {
    if (f.empty() || !FileFacts::Exists(f)) return {};
    return MakeFile<OrvelFile>(f)->Icon(32, true);
  } catch (...) {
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
    if (_HasChild)
      for (const std::filesystem::path& entry : BasicFileInfo::FInfo_GetChildren(TargetFolder))
        if (Ptr child = NewChild(entry)) Items.push_back(child);
    IsLoaded = true;
    LastUpdateTime = FolderTime();
  }
  return Items;
}

MivoFolderTreeListItem::Ptr MivoFolderTreeListItem::NewChild(const std::filesystem::path& f) {
  if (f.empty() || !FileFacts::Exists(f) || !FileFacts::IsVisible(f)) return nullptr;
  const std::optional<struct stat> st = StatFollowed(f);
  const bool folder = st && S_ISDIR(st->st_mode);
  if (!folder && !ShouldListFile) return nullptr;
  auto child = std::make_shared<MivoFolderTreeListItem>(f);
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
