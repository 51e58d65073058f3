#include "files/OrvelTrashFolder.h"

#include "core/ClassRegistry.h"
#include "files/PathIdentity.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/TrashPlaces.h"
#include "osbridge/VolumeMng.h"

#include <algorithm>

OrvelTrashFolder::OrvelTrashFolder() : OrvelFolder(TrashPlaces::HomeTrash() / "files", nullptr, false) {
  AddAllVolumesTrashFolder();
}

void OrvelTrashFolder::RegisterClass() {
  ClassRegistry::RegisterIdentifiedClass(
      kClassId, QStringLiteral("OrvelTrashFolder"), [] { return std::shared_ptr<Object>(MakeFile<OrvelTrashFolder>()); },
      [](const Object& o) { return dynamic_cast<const OrvelTrashFolder*>(&o) != nullptr; });
}

std::vector<OrvelFile::Path> OrvelTrashFolder::VolumeTrashFolders() {
  const Path home = TrashPlaces::HomeTrash() / "files";
  std::vector<Path> folders;
  // Every file system an item can be trashed on, wherever it is mounted (a disk mounted by
  // hand, a tmpfs): items move to their own file system's trash, so a trash left out here is one
  // the user could neither see nor take items back from. The table is read afresh at each call.
  for (const Path& mountPoint : VolumeMng::FileSystems()) {
    const Path trash = TrashPlaces::TrashOfMountPoint(mountPoint, false);
    if (trash.empty()) continue;
    const Path files = trash / "files";
    if (!BasicFileInfo::IsFolderItemExist(files) || PathIdentity::Same(files, home)) continue;
    // A file system mounted twice (a bind mount) has one trash.
    if (std::any_of(folders.begin(), folders.end(), [&](const Path& kept) { return PathIdentity::Same(kept, files); }))
      continue;
    folders.push_back(files);
  }
  return folders;
}

void OrvelTrashFolder::AddAllVolumesTrashFolder() {
  tfolds_.clear();
  for (const Path& files : VolumeTrashFolders()) tfolds_.push_back(MakeFile<OrvelFolder>(files, nullptr, false));
}

bool OrvelTrashFolder::Update() {
  // The merged trashes against those there now, by their paths: an entry gone with its disk is
  // no item to look for elsewhere (resolving it would search near a mount point that is gone).
  const std::vector<Path> now = VolumeTrashFolders();
  bool rebuild = now.size() != tfolds_.size();
  for (size_t i = 0; !rebuild && i < now.size(); ++i) rebuild = tfolds_[i]->StoredTarget() != now[i];
  if (rebuild) {
    AddAllVolumesTrashFolder();
    OrvelFile::Update();
    return true;
  }
  bool entryChanged = false;
  for (const auto& entry : tfolds_) {
    if (entry->Update()) {
      entryChanged = true;
      break;
    }
  }
  const bool ownChanged = OrvelFile::Update();
  return ownChanged || entryChanged;
}

QString OrvelTrashFolder::DisplayName() { return MC::Trash(); }

OrvelFile::Path OrvelTrashFolder::TrueFolderItem() { return TrashPlaces::HomeTrash() / "files"; }

int64_t OrvelTrashFolder::Count() {
  int64_t count = OrvelFolder::Count();
  for (const auto& entry : tfolds_) count += entry->Count();
  return count;
}

std::shared_ptr<OrvelFile> OrvelTrashFolder::GetContentsAtNum(int64_t n) {
  if (n < 1) return nullptr;
  int64_t offset = OrvelFolder::Count();
  if (n <= offset) return OrvelFolder::GetContentsAtNum(n);
  for (const auto& entry : tfolds_) {
    const int64_t count = entry->Count();
    if (n <= offset + count) return entry->GetContentsAtNum(n - offset);
    offset += count;
  }
  return nullptr;
}

void OrvelTrashFolder::RemoveItem(int64_t n) {
  if (n < 1) return;
  int64_t offset = OrvelFolder::Count();
  if (n <= offset) {
    OrvelFolder::RemoveItem(n);
    return;
  }
  for (const auto& entry : tfolds_) {
    const int64_t count = entry->Count();
    if (n <= offset + count) {
      entry->RemoveItem(n - offset);
      return;
    }
    offset += count;
  }
}

void OrvelTrashFolder::RemoveSelection() {
  OrvelFolder::RemoveSelection();  // reads the home part of its own list only
  for (const auto& entry : tfolds_) entry->RemoveSelection();
}

void OrvelTrashFolder::ReleaseImg() {
  OrvelFolder::ReleaseImg();
  for (const auto& entry : tfolds_) entry->OrvelFile::ReleaseImg();
}

bool OrvelTrashFolder::IsChild(OrvelFile& item) {
  if (OrvelFolder::IsChild(item)) return true;
  for (const auto& entry : tfolds_)
    if (entry && entry->IsChild(item)) return true;
  return false;
}

int OrvelTrashFolder::MoveFInto(const std::vector<Path>& items) { return CallMoveFilesToTrash(items); }
