#include "osbridge/AliasMng.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "osbridge/AliasRecord.h"
#include "osbridge/FileFacts.h"
#include "osbridge/InodeSearch.h"
#include "osbridge/VolumeFacts.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace fs = std::filesystem;

namespace AliasMng {
namespace {

void Log(const QString& message) { ErrMng::LogError(QStringLiteral("AliasMng"), message); }

// "a/b/" names b, like "a/b"; the root stays itself.
fs::path WithoutTrailingSlash(const fs::path& item) {
  std::string bytes = item.native();
  while (bytes.size() > 1 && bytes.back() == '/') bytes.pop_back();
  return bytes;
}

fs::path Locate(const AliasRecord::Record& record) {
  struct stat st {};
  if (lstat(record.path.c_str(), &st) == 0) return record.path;

  const InodeSearch::FileId id{record.dev, record.ino};
  const fs::path parent = WithoutTrailingSlash(record.path).parent_path();
  if (fs::path renamed = InodeSearch::FindInFolder(parent, id); !renamed.empty()) return renamed;

  fs::path start = parent.parent_path();
  while (stat(start.c_str(), &st) != 0 && start.has_relative_path()) start = start.parent_path();
  return InodeSearch::FindNearby(start, id);
}

// The last "."-separated field of the name is "alias" in any case: "x.ALIAS", ".alias" and
// "alias" itself, not "alias.txt".
bool HasAliasName(const fs::path& item) {
  const std::string name = WithoutTrailingSlash(item).filename().native();
  const size_t dot = name.rfind('.');
  const std::string field = dot == std::string::npos ? name : name.substr(dot + 1);
  return QByteArray::fromStdString(field).compare("alias", Qt::CaseInsensitive) == 0;
}

QString ResolveFailureText(const fs::path& item) {
  return MC::FillMsg(MC::Msg_Fail(), MC::Act_ResolveAlias()) + QStringLiteral("File=") +
         TextFileIO::PathText(item);
}

}  // namespace

QByteArray CreateAlias(const fs::path& item) { return CreateAliasWithCFURLBookmark(item); }

fs::path ResolveAlias(const QByteArray& alias, bool /*allowUI*/) {
  return ResolveAliasWithCFURLBookmark(alias);
}

QByteArray CreateAliasWithCFURLBookmark(const fs::path& item) {
  if (item.empty()) return {};
  QString url;
  try {
    std::error_code ec;
    const fs::path absolute = WithoutTrailingSlash(fs::absolute(item, ec));
    url = FileFacts::URLPath(ec ? item : absolute);
    // A NUL would cut the path short at every system call, naming another item.
    if (ec || item.native().find('\0') != std::string::npos) {
      Log(QStringLiteral("CreateAliasWithCFURLBookmark:fail to create CFURL;F=") + url);
      return {};
    }
    // The main thread asks an item on a volume that may not answer through VolumeFacts.
    QByteArray alias;
    if (const std::optional<struct statx> st = VolumeFacts::Statx(absolute, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_INO))
      alias = AliasRecord::Format(url, makedev(st->stx_dev_major, st->stx_dev_minor), st->stx_ino);
    if (alias.isEmpty() || alias.size() > AliasRecord::kMaxBytes) {
      Log(QStringLiteral("CreateAliasWithCFURLBookmark:fail to create bookmarkData;F=") + url);
      return {};
    }
    return alias;
  } catch (...) {
    Log(QStringLiteral("CreateAliasWithCFURLBookmark:Err;F=") + url + QStringLiteral(": ") +
        ErrMng::ExceptionText(std::current_exception()));
    return {};
  }
}

fs::path ResolveAliasWithCFURLBookmark(const QByteArray& alias) {
  if (alias.isEmpty()) return {};
  try {
    const auto record = AliasRecord::Parse(alias);
    fs::path found = record ? Locate(*record) : fs::path();
    if (found.empty()) Log(QStringLiteral("ResolveAliasWithCFURLBookmark:fail to resolve and create URL"));
    return found;
  } catch (...) {
    Log(QStringLiteral("ResolveAliasWithCFURLBookmark:fail to resolve: ") + ErrMng::ExceptionText(std::current_exception()));
    return {};
  }
}

fs::path ResolveAliasFile(const fs::path& item, bool allowUI) {
  if (item.empty()) throw NilObjectException(QStringLiteral("ResolveAliasFile: item is nil"));
  try {
    // A link that is gone is no link any more, and no data-fork alias file either: nil.
    if (!FileFacts::IsAlias(item)) return ResolveDataforkAliasFile(item, allowUI);
    // The kernel follows the whole chain and stops link loops (ELOOP).
    const std::unique_ptr<char, decltype(&std::free)> target(realpath(item.c_str(), nullptr),
                                                             &std::free);
    if (!target) {
      const int error = errno;
      Log(ResolveFailureText(item) + QStringLiteral(",ErrCode=") + QString::number(error));
      return {};
    }
    return fs::path(target.get());
  } catch (const std::exception& e) {
    Log(ResolveFailureText(item) + QStringLiteral(",Exception=") + Exceptions::Message(e));
    return {};
  }
}

fs::path ResolveDataforkAliasFile(const fs::path& item, bool allowUI) {
  if (item.empty() || !FileFacts::Exists(item) || !HasAliasName(item)) return {};
  const QString where = TextFileIO::PathText(item);
  const QString tooLarge = QStringLiteral("file too large;rejected to open file: F=") + where;
  if (FileFacts::Length(item) > AliasRecord::kMaxBytes) {
    Log(tooLarge);
    return {};
  }
  // Opened without blocking and kept only when it is a regular file: a FIFO or device named
  // "x.alias" must not hang the caller.
  const int fd = open(item.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  QFile file;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    if (fd >= 0 && !file.isOpen()) close(fd);
    Log(QStringLiteral("fail to open file: F=") + where);
    return {};
  }
  // One byte more than allowed tells a file that grew since its length was read.
  QByteArray content(AliasRecord::kMaxBytes + 1, Qt::Uninitialized);
  const qint64 read = file.read(content.data(), content.size());
  if (read < 0)
    throw IOException(QStringLiteral("fail to read file: F=") + where + QStringLiteral(": ") +
                      TextFileIO::ErrorText(file.errorString()));
  if (read > AliasRecord::kMaxBytes) {
    Log(tooLarge);
    return {};
  }
  content.truncate(read);
  return ResolveAlias(content, allowUI);
}

}  // namespace AliasMng
