#pragma once
// File icons as pictures of a given size, from the desktop's icon theme by MIME type.
//
// Qt's icons may only be rendered on the main thread, so a worker whose request is not yet
// cached hands it to the main thread through a queued call and waits for the answer a bounded
// time; on time-out it gets the built-in generic icon. Rendered icons are kept per (icon name,
// size) for the life of the cache. Any thread; hold it in a std::shared_ptr.
#include <QImage>
#include <QSize>
#include <QString>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

class FileIconCache : public std::enable_shared_from_this<FileIconCache> {
 public:
  // What an icon is chosen by: the names of the item's MIME type, and the file name for the
  // file icon provider's own guess. Items of one kind share their icons.
  struct IconKind {
    QString iconName;
    QString genericIconName;
    QString fileName;
  };

  // The item's icon at exactly `size` (transparent around the drawing); the generic icon for a
  // missing item, and a null picture for an empty size.
  QImage IconForFile(const std::filesystem::path& item, const QSize& size);
  // The kind of an existing item, from its name and, where the name leaves it open, its
  // content. Any thread.
  static IconKind KindOf(const std::filesystem::path& item);
  // The icon of a kind at exactly `size`, as IconForFile gives it for an existing item of that
  // kind; null for an empty size.
  QImage IconForKind(const IconKind& kind, const QSize& size);
  // The icon drawn by the program itself when nothing better is found.
  static QImage GenericIcon(const QSize& size);
  // How long a worker waits for the main thread (2 s unless a test shortens it).
  void SetMainThreadWait(std::chrono::milliseconds wait);

 private:
  using Key = std::pair<QString, std::pair<int, int>>;

  QImage Lookup(const Key& key);
  QImage RenderAndStore(const IconKind& kind, const QSize& size);
  QImage FromMainThread(const IconKind& kind, const QSize& size);

  std::mutex mutex_;
  std::map<Key, QImage> cache_;
  std::chrono::milliseconds wait_{2000};
};
