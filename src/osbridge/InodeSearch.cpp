#include "osbridge/InodeSearch.h"

#include "osbridge/VolumeFacts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace InodeSearch {
namespace {

// A folder opened for listing; owns its descriptor.
class OpenFolder {
 public:
  explicit OpenFolder(int fd) : dir_(fd >= 0 ? fdopendir(fd) : nullptr) {
    if (!dir_ && fd >= 0) close(fd);
  }
  ~OpenFolder() {
    if (dir_) closedir(dir_);
  }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

  bool IsOpen() const { return dir_ != nullptr; }
  int Fd() const { return dirfd(dir_); }

  // Up to max names, "." and ".." left out, in the order the file system gives.
  std::vector<std::string> Names(int max) {
    std::vector<std::string> names;
    while (static_cast<int>(names.size()) < max) {
      const dirent* entry = readdir(dir_);
      if (!entry) break;
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    return names;
  }

 private:
  DIR* dir_;
};

bool Matches(const struct stat& st, FileId id) {
  return static_cast<uint64_t>(st.st_dev) == id.dev && static_cast<uint64_t>(st.st_ino) == id.ino;
}

struct Pending {
  fs::path path;
  int depth;  // the depth of the folder's entries
  dev_t dev;
  ino_t ino;
};

// Opens a folder of the walk, as long as it is still the folder that was seen: one swapped for a
// link or another folder since is skipped. The start folder may be reached through a link in its
// own path (its depth is 1); nothing below it is.
int OpenSeenFolder(const Pending& folder) {
  const int noFollow = folder.depth > 1 ? O_NOFOLLOW : 0;
  const int fd = open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_dev != folder.dev || st.st_ino != folder.ino) {
    close(fd);
    return -1;
  }
  return fd;
}

fs::path FindInFolderNow(const fs::path& folder, FileId id) {
  OpenFolder dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.IsOpen()) return {};
  std::vector<std::string> names = dir.Names(INT32_MAX);
  std::sort(names.begin(), names.end());
  const VolumeFacts::MountTable table;
  for (const std::string& name : names) {
    // Where a share is mounted is never looked at: it cannot hold the item (another device), and
    // one that does not answer would hold the search, and the main thread with it.
    if (table.IsSlowMountPoint(folder / name)) continue;
    struct stat st {};
    if (fstatat(dir.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && Matches(st, id))
      return folder / name;
  }
  return {};
}

}  // namespace

fs::path FindInFolder(const fs::path& folder, FileId id) {
  if (folder.empty()) return {};
  // Every entry is looked at: on a volume that may not answer, the main thread has it done on
  // the volume's own thread, and finds nothing until it answers.
  const std::string question = "inode " + std::to_string(id.dev) + ":" + std::to_string(id.ino);
  return VolumeFacts::Ask<fs::path>(folder, question, [folder, id] { return FindInFolderNow(folder, id); })
      .value_or(fs::path());
}

fs::path FindNearby(const fs::path& start, FileId id, Limits limits) {
  struct stat st {};
  if (start.empty() || stat(start.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      static_cast<uint64_t>(st.st_dev) != id.dev)
    return {};

  std::deque<Pending> queue{{start, 1, st.st_dev, st.st_ino}};
  int budget = limits.maxEntries;
  const VolumeFacts::MountTable table;
  while (!queue.empty() && budget > 0) {
    const Pending folder = std::move(queue.front());
    queue.pop_front();
    OpenFolder dir(OpenSeenFolder(folder));
    if (!dir.IsOpen()) continue;
    std::vector<std::string> names = dir.Names(budget);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      --budget;
      if (table.IsSlowMountPoint(folder.path / name)) continue;  // as above
      if (fstatat(dir.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (Matches(st, id)) return folder.path / name;
      if (S_ISDIR(st.st_mode) && static_cast<uint64_t>(st.st_dev) == id.dev &&
          folder.depth < limits.maxDepth)
        queue.push_back({folder.path / name, folder.depth + 1, st.st_dev, st.st_ino});
    }
  }
  return {};
}

}  // namespace InodeSearch
