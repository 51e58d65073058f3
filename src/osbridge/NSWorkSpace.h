#pragma once
// The desktop's workspace services: file icons, revealing a file in the file manager, custom
// file icons, and the label names and colours. Any thread unless a method says otherwise.
#include "osbridge/FileIconCache.h"

#include <QColor>
#include <QDBusMessage>
#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace CocoaLibMod {

class NSWorkSpace {
 public:
  // Sends one method call and returns the reply; an error message when the service cannot be
  // reached. The default uses the session bus.
  using BusCall = std::function<QDBusMessage(const QDBusMessage& call)>;
  // Opens a URL in the desktop's default application (default: QDesktopServices::openUrl).
  using UrlOpener = std::function<bool(const QUrl& url)>;

  NSWorkSpace();
  ~NSWorkSpace();
  NSWorkSpace(const NSWorkSpace&) = delete;
  NSWorkSpace& operator=(const NSWorkSpace&) = delete;

  // The one workspace of the program.
  static std::shared_ptr<NSWorkSpace> sharedWorkspace();

  // The file's icon at `size`, from the icon theme by MIME type; the generic icon for a missing
  // file. Cached per (icon name, size). A worker that misses the cache waits at most 2 s for the
  // main thread, else gets the generic icon.
  QImage iconForFile(const std::filesystem::path& path, const QSize& size);
  // The two halves of iconForFile for an existing file, for callers that know when a file's
  // kind can have changed: its kind (a MIME lookup), and the icon of a kind from the same cache.
  FileIconCache::IconKind iconKindForFile(const std::filesystem::path& path);
  QImage iconForKind(const FileIconCache::IconKind& kind, const QSize& size);
  // Folder watchers see every write, so there is nothing to announce.
  void noteFileSystemChanged(const std::filesystem::path& path);
  // Shows the file selected in the file manager; with only a root path, opens that folder.
  // Both empty: false, nothing happens. Without a file manager service the containing folder
  // (or the root) is opened instead. Blocks until the file manager answers.
  bool selectFileInFileViewerRootedAtPath(const std::filesystem::path& path,
                                          const std::filesystem::path& rootPath);
  // Index 0 is "no label", 1-7 the labels.
  std::vector<QString> fileLabels() const;
  std::vector<QColor> fileLabelColors() const;

  void SetBusCall(BusCall call);
  void SetUrlOpener(UrlOpener opener);
  void SetMainThreadWait(std::chrono::milliseconds wait);

 private:
  BusCall Bus() const;
  UrlOpener Opener() const;

  std::shared_ptr<FileIconCache> icons_;
  mutable std::mutex mutex_;
  BusCall busCall_;
  UrlOpener urlOpener_;
};

}  // namespace CocoaLibMod
