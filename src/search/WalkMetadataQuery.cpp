/*
 * Searches a folder tree by name, depth first, and hands matching folders and pictures to a
 * callback in batches. DoStart runs Walk on a worker thread; the Walker made there keeps the
 * counters, the device and the pending batch of that one walk. Each batch becomes a PostChanged,
 * and PostCompleted follows however the walk ended. The atomic cancel_ links the two threads:
 * DoStop sets it, then joins, so the this captured by the worker stays valid.
 */
#include "search/WalkMetadataQuery.h"

#include "core/StringUtil.h"
#include "files/SpFolders.h"
#include "osbridge/FileFacts.h"

#include <QFile>
#include <QMimeDatabase>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One walk, used once. It keeps references to the caller's report and cancel, so it must not
// outlive them.
class Walker {
 public:
  Walker(const QString& keyword, const WalkMetadataQuery::Limits& limits,
         const std::function<void(MetadataItems)>& report, const std::function<bool()>& cancel)
      : key_(StringUtil::MatchKey(keyword)),
        limits_(limits),
        report_(report),
        cancel_(cancel),
        deadline_(std::chrono::steady_clock::now() + limits.time) {}

  void Run(const fs::path& root) {
    // No O_NOFOLLOW here, so a root that is itself a link is followed; folders below it are not.
    const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) == 0) {
      device_ = st.st_dev;
      Folder(fd, root.native(), 0);  // takes fd
    } else {
      close(fd);
    }
    Flush();
  }

 private:
  struct Entry {
    std::string name;
    bool isFolder;
  };

  // Once true, stays true, so every level of the recursion unwinds. The clock is read here,
  // between subfolders, not for each entry.
  bool Ended() {
    if (ended_) return true;
    if (cancel_() || entries_ >= limits_.entries || std::chrono::steady_clock::now() >= deadline_) ended_ = true;
    return ended_;
  }

  // Lists the open folder fd (closed here) at path, depth levels below the root.
  void Folder(int fd, const std::string& path, int depth) {
    // On success the stream owns fd and closedir closes it; on failure fd is still ours to close.
    DIR* dir = fdopendir(fd);
    if (!dir) {
      close(fd);
      return;
    }
    // Collected first, because ".hidden" may turn up anywhere in the listing and decides which of
    // these names count.
    std::vector<Entry> matches, folders;
    bool hasHiddenList = false;
    while (const dirent* entry = readdir(dir)) {
      if (cancel_()) {
        ended_ = true;
        break;
      }
      const char* name = entry->d_name;
      if (name[0] == '.') {
        hasHiddenList = hasHiddenList || std::strcmp(name, ".hidden") == 0;
        continue;  // invisible, and "." and ".."
      }
      if (++entries_ > limits_.entries) {
        ended_ = true;
        break;
      }
      unsigned char type = entry->d_type;
      if (type == DT_UNKNOWN) {
        struct stat st {};
        if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Only folder or not matters from here on, so other kinds may pass as DT_REG.
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
      }
      const bool isFolder = type == DT_DIR;
      const size_t length = std::strlen(name);
      if (StringUtil::MatchKey(QFile::decodeName(QByteArray::fromRawData(name, qsizetype(length)))).contains(key_))
        matches.push_back({std::string(name, length), isFolder});
      // With a depth limit of 16, folders at level 16 are listed, and their subfolders can match
      // but are not entered.
      if (isFolder && depth < limits_.depth) folders.push_back({std::string(name, length), true});
    }

    std::vector<std::string> hidden;
    if (hasHiddenList) hidden = FileFacts::HiddenNames(fs::path(path));
    auto isHidden = [&](const std::string& name) {
      return !hidden.empty() && std::find(hidden.begin(), hidden.end(), name) != hidden.end();
    };
    for (const Entry& match : matches) {
      if (isHidden(match.name)) continue;
      if (!match.isFolder && !IsPictureName(match.name)) continue;
      batch_.push_back(std::make_shared<MetadataItem>(fs::path(path + '/' + match.name)));
      if (batch_.size() >= MetadataQuery::kBatch) Flush();
    }

    for (const Entry& folder : folders) {
      if (Ended()) break;
      if (isHidden(folder.name)) continue;
      // Opened relative to the open parent; O_NOFOLLOW refuses a folder replaced by a link since
      // it was listed. The parent stays open meanwhile, so depth 16 holds up to 17 folders open.
      const int child = openat(dirfd(dir), folder.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) continue;
      struct stat st {};
      // A different device number means another file system is mounted here.
      if (fstat(child, &st) != 0 || st.st_dev != device_) {
        close(child);
        continue;
      }
      Folder(child, path == "/" ? '/' + folder.name : path + '/' + folder.name, depth + 1);
    }
    closedir(dir);
  }

  // Decides by the extension alone; the file is not opened.
  bool IsPictureName(const std::string& name) const {
    return mimes_.mimeTypeForFile(QFile::decodeName(QByteArray::fromStdString(name)), QMimeDatabase::MatchExtension)
        .name()
        .startsWith(QLatin1String("image/"));
  }

  void Flush() {
    if (batch_.empty()) return;
    report_(std::exchange(batch_, {}));
  }

  const QString key_;
  const WalkMetadataQuery::Limits limits_;
  const std::function<void(MetadataItems)>& report_;
  const std::function<bool()>& cancel_;
  const std::chrono::steady_clock::time_point deadline_;
  QMimeDatabase mimes_;
  dev_t device_ = 0;
  int64_t entries_ = 0;
  bool ended_ = false;
  MetadataItems batch_;
};

}  // namespace

WalkMetadataQuery::WalkMetadataQuery(fs::path root, Limits limits) : root_(std::move(root)), limits_(limits) {}

// Must run here: in the base destructor DoStop would no longer reach this class, and destroying a
// joinable std::thread terminates the program.
WalkMetadataQuery::~WalkMetadataQuery() { Stop(); }

void WalkMetadataQuery::Walk(const fs::path& root, const QString& keyword, const Limits& limits,
                             const std::function<void(MetadataItems)>& report, const std::function<bool()>& cancel) {
  Walker(keyword, limits, report, cancel).Run(root);
}

void WalkMetadataQuery::DoStart(const QString& keyword) {
  cancel_ = false;
  const fs::path root = root_.empty() ? SpFolders::HomeFolder() : root_;
  worker_ = std::thread([this, root, keyword, limits = limits_] {
    const std::function<void(MetadataItems)> report = [this](MetadataItems added) {
      PostChanged(std::move(added), {}, {});
    };
    // Relaxed order is enough, since the flag publishes no other data.
    const std::function<bool()> cancel = [this] { return cancel_.load(std::memory_order_relaxed); };
    Walk(root, keyword, limits, report, cancel);
    PostCompleted();
  });
}

void WalkMetadataQuery::DoStop() {
  // Set before the join, which would otherwise wait for the whole walk.
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
}
