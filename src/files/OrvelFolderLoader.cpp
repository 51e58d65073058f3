#include "files/OrvelFolderLoader.h"

#include "core/Clock.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/MainThread.h"
#include "files/FileItemPool.h"
#include "files/OrvelFile.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/VolumeFacts.h"
#include "osbridge/VolumeMng.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr size_t kLogAbove = 1000;       // a listing keeping more items logs its timings
constexpr size_t kLevelCap = 5000;       // a recursive level stops once its counter passes this

// The names a folder's ".hidden" lists, one per line; read once per listing.
std::unordered_set<std::string> HiddenNames(const fs::path& folder) {
  const std::vector<std::string> names = FileFacts::HiddenNames(folder);
  return {names.begin(), names.end()};
}

bool IsDotName(std::string_view name) { return !name.empty() && name.front() == '.'; }

// The last component of a listed child's path, without making a path of it.
std::string_view ChildName(const fs::path& child) {
  const std::string_view bytes = child.native();
  const size_t slash = bytes.rfind('/');
  return slash == std::string_view::npos ? bytes : bytes.substr(slash + 1);
}

// A folder, or a link to one: browsing follows links.
// On the main thread, one on a volume that may not answer counts as no folder until it answers.
bool IsFolder(const fs::path& item) {
  const std::optional<VolumeFacts::Facts> facts = VolumeFacts::Stat(item);
  return facts && facts->IsFolder();
}

int64_t RoundedMs(int64_t micros) { return std::llround(static_cast<double>(micros) / 1000.0); }

OrvelFolderLoader::PathList EmptyList() { return OrvelFolderLoader::PathList(1); }

// Old items whose name went (renamed here or by another program) stand at the new name that
// holds the very file they last saw: same identity, same size and modification time, which a
// rename keeps. Their selection and focus go with them. A file deleted and another made under
// a new name on the freed inode differs in its stamp and is a new item.
void FollowRenames(const OrvelFolderLoader::PathList& items, const OrvelFolderLoader::FileList& renamed,
                   OrvelFolderLoader::FileList& files) {
  if (renamed.empty()) return;
  struct Newcomer {
    size_t position;
    OrvelFile::Stamp stamp;
  };
  std::map<std::pair<uint64_t, uint64_t>, Newcomer> newcomers;  // by (device, inode)
  for (size_t i = 1; i < items.size(); ++i) {
    if (files[i]) continue;
    const std::optional<FileFacts::Snapshot> facts = FileFacts::Look(items[i]);
    if (facts) newcomers.emplace(std::pair{facts->device, facts->inode}, Newcomer{i, OrvelFile::StampOf(*facts)});
  }
  for (const auto& item : renamed) {
    const OrvelFile::Stamp seen = item->SeenStamp();
    const auto found = newcomers.find({seen.device, seen.inode});
    if (seen.inode == 0 || found == newcomers.end() || found->second.stamp != seen || files[found->second.position])
      continue;
    item->TakeNewName(items[found->second.position]);
    files[found->second.position] = item;
  }
}

}  // namespace

struct OrvelFolderLoader::Walk {
  std::set<std::pair<dev_t, ino_t>> visited;  // folders entered so far, by (st_dev, st_ino)
  // Files listed so far, by (st_dev, st_ino): a link, or a volume reached both through a link
  // and where it is mounted, leads to a file already listed.
  std::set<std::pair<dev_t, ino_t>> listed;
  // Whether file, of that identity, is to be listed: the first time only. An identity not known
  // (0, 0) is listed.
  bool First(dev_t device, ino_t inode) { return (device == 0 && inode == 0) || listed.insert({device, inode}).second; }
};

std::shared_ptr<OrvelFolderLoader> OrvelFolderLoader::CreateDefault() {
  return std::make_shared<OrvelFolderLoader>();
}

void OrvelFolderLoader::CopySwitches(const OrvelFolderLoader* other) {
  if (!other) return;
  IsRecursive = other->IsRecursive;
  IsRidDotFile = other->IsRidDotFile;
  IsRidInvisible = other->IsRidInvisible;
  IsRidNoImgFile = other->IsRidNoImgFile;
  IsRidFolder = other->IsRidFolder;
}

std::vector<fs::path> OrvelFolderLoader::ListChildren(const Path& folder) {
  // The main thread lists a folder on a volume that may not answer through VolumeFacts: until it
  // answers, what it listed last (nothing before its first answer).
  return VolumeFacts::Ask<std::vector<Path>>(
             folder, "children", [folder] { return BasicFileInfo::FInfo_GetChildren(folder); },
             VolumeFacts::MountTable(), VolumeFacts::kListingWait)
      .value_or(std::vector<Path>());
}

OrvelFolderLoader::PathList OrvelFolderLoader::GetChildren(const Path& folder) {
  const int64_t t0 = Clock::Microseconds();
  const bool isFolder = !folder.empty() && IsFolder(folder);
  const int64_t t1 = Clock::Microseconds();
  if (!isFolder) return EmptyList();

  std::vector<Path> listing = ListChildren(folder);
  const int64_t t2 = Clock::Microseconds();
  std::unordered_set<std::string> hidden;
  if (IsRidInvisible) hidden = HiddenNames(folder);

  PathList result = EmptyList();
  result.reserve(listing.size() + 1);
  // The walk covers the listing's own entries: the folder may have changed since it was taken.
  for (Path& child : listing) {
    if (child.empty()) continue;
    const std::string_view name = ChildName(child);
    if (IsRidInvisible && (IsDotName(name) || (!hidden.empty() && hidden.count(std::string(name))))) continue;
    if (IsRidDotFile && IsDotName(name)) continue;
    if (IsRidFolder || IsRidNoImgFile) {
      // The picture test reads the name only; the folder test needs the file system, so it
      // is asked only when the answer matters.
      const bool picture = IsRidNoImgFile && BasicFileInfo::FInfo_IsImageFile(child);
      if (IsRidFolder || !picture) {
        const bool folderChild = IsFolder(child);
        if (IsRidFolder && folderChild) continue;
        if (IsRidNoImgFile && !folderChild && !picture) continue;
      }
    }
    result.push_back(std::move(child));
  }
  const size_t kept = result.size() - 1;
  if (kept > kLogAbove) {
    const int64_t now = Clock::Microseconds();
    LogMng::AddToLog(QStringLiteral("OrvelFolderLoader"),
                     QStringLiteral("load %1 files. time=%2ms / %3ms / %4ms")
                         .arg(kept)
                         .arg(RoundedMs(t1 - t0))
                         .arg(RoundedMs(t2 - t1))
                         .arg(RoundedMs(now - t2)));
  }
  return result;
}

OrvelFolderLoader::PathList OrvelFolderLoader::GetRecursive(const Path& folder) {
  PathList result = EmptyList();
  Walk walk;
  _GetR(folder, result, walk);
  return result;
}

std::vector<OrvelFolderLoader::Found> OrvelFolderLoader::WalkItem(const Path& item) {
  Path target = item;
  if (FileFacts::IsAlias(target)) {
    std::error_code resolveError;
    target = fs::canonical(target, resolveError);
    if (resolveError) return {};
  }
  PathList paths = EmptyList();
  Walk walk;
  const VolumeFacts::Facts facts = VolumeFacts::StatNow(target);
  if (facts.IsFolder())
    _GetR(target, paths, walk);
  else if (facts.exists && (!IsRidNoImgFile || BasicFileInfo::FInfo_IsImageFile(target)))
    paths.push_back(target);
  // Each file's identity goes with it, so that the walk that asked lists it once; taken here,
  // where looking at the volume holds nobody up.
  std::vector<Found> found;
  found.reserve(paths.size() - 1);
  for (size_t i = 1; i < paths.size(); ++i) {
    const VolumeFacts::Facts file = VolumeFacts::StatNow(paths[i]);
    found.push_back({std::move(paths[i]), file.device, file.inode});
  }
  return found;
}

bool OrvelFolderLoader::AskedWalk(const Path& item, PathList& result, Walk& walk) {
  if (!MainThread::IsMainThread() || !VolumeFacts::MayNotAnswer(item)) return false;
  // The main thread does not walk a volume that may not answer: the walk of item runs on the
  // volume's thread, through VolumeFacts; until it answers, what it found last (nothing before).
  auto walker = std::make_shared<OrvelFolderLoader>();
  walker->CopySwitches(this);
  const std::string question = "walk " + std::to_string(int(IsRidInvisible)) + std::to_string(int(IsRidDotFile)) +
                               std::to_string(int(IsRidNoImgFile));
  const std::optional<std::vector<Found>> found = VolumeFacts::Ask<std::vector<Found>>(
      item, question, [walker, item] { return walker->WalkItem(item); }, VolumeFacts::MountTable(),
      VolumeFacts::kListingWait);
  if (!found) return true;
  for (const Found& file : *found)
    if (walk.First(file.device, file.inode)) result.push_back(file.path);
  return true;
}

void OrvelFolderLoader::_GetR(const Path& folder, PathList& result, Walk& walk) {
  if (AskedWalk(folder, result, walk)) return;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  // A link back into the tree would otherwise enter the same folder again and again.
  if (!walk.visited.insert({st.st_dev, st.st_ino}).second) return;

  size_t counter = result.size() - 1;
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::directory_iterator(); it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  std::unordered_set<std::string> hidden;
  if (IsRidInvisible) hidden = HiddenNames(folder);

  for (const std::string& name : names) {
    if (IsRidInvisible && (IsDotName(name) || hidden.count(name))) continue;
    if (IsRidDotFile && IsDotName(name)) continue;
    Path child = folder / name;
    // A volume mounted here, or a link onto one.
    if (AskedWalk(child, result, walk)) continue;
    if (FileFacts::IsAlias(child)) {
      // A link stands for its target; one that leads nowhere is no child.
      std::error_code resolveError;
      child = fs::canonical(child, resolveError);
      if (resolveError) continue;
    }
    // Here every volume answers (or the thread may wait): looked at directly.
    const VolumeFacts::Facts facts = VolumeFacts::StatNow(child);
    if (facts.IsFolder()) {
      _GetR(child, result, walk);
    } else {
      if (IsRidNoImgFile && !BasicFileInfo::FInfo_IsImageFile(child)) continue;
      if (!walk.First(facts.device, facts.inode)) continue;
      result.push_back(child);
      ++counter;
    }
    if (counter > kLevelCap) return;
  }
}

OrvelFolderLoader::PathList OrvelFolderLoader::Load(const Path& folder) {
  if (folder.empty() || !IsFolder(folder)) return EmptyList();
  try {
    return IsRecursive ? GetRecursive(folder) : GetChildren(folder);
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("OrvelFolderLoader"), QStringLiteral("Fail to load,") + Exceptions::Message(e));
    return EmptyList();
  }
}

OrvelFolderLoader::FileList OrvelFolderLoader::LoadAsOrvelFile(const Path& folder) {
  PathList items = Load(folder);
  FileList files(items.size());
  itemPool_->Reserve(items.empty() ? 0 : items.size() - 1);
  for (size_t i = 1; i < items.size(); ++i)
    files[i] = MakePooledFile(itemPool_, std::move(items[i]), OrvelFile::LookLater{});
  return files;
}

OrvelFolderLoader::FileList OrvelFolderLoader::ReloadAsOrvelFile(const Path& folder, const FileList& oldItems) {
  const PathList items = Load(folder);
  // Exact path bytes: two names that differ only in letter case are two files.
  std::unordered_map<std::string_view, size_t> positions;
  positions.reserve(items.size());
  for (size_t i = 1; i < items.size(); ++i) positions.emplace(items[i].native(), i);

  FileList files(items.size());
  FileList renamed;  // plain items whose name the listing no longer holds
  for (const auto& old : oldItems) {
    if (!old) continue;
    // A plain item whose stored target the listing holds stands there: its TrueFolderItem would
    // give that very path, the listing having just seen it. Any other item asks TrueFolderItem,
    // which follows a moved target through its alias string.
    auto found = positions.end();
    if (old->IsPlainItem()) found = positions.find(old->StoredTarget().native());
    if (found == positions.end()) {
      const Path target = old->TrueFolderItem();
      found = target.empty() ? positions.end() : positions.find(target.native());
      if (found == positions.end()) {
        if (old->IsPlainItem()) renamed.push_back(old);
        continue;
      }
    }
    files[found->second] = old;  // of two old items at one path, the later one is kept
  }
  FollowRenames(items, renamed, files);
  if (!files.empty()) itemPool_->Reserve(size_t(std::count(files.begin() + 1, files.end(), nullptr)));
  for (size_t i = 1; i < items.size(); ++i) {
    if (files[i]) files[i]->Update();
    else files[i] = MakePooledFile(itemPool_, items[i], OrvelFile::LookLater{});
  }
  return files;
}

namespace {

bool IsShownVolume(const fs::path& volume) { return !volume.empty() && FileFacts::IsVisible(volume); }

}  // namespace

std::vector<fs::path> OrvelDesktopFolderLoader::Volumes() { return VolumeMng::Volumes(); }

OrvelFolderLoader::PathList OrvelDesktopFolderLoader::Load(const Path& folder) {
  PathList items = OrvelFolderLoader::Load(folder);
  PathList volumes;
  for (const Path& volume : Volumes())
    if (IsShownVolume(volume)) volumes.push_back(volume);
  items.insert(items.begin() + 1, volumes.begin(), volumes.end());
  return items;
}

std::vector<fs::path> OrvelComputerFolderLoader::Volumes() { return VolumeMng::Volumes(); }

OrvelFolderLoader::PathList OrvelComputerFolderLoader::Load(const Path&) {
  PathList items = EmptyList();
  for (const Path& volume : Volumes())
    if (IsShownVolume(volume)) items.push_back(volume);
  return items;
}
