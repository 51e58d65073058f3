#include "fileops/FileAction.h"

#include "core/ErrMng.h"
#include "core/TextFileIO.h"
#include "fileops/SafeFileOps.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace FileAction {

namespace {

constexpr size_t kNameBudget = 240;

std::mutex gRemoveMutex;
RemoveFunction gRemove;

int Remove(const fs::path& item) {
  RemoveFunction remove;
  {
    std::lock_guard lock(gRemoveMutex);
    remove = gRemove;
  }
  return remove ? remove(item) : SafeFileOps::RemoveItem(item);
}

bool Taken(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Splits a name at its last "."; no extension when there is none, the name ends in "." or its
// only "." is the first byte.
void SplitName(const std::string& name, std::string& body, std::string& extension) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) {
    body = name;
    extension.clear();
    return;
  }
  body = name.substr(0, dot);
  extension = name.substr(dot + 1);
}

// The length of the UTF-8 sequence at i; a byte that starts no valid sequence counts as one.
size_t SequenceLength(const std::string& s, size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  size_t length = 1;
  if ((lead & 0xE0) == 0xC0) length = 2;
  else if ((lead & 0xF0) == 0xE0) length = 3;
  else if ((lead & 0xF8) == 0xF0) length = 4;
  if (i + length > s.size()) return 1;
  for (size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return length;
}

// The longest prefix of whole characters within room bytes.
std::string CutToBytes(const std::string& s, size_t room) {
  if (s.size() <= room) return s;
  size_t end = 0;
  while (end < s.size()) {
    const size_t next = end + SequenceLength(s, end);
    if (next > room) break;
    end = next;
  }
  return s.substr(0, end);
}

bool IsRealFolder(const fs::path& item) {
  struct stat st {};
  return ::lstat(item.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A refused delete: 6 when the system says the item may not be written, else 1000.
int DeleteFailureCode(int err) {
  return (err == EACCES || err == EPERM || err == EROFS) ? 6 : 1000;
}

// A failed copy: 4 for a taken name, 6 for a refused write, else 1000.
int CopyFailureCode(int err) {
  if (err == EEXIST) return 4;
  return DeleteFailureCode(err);
}

// At most max bytes (all when max is negative); nothing on a read error.
std::optional<QByteArray> ReadUpTo(int fd, int64_t max) {
  QByteArray bytes;
  char buffer[1 << 16];
  while (max < 0 || bytes.size() < max) {
    const int64_t want = max < 0 ? int64_t(sizeof buffer) : std::min<int64_t>(sizeof buffer, max - bytes.size());
    const ssize_t got = ::read(fd, buffer, static_cast<size_t>(want));
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  return bytes;
}

std::vector<fs::path> ChildrenOf(const fs::path& folder) {
  std::vector<fs::path> children;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    children.push_back(it->path());
  std::sort(children.begin(), children.end());
  return children;
}

}  // namespace

int LastErrorCode(int err, bool destinationParent) {
  switch (err) {
    case 0: return 0;
    case ENOENT:
    case ENOTDIR: return destinationParent ? 100 : 101;
    case EACCES:
    case EPERM:
    case EROFS: return 102;
    case ENOMEM: return 103;
    case EBUSY:
    case ETXTBSY: return 104;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return 105;
    default: return 1000 + err;
  }
}

std::string FindName(const fs::path& folder, const std::string& bodyIn, const std::string& extensionIn) {
  std::string body = bodyIn;
  std::string extension = extensionIn;
  if (extension.empty()) SplitName(bodyIn, body, extension);
  if (folder.empty() || !IsRealFolder(folder)) return {};
  std::string suffix;
  if (!extension.empty() && extension != ".") suffix = extension[0] == '.' ? extension : "." + extension;
  const std::string first = body + suffix;
  if (!Taken(folder / first)) return first;
  for (unsigned long long n = 2;; ++n) {
    const std::string digits = std::to_string(n);
    const size_t room = kNameBudget > digits.size() ? kNameBudget - digits.size() : 0;
    const std::string candidate = CutToBytes(body, room) + "_" + digits + suffix;
    if (!Taken(folder / candidate)) return candidate;
  }
}

QString FindName(const fs::path& folder, const QString& body, const QString& extension) {
  return QString::fromStdString(FindName(folder, body.toStdString(), extension.toStdString()));
}

int DeleteFolder(const fs::path& item, bool stop) {
  if (item.empty() || !FileFacts::Exists(item)) return 1;
  if (!IsRealFolder(item)) {
    if (FileFacts::IsLocked(item)) return 6;
    const int err = Remove(item);
    return err == 0 ? 0 : DeleteFailureCode(err);
  }
  int remembered = 0;
  const std::vector<fs::path> children = ChildrenOf(item);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    int code = 0;
    if (IsRealFolder(*it)) {
      code = DeleteFolder(*it, stop);
    } else if (FileFacts::IsLocked(*it)) {
      code = 6;
    } else {
      const int err = Remove(*it);
      if (err != 0 && err != ENOENT) code = DeleteFailureCode(err);
    }
    if (code != 0) {
      if (stop) return code;
      if (remembered == 0) remembered = code;
    }
  }
  const int err = Remove(item);
  if (remembered == 0 && err != 0 && err != ENOENT) remembered = DeleteFailureCode(err);
  if (remembered == 0) return 0;
  ErrMng::LogError(QStringLiteral("RbEx:FileAction"),
                   QStringLiteral("Err@DeletFolder ") + MC::FillMsg(MC::Msg_Fail(), MC::Act_DeleteFileFile()) +
                       QStringLiteral("errorcode:") + QString::number(remembered));
  return remembered;
}

int CopyFolderTo(const fs::path& source, const fs::path& destination) {
  if (source.empty() || !FileFacts::Exists(source) || destination.empty()) return 2;
  const bool sourceIsFolder = IsRealFolder(source);
  const bool destinationIsFolder = IsRealFolder(destination);
  if (sourceIsFolder && Taken(destination) && !destinationIsFolder) return 2;
  const fs::path target = destinationIsFolder ? destination / source.filename() : destination;
  if (!sourceIsFolder) {
    const int err = SafeFileOps::CopyItem(source, target);
    return err == 0 ? 0 : CopyFailureCode(err);
  }
  if (const int err = SafeFileOps::MakeFolder(target); err != 0) return CopyFailureCode(err);
  for (const fs::path& child : ChildrenOf(source)) {
    // The target exists as a folder now: each child goes in under its own name.
    if (const int code = CopyFolderTo(child, target); code != 0) return code;
  }
  struct stat st {};
  if (::lstat(source.c_str(), &st) == 0) ::chmod(target.c_str(), st.st_mode & 07777);
  return 0;
}

std::optional<QByteArray> ReadTextFile(const fs::path& file, int64_t limit) {
  if (file.empty() || !FileFacts::Exists(file)) return std::nullopt;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  std::optional<QByteArray> read;
  if (fd >= 0) read = ReadUpTo(fd, limit > 0 ? limit + 1 : -1);
  if (fd >= 0) ::close(fd);
  if (!read) {
    ErrMng::LogError(QStringLiteral("FileAction"), QStringLiteral("ReadTextFile:") +
                                                       MC::FillMsg(MC::Msg_Fail(), MC::Act_OpenFile()) +
                                                       QStringLiteral(":") + FileFacts::Name(file));
    return std::nullopt;
  }
  QByteArray bytes = std::move(*read);
  if (limit > 0 && bytes.size() > limit) {
    ErrMng::LogError(QStringLiteral("FileAction"),
                     QStringLiteral("ReadTextFile:") + MC::FillMsg(MC::Msg_FileAction_FailToOpenText_TooLarge(),
                                                                   FileFacts::Name(file), QString::number(limit)));
    return std::nullopt;
  }
  return bytes;
}

bool WriteTextFile(const fs::path& file, const QByteArray& text, bool keep) {
  if (file.empty()) return false;
  if (keep && Taken(file)) return false;
  const bool written = keep ? TextFileIO::WriteNew(file, text) : TextFileIO::WriteAtomic(file, text);
  if (!written)
    ErrMng::LogError(QStringLiteral("FileAction"), QStringLiteral("CreateTextFile:") +
                                                       MC::FillMsg(MC::Msg_Fail(), MC::Act_CreateFile()) +
                                                       QStringLiteral("@") + TextFileIO::PathText(file));
  return Taken(file);
}

void SetRemoveFunctionForTest(RemoveFunction remove) {
  std::lock_guard lock(gRemoveMutex);
  gRemove = std::move(remove);
}

}  // namespace FileAction
