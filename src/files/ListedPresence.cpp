#include "files/ListedPresence.h"

#include <algorithm>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

constexpr size_t kMinPerFolder = 8;  // below this, lookups of the paths cost less
constexpr size_t kReadPerName = 64;  // entries read per name sought, at most

int64_t Nanoseconds(const statx_timestamp& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

int64_t NowNs() {
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

constexpr unsigned kIdentityMask = STATX_TYPE | STATX_INO | STATX_MTIME | STATX_CTIME;

bool SameFolder(const struct statx& sx, uint64_t device, uint64_t inode, int64_t mtimeNs, int64_t ctimeNs) {
  return (sx.stx_mask & kIdentityMask) == kIdentityMask && S_ISDIR(sx.stx_mode) &&
         ::makedev(sx.stx_dev_major, sx.stx_dev_minor) == device && sx.stx_ino == inode &&
         Nanoseconds(sx.stx_mtime) == mtimeNs && Nanoseconds(sx.stx_ctime) == ctimeNs;
}

}  // namespace

std::vector<bool> ListedPresence::Present(const std::vector<std::string>& items) {
  std::vector<bool> present(items.size(), false);
  // Folder and name are views of the items' own text; a name, being its end, ends in a NUL.
  struct Sought {
    std::string_view name;
    size_t index;
  };
  std::unordered_map<std::string_view, std::vector<Sought>> byFolder;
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
  // Folders no longer sought are forgotten.
  std::erase_if(listings_, [&](const auto& kept) {
    const auto it = byFolder.find(kept.first);
    return it == byFolder.end() || it->second.size() < kMinPerFolder;
  });

  for (const auto& [folderView, sought] : byFolder) {
    if (sought.size() < kMinPerFolder) continue;
    const std::string folder(folderView);

    if (const auto kept = listings_.find(folder); kept != listings_.end()) {
      const Listing& listing = kept->second;
      struct statx sx {};
      const bool unchanged =
          ::statx(AT_FDCWD, folder.c_str(), AT_NO_AUTOMOUNT, kIdentityMask, &sx) == 0 &&
          SameFolder(sx, listing.device, listing.inode, listing.mtimeNs, listing.ctimeNs);
      bool answered = unchanged;
      if (unchanged)
        for (const Sought& s : sought) answered = answered && listing.names.contains(s.name);
      if (answered) {
        for (const Sought& s : sought) present[s.index] = true;
        continue;
      }
      listings_.erase(kept);
    }

    const int64_t readAt = NowNs();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    struct statx before {};
    const bool identified = ::statx(fd, "", AT_EMPTY_PATH, kIdentityMask, &before) == 0 &&
                            (before.stx_mask & kIdentityMask) == kIdentityMask;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      ::close(fd);
      continue;
    }
    ++foldersRead_;
    std::unordered_map<std::string_view, std::vector<size_t>> byName;
    for (const Sought& s : sought) byName[s.name].push_back(s.index);
    const char* found = nullptr;  // one name found, to prove the folder may be searched
    Names names;
    size_t budget = kReadPerName * sought.size();
    while (names.size() < byName.size() && budget-- > 0) {
      const dirent* entry = ::readdir(dir);
      if (!entry) break;
      const auto it = byName.find(entry->d_name);
      if (it == byName.end() || names.contains(it->first)) continue;
      found = it->first.data();
      names.emplace(it->first);
      for (size_t i : it->second) present[i] = true;
    }
    // A listing shows the names even where this process may not look them up.
    struct statx sx {};
    const bool searchable =
        found && ::statx(::dirfd(dir), found, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, 0, &sx) == 0;
    ::closedir(dir);
    if (!searchable) {
      for (const Sought& s : sought) present[s.index] = false;
      continue;
    }
    const int64_t changedAt = std::max(Nanoseconds(before.stx_mtime), Nanoseconds(before.stx_ctime));
    if (identified && changedAt + settle_.count() < readAt) {
      listings_[folder] = Listing{::makedev(before.stx_dev_major, before.stx_dev_minor), before.stx_ino,
                                  Nanoseconds(before.stx_mtime), Nanoseconds(before.stx_ctime), std::move(names)};
    }
  }
  return present;
}
