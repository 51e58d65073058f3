/*
 * Provides icons through a shared cache, reveals files through the file manager's D-Bus interface,
 * and holds the fixed label tables. A reveal first sends a bus call and, if no normal reply comes
 * back, opens a folder by URL instead. Both steps go through functions that can be replaced, and
 * the mutex guards only those two; icon requests go straight to the cache.
 */
#include "osbridge/NSWorkSpace.h"

#include "osbridge/FileFacts.h"
#include "osbridge/FileIconCache.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDesktopServices>
#include <QFile>

namespace fs = std::filesystem;

namespace CocoaLibMod {
namespace {

const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
constexpr int kFileManagerTimeoutMs = 10000;

QDBusMessage SessionBusCall(const QDBusMessage& call) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // A missing bus is reported as an error reply, so the caller handles it just like a service that
  // refuses the call.
  if (!bus.isConnected())
    return call.createErrorReply(QDBusError::Disconnected, QStringLiteral("no session bus"));
  // The calling thread waits here without running its event loop, for at most 10 seconds; a
  // timeout comes back as an error message.
  return bus.call(call, QDBus::Block, kFileManagerTimeoutMs);
}

// Works on the path text and does not need the item to exist. With /home/x as the current folder,
// "a/b/" becomes "/home/x/a/b/", loses its trailing slash and yields "/home/x/a".
fs::path ContainingFolder(const fs::path& item) {
  std::error_code ec;
  fs::path absolute = fs::absolute(item, ec);
  if (ec) absolute = item;
  if (!absolute.has_filename()) absolute = absolute.parent_path();  // "a/b/" is b
  return absolute.parent_path();
}

}  // namespace

NSWorkSpace::NSWorkSpace() : icons_(std::make_shared<FileIconCache>()) {}

NSWorkSpace::~NSWorkSpace() = default;

std::shared_ptr<NSWorkSpace> NSWorkSpace::sharedWorkspace() {
  // Created on first use and held by this static, so the workspace outlives the pointers callers
  // drop.
  static const std::shared_ptr<NSWorkSpace> shared = std::make_shared<NSWorkSpace>();
  return shared;
}

QImage NSWorkSpace::iconForFile(const fs::path& path, const QSize& size) {
  return icons_->IconForFile(path, size);
}

FileIconCache::IconKind NSWorkSpace::iconKindForFile(const fs::path& path) { return FileIconCache::KindOf(path); }

QImage NSWorkSpace::iconForKind(const FileIconCache::IconKind& kind, const QSize& size) {
  return icons_->IconForKind(kind, size);
}

void NSWorkSpace::noteFileSystemChanged(const fs::path&) {}

bool NSWorkSpace::selectFileInFileViewerRootedAtPath(const fs::path& path,
                                                     const fs::path& rootPath) {
  if (path.empty() && rootPath.empty()) return false;
  // The file manager interface cannot root a window elsewhere: a file is shown in its folder.
  const bool showItem = !path.empty();
  const fs::path target = showItem ? path : rootPath;
  QDBusMessage call = QDBusMessage::createMethodCall(
      kFileManagerService, kFileManagerPath, kFileManagerService,
      showItem ? QStringLiteral("ShowItems") : QStringLiteral("ShowFolders"));
  // Both methods take a list of URIs and a startup id, so the single target is wrapped in a list.
  call << QStringList{FileFacts::URLPath(target)} << QString();
  // Any normal reply counts as success, whatever it contains; errors and timeouts fall through to
  // the opener.
  if (Bus()(call).type() == QDBusMessage::ReplyMessage) return true;

  const fs::path folder = showItem ? ContainingFolder(path) : rootPath;
  return Opener()(QUrl(FileFacts::URLPath(folder), QUrl::StrictMode));
}

// The position is the label number and must stay in step with fileLabelColors: index 1 is "グレイ"
// here and the grey A8A8A8 there.
std::vector<QString> NSWorkSpace::fileLabels() const {
  return {QStringLiteral("なし"),     QStringLiteral("グレイ"),  QStringLiteral("グリーン"),
          QStringLiteral("パープル"), QStringLiteral("ブルー"),  QStringLiteral("イエロー"),
          QStringLiteral("レッド"),   QStringLiteral("オレンジ")};
}

std::vector<QColor> NSWorkSpace::fileLabelColors() const {
  return {QColor(0x00, 0x00, 0x00), QColor(0xA8, 0xA8, 0xA8), QColor(0x6C, 0xC0, 0x4A),
          QColor(0xB5, 0x7E, 0xDC), QColor(0x4A, 0x90, 0xE2), QColor(0xF5, 0xD0, 0x33),
          QColor(0xE5, 0x48, 0x4D), QColor(0xF2, 0x9A, 0x38)};
}

void NSWorkSpace::SetBusCall(BusCall call) {
  std::lock_guard lock(mutex_);
  busCall_ = std::move(call);
}

void NSWorkSpace::SetUrlOpener(UrlOpener opener) {
  std::lock_guard lock(mutex_);
  urlOpener_ = std::move(opener);
}

void NSWorkSpace::SetMainThreadWait(std::chrono::milliseconds wait) {
  icons_->SetMainThreadWait(wait);
}

// Returns a copy made under the lock, so the call itself runs unlocked: a slow reply does not hold
// up SetBusCall, and a replacement set meanwhile applies from the next call. An empty function
// selects the session bus.
NSWorkSpace::BusCall NSWorkSpace::Bus() const {
  std::lock_guard lock(mutex_);
  return busCall_ ? busCall_ : BusCall(SessionBusCall);
}

NSWorkSpace::UrlOpener NSWorkSpace::Opener() const {
  std::lock_guard lock(mutex_);
  return urlOpener_ ? urlOpener_
                    : UrlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });
}

}  // namespace CocoaLibMod
