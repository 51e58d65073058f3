#include "picwindows/PictureViewerFileWatch.h"

#include "picwindows/PictureViewerMng.h"

#include "core/ErrMng.h"
#include "files/OrvelFolderMng.h"
#include "osbridge/AliasMng.h"
#include "osbridge/FileFacts.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The system's watch of files by their bytes: a name that is not valid UTF-8 is watched and
// reported as it is, where a watch that takes names as text would watch another name. Links of
// one file share one watch of the system.
class FileWatcher : public QObject {
 public:
  explicit FileWatcher(QObject* parent) : QObject(parent), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0) {
      ErrMng::LogError(QStringLiteral("PictureViewerFileWatch"), QStringLiteral("no file watch: ") +
                                                                     QString::fromLocal8Bit(std::strerror(errno)));
      return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { ErrMng::Guarded([this] { ReadEvents(); }); });
  }
  ~FileWatcher() override {
    delete notifier_;
    if (fd_ >= 0) ::close(fd_);
  }

  // False when the system refuses (its limit reached, the file gone).
  bool Add(const fs::path& item) {
    if (fd_ < 0) return false;
    Remove(item);
    const int watch = ::inotify_add_watch(fd_, item.c_str(), IN_ATTRIB | IN_MODIFY | IN_MOVE_SELF | IN_DELETE_SELF);
    if (watch < 0) return false;
    watches_[item.native()] = watch;
    items_[watch].insert(item.native());
    return true;
  }

  void Remove(const fs::path& item) {
    const auto found = watches_.find(item.native());
    if (found == watches_.end()) return;
    const int watch = found->second;
    watches_.erase(found);
    std::set<std::string>& items = items_[watch];
    items.erase(item.native());
    if (!items.empty()) return;
    items_.erase(watch);
    ::inotify_rm_watch(fd_, watch);
  }

 private:
  // Looks at every watched name whose file changed.
  void ReadEvents() {
    std::set<std::string> changed;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        const auto items = items_.find(event->wd);
        if (items == items_.end()) continue;
        changed.insert(items->second.begin(), items->second.end());
        if (event->mask & IN_IGNORED) {
          // The system ended the watch (the file is gone): its names are watched no more.
          for (const std::string& item : items->second) watches_.erase(item);
          items_.erase(items);
        }
      }
    }
    for (const std::string& item : changed) PictureViewerFileWatch::Look(fs::path(item));
  }

  int fd_;
  QSocketNotifier* notifier_ = nullptr;
  std::map<std::string, int> watches_;
  std::map<int, std::set<std::string>> items_;
};

struct WatchState {
  QPointer<FileWatcher> watcher;
  // The alias string of each watched file, taken as its watch began: it finds the file again
  // once it has left its name.
  std::map<std::string, QByteArray> aliases;
};

WatchState& State() {
  static WatchState state;
  return state;
}

// An item that went to a trash ("files" of the home trash or of a volume's .Trash-$uid or
// .Trash/$uid) is gone for its tabs, not moved.
bool InTrash(const fs::path& item) {
  const fs::path files = item.parent_path();
  if (OrvelFolderMng::IsTrash(files)) return true;
  if (files.filename() != "files") return false;
  const fs::path trash = files.parent_path();
  return trash.filename().native().starts_with(".Trash-") || trash.parent_path().filename() == ".Trash";
}

FileWatcher& Watcher() {
  WatchState& state = State();
  if (!state.watcher) state.watcher = new FileWatcher(QCoreApplication::instance());  // owned by the application
  return *state.watcher;
}

}  // namespace

namespace PictureViewerFileWatch {

void Watch() {
  WatchState& state = State();
  const std::vector<fs::path> shown = PictureViewerMng::ShownFiles();
  if (shown.empty() && state.aliases.empty()) return;
  FileWatcher& watcher = Watcher();
  std::map<std::string, QByteArray> aliases;
  for (const fs::path& item : shown) {
    const auto known = state.aliases.find(item.native());
    if (known != state.aliases.end()) {
      aliases.insert(*known);
      continue;
    }
    // A file that is not there yet (or any more) is taken up when a later redraw finds it.
    if (!FileFacts::Exists(item)) continue;
    // A watch the system refuses (its limit reached) is not asked for again at every redraw:
    // that file then goes unwatched while its tabs show it.
    watcher.Add(item);
    aliases.emplace(item.native(), AliasMng::CreateAlias(item));
  }
  for (const auto& [item, alias] : state.aliases)
    if (!aliases.contains(item)) watcher.Remove(fs::path(item));
  state.aliases = std::move(aliases);
}

void Look(const fs::path& item) {
  WatchState& state = State();
  const auto known = state.aliases.find(item.native());
  if (known == state.aliases.end()) return;
  const QByteArray alias = known->second;
  // The watch of a file that left its name has ended: the next Watch takes up what the tabs
  // then show. One rewritten in place gets a new watch and alias string.
  state.aliases.erase(known);
  if (state.watcher) state.watcher->Remove(item);
  if (!FileFacts::Exists(item)) {
    const fs::path found = AliasMng::ResolveAlias(alias, false);
    if (!found.empty() && found != item && FileFacts::Exists(found) && !InTrash(found))
      PictureViewerMng::FollowFile(item, found);
    else
      PictureViewerMng::RedrawViewersShowing(item);
  }
  Watch();
}

}  // namespace PictureViewerFileWatch
