#include "core/TextFileIO.h"

#include "core/Exceptions.h"
#include "core/TempFolderItem.h"
#include "messages/MC.h"

#include <QFile>
#include <QFontMetrics>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace TextFileIO {
namespace {

[[noreturn]] void ThrowIO(const QString& what, const fs::path& path, int error) {
  throw IOException(what + QStringLiteral(" ") + PathText(path) + QStringLiteral(": ") + ErrnoText(error), error);
}

// Closes a descriptor opened for reading.
struct FdCloser {
  int fd;
  ~FdCloser() { ::close(fd); }
};

// A file being written: closed, and removed unless released once it is complete.
class PendingFile {
 public:
  PendingFile(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}
  ~PendingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Closes the descriptor; the caller checks the result.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }
  void Release() { path_.clear(); }

 private:
  int fd_;
  fs::path path_;
};

// The user.* attributes of the old file go onto the new one, as far as the file system allows;
// a file system without them has none to keep.
void CopyUserAttributes(const fs::path& from, int toFd) {
  ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(static_cast<size_t>(size));
  size = ::listxattr(from.c_str(), names.data(), names.size());
  if (size <= 0) return;
  for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1) {
    if (std::strncmp(name, "user.", 5) != 0) continue;
    const ssize_t length = ::getxattr(from.c_str(), name, nullptr, 0);
    if (length < 0) continue;
    std::vector<char> value(static_cast<size_t>(length));
    if (::getxattr(from.c_str(), name, value.data(), value.size()) != length) continue;
    ::fsetxattr(toFd, name, value.data(), value.size(), 0);
  }
}

void WriteAll(int fd, const fs::path& path, const QByteArray& bytes) {
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
    if (written < 0) {
      if (errno == EINTR) continue;
      ThrowIO(QStringLiteral("cannot write"), path, errno);
    }
    data += written;
    left -= written;
  }
}

}  // namespace

std::optional<QByteArray> ReadAll(const fs::path& path) {
  if (path.empty()) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const FdCloser closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) return std::nullopt;

  QByteArray bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowIO(QStringLiteral("cannot read"), path, errno);
    }
    bytes.append(buffer, got);
  }
  return bytes;
}

bool WriteAtomic(const fs::path& path, const QByteArray& bytes, QString* whyNot, const fs::path& factsFrom) {
  auto refuse = [whyNot](const QString& why) {
    if (whyNot) *whyNot = why;
    return false;
  };
  if (path.empty()) return refuse(QStringLiteral("no file"));

  std::error_code ec;
  fs::path target = path;
  if (fs::is_symlink(path, ec)) {
    const fs::path resolved = fs::canonical(path, ec);
    if (!ec) target = resolved;
  }
  struct stat old {};
  const bool hasOld = ::stat(target.c_str(), &old) == 0;
  if (hasOld && S_ISDIR(old.st_mode)) return refuse(ErrnoText(EISDIR));

  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // What a writer killed between its write and its rename left behind goes first, once in a
  // run for each folder: listing a folder of many photos costs a hundred times the write. The
  // temporaries take the one hidden form that sweeps recognise, so that nothing else of the
  // user's in this folder is ever taken for one.
  TempFolderItem::SweepStaleWriteTemporariesOnce(folder);
  int fd = -1;
  fs::path tempPath;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    tempPath = folder / TempFolderItem::WriteTemporaryName(QRandomGenerator::global()->generate64());
    // 0666 lets the umask decide a new file's permissions, as for any other new file.
    fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return refuse(ErrnoText(errno));
  }
  if (fd < 0) return refuse(ErrnoText(EEXIST));

  PendingFile temp(fd, tempPath);
  // A failure names the file asked for: the temporary is the writer's own and goes with it.
  // The permissions and attributes of the file replaced, or of the one whose place it takes.
  struct stat facts = old;
  if (factsFrom.empty() ? hasOld : ::stat(factsFrom.c_str(), &facts) == 0) {
    if (::fchmod(fd, facts.st_mode & 07777) != 0) ThrowIO(QStringLiteral("cannot set permissions of"), path, errno);
    CopyUserAttributes(factsFrom.empty() ? target : factsFrom, fd);
  }
  WriteAll(fd, path, bytes);
  if (::fsync(fd) != 0) ThrowIO(QStringLiteral("cannot flush"), path, errno);
  if (temp.Close() != 0) ThrowIO(QStringLiteral("cannot close"), path, errno);
  if (::rename(tempPath.c_str(), target.c_str()) != 0) ThrowIO(QStringLiteral("cannot replace"), target, errno);
  temp.Release();
  return true;
}

bool WriteNew(const fs::path& path, const QByteArray& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    ThrowIO(QStringLiteral("cannot create"), path, errno);
  }
  PendingFile file(fd, path);
  WriteAll(fd, path, bytes);
  if (file.Close() != 0) ThrowIO(QStringLiteral("cannot close"), path, errno);
  file.Release();
  return true;
}

namespace {

// The errors the system reports most, in the catalogue's words: the same in every alert whatever
// the system's language and whichever layer met the error (Qt words a few of them in English).
struct KnownError {
  int error;
  QString (*words)(const QString&);
};
constexpr KnownError kKnownErrors[] = {
    {EPERM, MC::Sys_EPERM},   {ENOENT, MC::Sys_ENOENT},   {EIO, MC::Sys_EIO},
    {ENOMEM, MC::Sys_ENOMEM}, {EACCES, MC::Sys_EACCES},   {EBUSY, MC::Sys_EBUSY},
    {EEXIST, MC::Sys_EEXIST}, {EXDEV, MC::Sys_EXDEV},     {ENOTDIR, MC::Sys_ENOTDIR},
    {EISDIR, MC::Sys_EISDIR}, {EINVAL, MC::Sys_EINVAL},   {EMFILE, MC::Sys_EMFILE},
    {ENOSPC, MC::Sys_ENOSPC}, {EROFS, MC::Sys_EROFS},
    {ENAMETOOLONG, MC::Sys_ENAMETOOLONG},                 {ENOTEMPTY, MC::Sys_ENOTEMPTY},
    {ELOOP, MC::Sys_ELOOP},   {EDQUOT, MC::Sys_EDQUOT},
    {ETIMEDOUT, MC::Sys_ETIMEDOUT},                       {ENOTCONN, MC::Sys_ENOTCONN},
};

}  // namespace

QString ErrnoText(int error) {
  for (const KnownError& known : kKnownErrors)
    if (known.error == error) return known.words({});
  char buffer[256];
  // The GNU strerror_r returns the text, not always in buffer.
  return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

QString ErrorText(const QString& words) {
  // Qt words a system error as qt_error_string does: the same words tell the same error.
  for (const KnownError& known : kKnownErrors)
    if (words == qt_error_string(known.error)) return known.words({});
  return words;
}

QString DisplayName(const fs::path& path) { return PathText(path.filename()); }

QString PathText(const fs::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.native())); }

QString ShownPath(const QString& text, const QFontMetrics* metrics, int width) {
  // No character shows narrower than a pixel: of a text far longer than width, the ends are all
  // that can show, and measuring the whole (a path of megabytes) would hold the caller for
  // seconds. The cut is marked as the shortening marks it.
  QString shown = text;
  if (metrics && width > 0 && text.size() > 2 * qsizetype(width) + 1) {
    qsizetype head = width, tail = width;
    if (text[head - 1].isHighSurrogate()) --head;
    if (text[text.size() - tail].isLowSurrogate()) --tail;
    shown = text.left(head) + QChar(char16_t(0x2026)) + text.right(tail);
  }
  for (QChar& c : shown) {
    const char16_t code = c.unicode();
    if (code == '\n' || code == 0x85 || code == 0x2028 || code == 0x2029) {
      // Every line break reads as the newline's mark.
      c = QChar(char16_t(0x2424));
    } else if (code < 0x20) {
      c = QChar(char16_t(0x2400 + code));
    } else if (code == 0x7f) {
      c = QChar(char16_t(0x2421));
    } else if (code >= 0x80 && code < 0xa0) {
      c = QChar(QChar::ReplacementCharacter);
    }
  }
  if (!metrics || width <= 0 || metrics->horizontalAdvance(shown) <= width) return shown;
  return metrics->elidedText(shown, Qt::ElideMiddle, width);
}

QString ShownPath(const fs::path& path) { return ShownPath(PathText(path)); }

}  // namespace TextFileIO
