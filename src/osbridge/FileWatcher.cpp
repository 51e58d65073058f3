/*
 * Turns inotify's numbered events back into the names given to Add. Two maps are kept in step:
 * watches_ from name to watch number, items_ from number to the names that share it. Qt's event
 * loop wakes ReadEvents through the notifier; it drains the queue, gathers the names and then
 * calls changed_. Without a descriptor the object stays inert and Add returns false.
 */
#include "osbridge/FileWatcher.h"

#include "osbridge/VolumeFacts.h"

#include "core/ErrMng.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;

FileWatcher::FileWatcher(Changed changed, QObject* parent)
    : QObject(parent), changed_(std::move(changed)), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_ < 0) {
    ErrMng::LogError(QStringLiteral("FileWatcher"), QStringLiteral("no file watch: ") +
                                                        QString::fromLocal8Bit(std::strerror(errno)));
    return;
  }
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { ErrMng::Guarded([this] { ReadEvents(); }); });
}

FileWatcher::~FileWatcher() {
  delete notifier_;
  if (fd_ >= 0) ::close(fd_);
}

bool FileWatcher::Add(const fs::path& item) {
  if (fd_ < 0) return false;
  // The name may stand for another file by now; its old number must go, or the former file's
  // events would still be reported under it.
  Remove(item);
  // The system's watch of an item on a volume that may not answer sees none of what others write
  // there, and asking for it would wait on the volume.
  if (VolumeFacts::MayNotAnswer(item)) return false;
  const int watch = ::inotify_add_watch(fd_, item.c_str(),
                                        IN_ATTRIB | IN_MODIFY | IN_MOVE_SELF | IN_DELETE_SELF | IN_CREATE | IN_DELETE |
                                            IN_MOVED_FROM | IN_MOVED_TO);
  if (watch < 0) return false;
  watches_[item.native()] = watch;
  items_[watch].insert(item.native());
  return true;
}

void FileWatcher::Remove(const fs::path& item) {
  const auto found = watches_.find(item.native());
  if (found == watches_.end()) return;
  const int watch = found->second;
  watches_.erase(found);
  std::set<std::string>& items = items_[watch];
  items.erase(item.native());
  // Another name still shares this watch, say the second of two hard links to one file, so the
  // system's watch stays.
  if (!items.empty()) return;
  items_.erase(watch);
  ::inotify_rm_watch(fd_, watch);
}

bool FileWatcher::Watches(const fs::path& item) const { return watches_.contains(item.native()); }

void FileWatcher::ReadEvents() {
  std::set<std::string> changed;
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      const auto items = items_.find(event->wd);
      // Events queued before Remove dropped the watch find no names here.
      if (items == items_.end()) continue;
      changed.insert(items->second.begin(), items->second.end());
      if (event->mask & IN_IGNORED) {
        // The system ended the watch (the file is gone): its names are watched no more.
        for (const std::string& item : items->second) watches_.erase(item);
        items_.erase(items);
      }
    }
  }
  // Called only after both maps are settled, from a copy of the names, so the callback may itself
  // call Add or Remove.
  for (const std::string& item : changed) changed_(fs::path(item));
}
