#include "files/OrvelTrashFolder.h"

#include "core/ClassRegistry.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/TrashPlaces.h"
#include "osbridge/VolumeMng.h"
#include "tasks/JobFailures.h"

#include <algorithm>
#include <map>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <utility>

OrvelTrashFolder::OrvelTrashFolder() : OrvelFolder(TrashPlaces::HomeTrash() / "files", nullptr, false) {
  AddAllVolumesTrashFolder();
}

void OrvelTrashFolder::RegisterClass() {
  ClassRegistry::RegisterIdentifiedClass(
      kClassId, QStringLiteral("OrvelTrashFolder"), [] { return std::shared_ptr<Object>(MakeFile<OrvelTrashFolder>()); },
      [](const Object& o) { return dynamic_cast<const OrvelTrashFolder*>(&o) != nullptr; });
}

struct OrvelTrashFolder::Merge {
  std::vector<VolumeTrashLook::Found> trashes;  // to merge, in mount table order
  std::set<std::string> answered;               // the mount points that answered
};

OrvelTrashFolder::Merge OrvelTrashFolder::LookAtVolumes(bool fresh) {
  std::map<std::string, VolumeTrashLook::Known> known;
  if (!fresh) {
    for (size_t i = 0; i < tfolds_.size(); ++i)
      known[looked_[i].first.native()] = {looked_[i].second, tfolds_[i]->GetContentsCopy()};
  }
  // Every file system an item can be trashed on, wherever it is mounted (a disk mounted by
  // hand, a tmpfs): items move to their own file system's trash, so a trash left out here is one
  // the user could neither see nor take items back from. The table is read afresh at each call.
  std::vector<VolumeTrashLook::Found> found = VolumeTrashLook::Look(VolumeMng::FileSystems(), known);
  struct stat home {};
  const bool homeMade = ::stat((TrashPlaces::HomeTrash() / "files").c_str(), &home) == 0;
  Merge merge;
  for (VolumeTrashLook::Found& trash : found) {
    merge.answered.insert(trash.mountPoint.native());
    if (trash.files.empty()) continue;
    const auto same = [&](dev_t device, ino_t inode) {
      return trash.stamp.device == device && trash.stamp.inode == inode;
    };
    if (homeMade && same(home.st_dev, home.st_ino)) continue;
    // A file system mounted twice (a bind mount) has one trash.
    if (std::any_of(merge.trashes.begin(), merge.trashes.end(),
                    [&](const VolumeTrashLook::Found& kept) { return same(kept.stamp.device, kept.stamp.inode); }))
      continue;
    merge.trashes.push_back(std::move(trash));
  }
  return merge;
}

void OrvelTrashFolder::TakeMerge(Merge merge, bool fresh) {
  std::vector<std::shared_ptr<OrvelFolder>> entries;
  std::vector<std::pair<Path, VolumeTrashLook::Stamp>> looked;
  for (VolumeTrashLook::Found& trash : merge.trashes) {
    std::shared_ptr<OrvelFolder> entry;
    for (size_t i = 0; !fresh && !entry && i < tfolds_.size(); ++i) {
      if (tfolds_[i] && looked_[i].first == trash.mountPoint && tfolds_[i]->StoredTarget() == trash.files)
        entry = std::exchange(tfolds_[i], nullptr);
    }
    if (!entry) entry = MakeFile<OrvelFolder>(trash.files, nullptr, false);
    if (trash.contents) entry->SetContents(std::make_shared<FileList>(std::move(*trash.contents)), false);
    entries.push_back(std::move(entry));
    looked.emplace_back(trash.mountPoint, trash.stamp);
  }
  std::vector<std::shared_ptr<OrvelFolder>> silent;
  for (size_t i = 0; i < tfolds_.size(); ++i) {
    if (tfolds_[i] && !merge.answered.contains(looked_[i].first.native())) silent.push_back(std::move(tfolds_[i]));
  }
  // An entry of a volume that did not answer (stopped, or gone) looks at its folder as it goes:
  // it goes on a thread of its own, which may wait there.
  if (!silent.empty()) std::thread([silent = std::move(silent)]() mutable { silent.clear(); }).detach();
  tfolds_ = std::move(entries);
  looked_ = std::move(looked);
}

void OrvelTrashFolder::AddAllVolumesTrashFolder() { TakeMerge(LookAtVolumes(true), true); }

bool OrvelTrashFolder::Update() {
  Merge merge = LookAtVolumes(false);
  // The merged trashes against those there now, by their paths: an entry gone with its disk is
  // no item to look for elsewhere (resolving it would search near a mount point that is gone).
  bool rebuild = merge.trashes.size() != tfolds_.size();
  for (size_t i = 0; !rebuild && i < tfolds_.size(); ++i)
    rebuild = looked_[i].first != merge.trashes[i].mountPoint || tfolds_[i]->StoredTarget() != merge.trashes[i].files;
  const bool entryChanged = rebuild || std::any_of(merge.trashes.begin(), merge.trashes.end(),
                                                   [](const VolumeTrashLook::Found& trash) { return trash.contents.has_value(); });
  TakeMerge(std::move(merge), false);
  const bool ownChanged = UpdateOwn();
  // The window learns of a change by the folder's load time.
  if (entryChanged) NoteLoadTime();
  return ownChanged || entryChanged;
}

bool OrvelTrashFolder::UpdateOwn() {
  if (!BasicFileInfo::IsFolderItemExist(TrueFolderItem())) {
    // Not made yet, or taken away: nothing of its own to show.
    if (LastIndex() == 0) return false;
    ReplaceContents({});
    NoteLoadTime();
    return true;
  }
  return OrvelFile::Update();
}

void OrvelTrashFolder::LoadContents() {
  // A home trash not made yet is no folder to list (and no failure): it is listed once made.
  if (BasicFileInfo::IsFolderItemExist(TrueFolderItem())) OrvelFolder::LoadContents();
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

int OrvelTrashFolder::MoveFInto(const std::vector<Path>& items, Qt::DropAction action) {
  // A copy would be an item with no place it came from: the Trash takes items only by a move,
  // which writes each one's record.
  if (action == Qt::CopyAction) {
    std::vector<TaskOutcome> refused;
    for (const Path& item : items) refused.push_back(TaskOutcome::Failed(MC::Msg_Trash_NoNewItem(), TextFileIO::PathText(item)));
    JobFailures::Tell(MC::Copy(), refused);
    return kCopyRefused;
  }
  return CallMoveFilesToTrash(items);
}
