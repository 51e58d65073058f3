/*
 * Tells a file's MIME type from its kind on disk, then from its content and name together, falling
 * back to the name alone when a step fails. Of passes LookNow to VolumeFacts and gets back a type
 * name or nothing. That name is looked up again as a QMimeType, while nothing leads to OfName.
 */
#include "osbridge/FileMime.h"

#include "osbridge/VolumeFacts.h"

#include <QFile>
#include <QMimeDatabase>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace FileMime {
namespace {

QString NameText(const fs::path& item) { return QFile::decodeName(QByteArray::fromStdString(item.filename().native())); }

// The type's name, looked at now.
QString LookNow(const fs::path& item) {
  const QMimeDatabase db;
  struct stat st {};
  // stat follows links: one to a folder counts as a folder, a dangling one is typed by its name.
  if (::stat(item.c_str(), &st) != 0) return OfName(item).name();
  if (S_ISDIR(st.st_mode)) return QStringLiteral("inode/directory");
  if (S_ISFIFO(st.st_mode)) return QStringLiteral("inode/fifo");
  if (S_ISSOCK(st.st_mode)) return QStringLiteral("inode/socket");
  if (S_ISCHR(st.st_mode)) return QStringLiteral("inode/chardevice");
  if (S_ISBLK(st.st_mode)) return QStringLiteral("inode/blockdevice");
  // Not blocking: the file may have become a pipe since.
  const int fd = ::open(item.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return OfName(item).name();
  QFile file;
  // The QFile owns the descriptor only once this open succeeds; until then it must be closed by
  // hand.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return OfName(item).name();
  }
  return db.mimeTypeForFileNameAndData(NameText(item), &file).name();
}

}  // namespace

QMimeType OfName(const fs::path& item) {
  return QMimeDatabase().mimeTypeForFile(NameText(item), QMimeDatabase::MatchExtension);
}

QMimeType Of(const fs::path& item) {
  if (item.empty()) return QMimeDatabase().mimeTypeForName(QStringLiteral("application/octet-stream"));
  const std::optional<QString> name = VolumeFacts::Ask<QString>(item, "mime type", [item] { return LookNow(item); });
  return name ? QMimeDatabase().mimeTypeForName(*name) : OfName(item);
}

}  // namespace FileMime
