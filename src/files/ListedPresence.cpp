#include "files/ListedPresence.h"

#include "core/Clock.h"
#include "osbridge/FileSystemType.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

constexpr size_t kMinPerFolder = 8;  // below this, lookups of the paths cost less
constexpr size_t kReadPerName = 64;  // entries read per name sought, at most

int64_t Nanoseconds(const statx_timestamp& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

constexpr unsigned kIdentityMask = STATX_TYPE | STATX_INO | STATX_MTIME | STATX_CTIME;

bool SameFolder(const struct statx& sx, uint64_t device, uint64_t inode, int64_t mtimeNs, int64_t ctimeNs) {
  return (sx.stx_mask & kIdentityMask) == kIdentityMask && S_ISDIR(sx.stx_mode) &&
         ::makedev(sx.stx_dev_major, sx.stx_dev_minor) == device && sx.stx_ino == inode &&
         Nanoseconds(sx.stx_mtime) == mtimeNs && Nanoseconds(sx.stx_ctime) == ctimeNs;
}

// An open folder being listed; closes it when it goes.
class FolderListing {
 public:
  explicit FolderListing(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    identified_ = ::statx(fd, "", AT_EMPTY_PATH, kIdentityMask, &identity_) == 0 &&
                  (identity_.stx_mask & kIdentityMask) == kIdentityMask;
    dir_ = ::fdopendir(fd);
    if (!dir_) ::close(fd);
  }
  ~FolderListing() {
    if (dir_) ::closedir(dir_);
  }
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;

  bool IsOpen() const { return dir_ != nullptr; }
  // The folder's identity and times when it was opened; valid when Identified.
  bool Identified() const { return identified_; }
  const struct statx& Identity() const { return identity_; }
  // The next entry's name; empty at the end, or when the reading failed (Failed).
  std::string_view Next() {
    errno = 0;
    const dirent* entry = ::readdir(dir_);
    if (!entry) failed_ = errno != 0;
    return entry ? std::string_view(entry->d_name) : std::string_view();
  }
  bool Failed() const { return failed_; }
  // The error of a lookup of name in the folder, following links; 0 when it is there.
  int LookUpError(const std::string& name) const {
    struct statx sx {};
    return ::statx(::dirfd(dir_), name.c_str(), AT_NO_AUTOMOUNT, 0, &sx) == 0 ? 0 : errno;
  }
  // Whether a name the folder does not list is certainly not there (FileSystemType): its file
  // system compares names byte for byte and the folder is not marked to fold case.
  bool LooksUpAsListed() const {
    const std::optional<FileSystemType::Traits> traits = FileSystemType::OfOpen(::dirfd(dir_));
    if (!traits || !traits->looksUpAsListed) return false;
    if (!traits->foldsCaseWhereMarked) return true;
    // The mark is read from the folder itself.
    int flags = 0;
    return ::ioctl(::dirfd(dir_), FS_IOC_GETFLAGS, &flags) != 0 || (flags & FS_CASEFOLD_FL) == 0;
  }
  // Whether the name can be looked up in the folder (the folder may be searched, not only read).
  bool CanLookUp(const std::string& name) const {
    struct statx sx {};
    return ::statx(::dirfd(dir_), name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, 0, &sx) == 0;
  }

 private:
  DIR* dir_ = nullptr;
  struct statx identity_ {};
  bool identified_ = false;
  bool failed_ = false;
};

}  // namespace

ListedPresence::Groups ListedPresence::GroupByFolder(const std::vector<std::string>& items) {
  Groups byFolder;
  std::string_view lastFolder;
  std::vector<Sought>* lastSought = nullptr;  // entries come in runs from one folder
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string_view item = items[i];
    const size_t slash = item.rfind('/');
    if (slash == std::string_view::npos) continue;
    const std::string_view name = item.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") continue;
    const std::string_view folder = slash == 0 ? item.substr(0, 1) : item.substr(0, slash);
    if (!lastSought || folder != lastFolder) {
      lastFolder = folder;
      lastSought = &byFolder[folder];
    }
    lastSought->push_back({name, i});
  }
  return byFolder;
}

bool ListedPresence::AnswerFromMemory(const std::string& folder, const std::vector<Sought>& sought,
                                      std::vector<bool>& present) {
  const auto kept = listings_.find(folder);
  if (kept == listings_.end()) return false;
  const Listing& listing = kept->second;
  struct statx sx {};
  bool answered = ::statx(AT_FDCWD, folder.c_str(), AT_NO_AUTOMOUNT, kIdentityMask, &sx) == 0 &&
                  SameFolder(sx, listing.device, listing.inode, listing.mtimeNs, listing.ctimeNs);
  for (size_t k = 0; answered && k < sought.size(); ++k) answered = listing.names.contains(sought[k].name);
  if (!answered) {
    listings_.erase(kept);
    return false;
  }
  for (const Sought& s : sought) present[s.index] = true;
  return true;
}

void ListedPresence::ReadListing(const std::string& folder, const std::vector<Sought>& sought,
                                 std::vector<bool>& present) {
  const int64_t readAt = Clock::WallMicroseconds() * 1000;
  FolderListing listing(folder);
  if (!listing.IsOpen()) return;
  ++foldersRead_;
  std::unordered_map<std::string_view, std::vector<size_t>> byName;
  for (const Sought& s : sought) byName[s.name].push_back(s.index);
  Names names;
  size_t budget = kReadPerName * sought.size();
  while (names.size() < byName.size() && budget-- > 0) {
    const std::string_view entry = listing.Next();
    if (entry.empty()) break;
    const auto it = byName.find(entry);
    if (it == byName.end() || names.contains(it->first)) continue;
    names.emplace(it->first);
    for (size_t i : it->second) present[i] = true;
  }
  // A listing shows the names even where this process may not look them up: one name found
  // proves the folder may be searched.
  if (names.empty() || !listing.CanLookUp(*names.begin())) {
    for (const Sought& s : sought) present[s.index] = false;
    return;
  }
  const struct statx& before = listing.Identity();
  const int64_t changedAt = std::max(Nanoseconds(before.stx_mtime), Nanoseconds(before.stx_ctime));
  if (listing.Identified() && changedAt + settle_.count() < readAt) {
    listings_[folder] = Listing{::makedev(before.stx_dev_major, before.stx_dev_minor), before.stx_ino,
                                Nanoseconds(before.stx_mtime), Nanoseconds(before.stx_ctime), std::move(names)};
  }
}

std::vector<bool> ListedPresence::Present(const std::vector<std::string>& items) {
  std::vector<bool> present(items.size(), false);
  const Groups byFolder = GroupByFolder(items);
  // Folders no longer sought are forgotten.
  std::erase_if(listings_, [&](const auto& kept) {
    const auto it = byFolder.find(kept.first);
    return it == byFolder.end() || it->second.size() < kMinPerFolder;
  });
  for (const auto& [folderView, sought] : byFolder) {
    if (sought.size() < kMinPerFolder) continue;
    const std::string folder(folderView);
    if (!AnswerFromMemory(folder, sought, present)) ReadListing(folder, sought, present);
  }
  return present;
}

std::vector<int> ListedPresence::Missing(const std::vector<std::string>& items) {
  std::vector<int> missing(items.size(), 0);
  for (const auto& [folderView, allSought] : GroupByFolder(items)) {
    if (allSought.size() < kMinPerFolder) continue;
    // A name or a path longer than the system takes fails for its length: left to the caller.
    std::vector<Sought> sought;
    for (const Sought& s : allSought)
      if (s.name.size() <= NAME_MAX && items[s.index].size() < PATH_MAX) sought.push_back(s);
    const std::string folder(folderView);
    FolderListing listing(folder);
    if (!listing.IsOpen()) {
      // A lookup inside a folder that cannot be reached fails as the lookup of the folder does;
      // a folder that may be searched but not read is left to the caller.
      struct stat st {};
      int error = ::stat(folder.c_str(), &st) != 0 ? errno : (S_ISDIR(st.st_mode) ? 0 : ENOTDIR);
      if (error != ENOENT && error != ENOTDIR && error != EACCES && error != ELOOP) error = 0;  // not the path's
      for (const Sought& s : sought) missing[s.index] = error;
      continue;
    }
    std::vector<Sought> unlisted = sought;
    if (listing.LooksUpAsListed()) {
      std::unordered_set<std::string_view> names;
      for (const Sought& s : sought) names.insert(s.name);
      std::unordered_set<std::string_view> listed;
      bool whole = false;
      for (size_t budget = kReadPerName * sought.size(); budget > 0; --budget) {
        const std::string_view entry = listing.Next();
        if (entry.empty()) {
          whole = !listing.Failed();
          break;
        }
        if (const auto it = names.find(entry); it != names.end()) listed.insert(*it);
      }
      if (whole) {
        std::erase_if(unlisted, [&listed](const Sought& s) { return listed.contains(s.name); });
        // The listing shows names even where this process may not look them up: a lookup of
        // one name it does not hold that finds nothing proves the folder may be searched.
        if (!unlisted.empty() && listing.LookUpError(std::string(unlisted.front().name)) == ENOENT) {
          for (const Sought& s : unlisted) missing[s.index] = ENOENT;
          continue;
        }
      }
    }
    // Each name looked up inside the folder opened once.
    for (const Sought& s : unlisted) missing[s.index] = listing.LookUpError(std::string(s.name));
  }
  return missing;
}
