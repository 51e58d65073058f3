#include "fileops/FileAction.h"

#include "core/ErrMng.h"
#include "core/MainThread.h"
#include "core/Exceptions.h"
#include "core/TempFolderItem.h"
#include "core/TextFileIO.h"
#include "fileops/FileMngErr.h"
#include "fileops/SafeFileOps.h"
#include "fileops/VolumeWrite.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"
#include "osbridge/TrashPlaces.h"
#include "osbridge/VolumeFacts.h"
#include "tasks/JobFailures.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <map>
#include <string_view>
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

// The suffix joined to a body: "" for no extension or "."; ".jpg" for "jpg" and ".jpg" alike.
std::string SuffixOf(const std::string& extension) {
  if (extension.empty() || extension == ".") return {};
  return extension[0] == '.' ? extension : "." + extension;
}

// The n-th name tried for a body: the body itself first (n = 1, no length limit), then the body
// cut to the budget less the counter's digits, "_" and the counter.
std::string Candidate(const std::string& body, const std::string& suffix, unsigned long long n) {
  if (n <= 1) return body + suffix;
  const std::string digits = std::to_string(n);
  const size_t room = kNameBudget > digits.size() ? kNameBudget - digits.size() : 0;
  return CutToBytes(body, room) + "_" + digits + suffix;
}

bool IsRealFolder(const fs::path& item) {
  struct stat st {};
  return ::lstat(item.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A refused delete: 6 when the system says the item may not be written, else 1000.
int DeleteFailureCode(int err) {
  return (err == EACCES || err == EPERM || err == EROFS) ? FileMngErr::kCannotWrite : FileMngErr::kOther;
}

// A failed copy: 4 for a taken name, 6 for a refused write, else 1000.
int CopyFailureCode(int err) {
  if (err == EEXIST) return FileMngErr::kNameTaken;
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

// A folder's entry, and whether it is a real folder (a link to one is not).
struct Child {
  fs::path path;
  bool isFolder = false;
};

// A folder's entries in name order; the types come with the listing where the file system
// gives them, so a large tree is not stat'ed twice.
std::vector<Child> ChildrenOf(const fs::path& folder) {
  std::vector<Child> children;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return children;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    Child child{folder / entry->d_name, entry->d_type == DT_DIR};
    if (entry->d_type == DT_UNKNOWN) child.isFolder = IsRealFolder(child.path);
    children.push_back(std::move(child));
  }
  ::closedir(dir);
  std::sort(children.begin(), children.end(), [](const Child& a, const Child& b) { return a.path < b.path; });
  return children;
}

// Copies a real folder's children into the existing folder target, each under its own name,
// then gives target the source's mode. The first failure ends the copy with its code.
int CopyChildrenInto(const fs::path& source, const fs::path& target) {
  for (const Child& child : ChildrenOf(source)) {
    const fs::path to = target / child.path.filename();
    if (!child.isFolder) {
      if (const int err = SafeFileOps::CopyItem(child.path, to); err != 0) return CopyFailureCode(err);
      continue;
    }
    if (const int err = SafeFileOps::MakeFolder(to); err != 0) return CopyFailureCode(err);
    if (const int code = CopyChildrenInto(child.path, to); code != 0) return code;
  }
  struct stat st {};
  if (::lstat(source.c_str(), &st) == 0) ::chmod(target.c_str(), st.st_mode & 07777);
  return 0;
}

const QString kSender = QStringLiteral("FileAction");

// Copies an item to a name that must be free, a folder with everything in it. A folder is made
// private while it fills and gets its source's facts at the end. madeTop tells whether the
// top item was created here (so that a failed copy may remove it). 0 or an errno.
int CopyTree(const fs::path& from, const fs::path& to, bool& madeTop) {
  madeTop = false;
  if (!IsRealFolder(from)) {
    const int err = SafeFileOps::CopyItem(from, to);
    madeTop = err == 0;
    return err;
  }
  if (::mkdir(to.c_str(), 0700) != 0) return errno;
  madeTop = true;
  for (const Child& child : ChildrenOf(from)) {
    bool made = false;
    if (const int err = CopyTree(child.path, to / child.path.filename(), made); err != 0) return err;
  }
  return SafeFileOps::CopyFolderFacts(from, to);
}

// Removes an item and everything below it, links as themselves; stops at the first failure.
// removed counts the entries that went.
int RemoveTree(const fs::path& item, size_t& removed) {
  if (IsRealFolder(item)) {
    for (const Child& child : ChildrenOf(item))
      if (const int err = RemoveTree(child.path, removed); err != 0) return err;
  }
  const int err = Remove(item);
  if (err == 0) ++removed;
  return err;
}

// Whether the folder refuses to let an entry be removed: the errno, else 0.
int FolderRefusesRemoval(const fs::path& folder) {
  if (::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return 0;
  return (errno == EROFS || errno == EACCES || errno == EPERM) ? errno : 0;
}

// An item that could not be deleted, logged with its code.
void LogDeleteFailure(int err, const fs::path& item) {
  ErrMng::LogError(kSender, MC::FillMsg(MC::Msg_Fail(), MC::Act_DeleteFileFile()) + QStringLiteral(" -- errcode=") +
                                QString::number(LastErrorCode(err)) + QStringLiteral(",Path=") + TextFileIO::PathText(item));
}

// A refused move to the Trash: logged, kept with the system's reason when failures is given, and
// 6 or 1000 as for a refused delete.
int TrashFailure(int err, const fs::path& item, std::vector<TaskOutcome>* failures) {
  ErrMng::LogError(kSender, MC::FillMsg(MC::Msg_Fail(), MC::Act_MoveToTrash()) + QStringLiteral(" -- errcode=") +
                                QString::number(LastErrorCode(err)) + QStringLiteral(",Path=") +
                                TextFileIO::PathText(item));
  if (failures) failures->push_back(TaskOutcome::SystemError(err, TextFileIO::PathText(item)));
  return DeleteFailureCode(err);
}

// A move to the Trash refused for a reason the system does not give: logged with why, kept with
// the user's words when failures is given; 1000.
int TrashRefusal(const QString& why, const QString& told, const fs::path& item, std::vector<TaskOutcome>* failures) {
  ErrMng::LogError(kSender, MC::FillMsg(MC::Msg_Fail(), MC::Act_MoveToTrash()) + QStringLiteral(" -- err:") + why +
                                QLatin1Char(':') + QFile::decodeName(QByteArray::fromStdString(item.filename().native())));
  if (failures) failures->push_back(TaskOutcome::Failed(told, TextFileIO::PathText(item)));
  return FileMngErr::kOther;
}

// The .trashinfo text: the original path percent-encoded (relative to the top folder in a
// volume trash) and the local time of deletion.
QByteArray TrashInfoText(const TrashPlaces::Trash& trash) {
  const fs::path where = trash.topdir.empty() ? trash.item : trash.item.lexically_relative(trash.topdir);
  return QByteArrayLiteral("[Trash Info]\nPath=") +
         QByteArray::fromStdString(where.native()).toPercentEncoding("/") + QByteArrayLiteral("\nDeletionDate=") +
         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1() + '\n';
}

// Creates the .trashinfo exclusively, which reserves its name. 0, or the errno (EEXIST: the
// name is reserved already).
int ReserveTrashName(const fs::path& info, const QByteArray& text) {
  const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int err = 0;
  for (qsizetype done = 0; err == 0 && done < text.size();) {
    const ssize_t put = ::write(fd, text.constData() + done, static_cast<size_t>(text.size() - done));
    if (put < 0 && errno != EINTR) err = errno;
    if (put > 0) done += put;
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) ::unlink(info.c_str());
  return err;
}

// Moves one item to its trash; 0 when moved or skipped, else the refusal's code (kept in
// failures when given).
int TrashOne(const fs::path& given, std::vector<TaskOutcome>* failures) {
  fs::path item = given;
  if (!item.empty() && !item.has_filename()) item = item.parent_path();
  if (item.empty() || !FileFacts::Exists(item) || !item.has_relative_path()) return 0;
  const std::string name = item.filename().native();
  if (FileFacts::IsLocked(item)) return TrashFailure(EPERM, item, failures);
  // An item in a trash already would go into the trash as a new item, its record of where it
  // came from left behind: the way out of the trash is to take it back or to delete it.
  if (TrashPlaces::EntryOf(item))
    return TrashRefusal(QStringLiteral("already in the Trash"), MC::Msg_Trash_InTrash(), item, failures);
  const std::optional<TrashPlaces::Trash> trash = TrashPlaces::TrashOfItem(item);
  if (!trash) return TrashRefusal(QStringLiteral("can't get direction in the Trash"), MC::Msg_Trash_NoTrash(), item, failures);
  std::string body, extension;
  SplitName(name, body, extension);
  const std::string suffix = SuffixOf(extension);
  const QByteArray info = TrashInfoText(*trash);
  for (unsigned long long n = 1;; ++n) {
    const std::string candidate = Candidate(body, suffix, n);
    const fs::path target = trash->folder / "files" / candidate;
    if (Taken(target)) continue;
    const fs::path infoFile = trash->folder / "info" / (candidate + ".trashinfo");
    if (const int err = ReserveTrashName(infoFile, info); err != 0) {
      if (err == EEXIST) continue;
      return TrashFailure(err, item, failures);
    }
    const int err = MoveItem(item, target);
    if (err == 0) return 0;
    ::unlink(infoFile.c_str());
    // A name taken since it was checked: the next one.
    if (err != EEXIST) return TrashFailure(err, item, failures);
  }
}

}  // namespace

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

int LastErrorCode(int err, bool destinationParent) {
  switch (err) {
    case 0: return 0;
    case ENOENT:
    case ENOTDIR: return destinationParent ? FileMngErr::kErrParentMissing : FileMngErr::kErrMissing;
    case EACCES:
    case EPERM:
    case EROFS: return FileMngErr::kErrAccessDenied;
    case ENOMEM: return FileMngErr::kErrNoMemory;
    case EBUSY:
    case ETXTBSY: return FileMngErr::kErrInUse;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return FileMngErr::kErrInvalidName;
    default: return FileMngErr::kErrOtherBase + err;
  }
}

std::string FindName(const fs::path& folder, const std::string& bodyIn, const std::string& extensionIn) {
  std::string body = bodyIn;
  std::string extension = extensionIn;
  if (extension.empty()) SplitName(bodyIn, body, extension);
  if (folder.empty()) return {};
  const auto find = [folder, body, extension]() -> std::string {
    if (!IsRealFolder(folder)) return {};
    const std::string suffix = SuffixOf(extension);
    for (unsigned long long n = 1;; ++n) {
      const std::string candidate = Candidate(body, suffix, n);
      if (!Taken(folder / candidate)) return candidate;
    }
  };
  // Whoever asks, the main thread looks into a folder on a volume that may not answer on that
  // volume's own thread, and goes on without a name when none came.
  std::string question = "free name";
  question.append(1, '\0').append(body).append(1, '\0').append(extension);
  return VolumeFacts::Ask<std::string>(folder, question, find).value_or(std::string());
}

std::string FirstName(const std::string& body, const std::string& extension) {
  return Candidate(body, SuffixOf(extension), 1);
}

QString FindName(const fs::path& folder, const QString& body, const QString& extension) {
  return QString::fromStdString(FindName(folder, body.toStdString(), extension.toStdString()));
}

int DeleteFolder(const fs::path& item, bool stop) {
  if (item.empty() || !FileFacts::Exists(item)) return FileMngErr::kMissing;
  if (!IsRealFolder(item)) {
    if (FileFacts::IsLocked(item)) return FileMngErr::kCannotWrite;
    const int err = Remove(item);
    return err == 0 ? 0 : DeleteFailureCode(err);
  }
  int remembered = 0;
  const std::vector<Child> children = ChildrenOf(item);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    int code = 0;
    if (it->isFolder) {
      code = DeleteFolder(it->path, stop);
    } else {
      // The system refuses to remove a locked file (EPERM), which gives its 6.
      const int err = Remove(it->path);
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
  if (source.empty() || !FileFacts::Exists(source) || destination.empty()) return FileMngErr::kInvalidParam;
  const bool sourceIsFolder = IsRealFolder(source);
  const bool destinationIsFolder = IsRealFolder(destination);
  if (sourceIsFolder && Taken(destination) && !destinationIsFolder) return FileMngErr::kInvalidParam;
  const fs::path target = destinationIsFolder ? destination / source.filename() : destination;
  TempFolderItem::SweepStaleWriteTemporariesOnce(target.parent_path());
  if (!sourceIsFolder) {
    const int err = SafeFileOps::CopyItem(source, target);
    return err == 0 ? 0 : CopyFailureCode(err);
  }
  if (const int err = SafeFileOps::MakeFolder(target); err != 0) return CopyFailureCode(err);
  return CopyChildrenInto(source, target);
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
  QString whyNot;
  try {
    // With keep the file is created exclusively: a name taken before the call or while it runs
    // is never touched and gives false.
    if (keep) return TextFileIO::WriteNew(file, text);
    if (TextFileIO::WriteAtomic(file, text, &whyNot)) return true;
  } catch (const std::exception& e) {
    whyNot = Exceptions::Message(e);
  }
  ErrMng::LogError(QStringLiteral("FileAction"), QStringLiteral("CreateTextFile:") +
                                                     MC::FillMsg(MC::Msg_Fail(), MC::Act_CreateFile()) +
                                                     QStringLiteral("@") + TextFileIO::PathText(file) +
                                                     QStringLiteral(" -- ") + whyNot);
  return false;
}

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

int RemovalRefused(const fs::path& item, bool wholeTree, fs::path* refusedAt) {
  const auto refused = [refusedAt](int err, const fs::path& at) {
    if (refusedAt) *refusedAt = at;
    return err;
  };
  if (FileFacts::IsLocked(item)) return refused(EPERM, item);
  if (const int err = FolderRefusesRemoval(item.parent_path()); err != 0) return refused(err, item);
  if (!wholeTree || !IsRealFolder(item)) return 0;
  // A folder that refuses writes keeps everything in it: its own entry is the one told.
  if (const int err = FolderRefusesRemoval(item); err != 0) return refused(err, item);
  std::error_code ec;
  for (fs::recursive_directory_iterator it(item, ec), end; !ec && it != end; it.increment(ec)) {
    if (FileFacts::IsLocked(it->path())) return refused(EPERM, it->path());
    if (!IsRealFolder(it->path())) continue;
    if (const int err = FolderRefusesRemoval(it->path()); err != 0) return refused(err, it->path());
  }
  return 0;
}

void ForgetTrashRecord(const fs::path& from) {
  if (const int err = TrashPlaces::ForgetMovedEntry(from); err != 0) LogDeleteFailure(err, TrashPlaces::EntryOf(from)->Record());
}

namespace {

// MoveItem but for the trash record.
int MoveWhole(const fs::path& from, const fs::path& to) {
  const int err = SafeFileOps::RenameNoReplace(from, to);
  if (err != EXDEV) return err;
  if (const int refused = RemovalRefused(from, true); refused != 0) return refused;
  TempFolderItem::SweepStaleWriteTemporariesOnce(to.parent_path());
  bool made = false;
  size_t unused = 0;
  if (const int copyErr = CopyTree(from, to, made); copyErr != 0) {
    if (made) RemoveTree(to, unused);
    return copyErr;
  }
  // The whole copy is in place: only now does the source go.
  size_t removed = 0;
  if (const int removeErr = RemoveTree(from, removed); removeErr != 0) {
    LogDeleteFailure(removeErr, from);
    // Not moved. While the source is whole the copy goes again, so the item stays where it was,
    // once; once part of the source went, the copy is the only whole one and stays.
    if (removed == 0) RemoveTree(to, unused);
    return removeErr;
  }
  return 0;
}

}  // namespace

int MoveItem(const fs::path& from, const fs::path& to) {
  const int err = MoveWhole(from, to);
  if (err == 0) ForgetTrashRecord(from);
  return err;
}

int MoveFilesToTrash(const std::vector<fs::path>& items, std::vector<TaskOutcome>* failures) {
  if (items.empty()) return FileMngErr::kInvalidParam;
  int result = 0;
  fs::path current;
  try {
    for (const fs::path& item : items) {
      current = item;
      const int code = TrashOne(item, failures);
      if (result == 0) result = code;
    }
  } catch (const std::exception& e) {
    ErrMng::LogError(kSender, QStringLiteral("MoveFilesToTrash:Error ") + Exceptions::Message(e));
    if (failures) failures->push_back(TaskOutcome::Failed(std::current_exception(), TextFileIO::PathText(current)));
    return FileMngErr::kOther;
  }
  return result;
}

bool RefusedInTrash(const QString& job, const fs::path& place) {
  if (!TrashPlaces::TakesNoNewItem(place)) return false;
  JobFailures::Tell(job, {TaskOutcome::Failed(MC::Msg_Trash_NoNewItem(), TextFileIO::PathText(place))});
  return true;
}

int MoveFilesToTrashWithUI(const std::vector<fs::path>& items) {
  if (items.empty()) return FileMngErr::kInvalidParam;
  // The items on a volume that may not answer go on that volume's thread, each volume's in one
  // run told when it lands; the others now.
  const VolumeFacts::MountTable table;
  std::vector<fs::path> here;
  std::map<fs::path, std::vector<fs::path>> onVolumes;
  for (const fs::path& item : items) {
    const fs::path volume = MainThread::IsMainThread() ? table.SlowVolumeOf(item) : fs::path();
    (volume.empty() ? here : onVolumes[volume]).push_back(item);
  }
  for (const auto& [volume, theirs] : onVolumes)
    VolumeWrite::Run<std::vector<TaskOutcome>>(
        MC::Act_MoveToTrash(), theirs.front(),
        [theirs] {
          std::vector<TaskOutcome> failures;
          MoveFilesToTrash(theirs, &failures);
          return failures;
        },
        [](const std::vector<TaskOutcome>& failures) { JobFailures::Tell(MC::Act_MoveToTrash(), failures); });
  if (here.empty()) return 0;
  std::vector<TaskOutcome> failures;
  const int code = MoveFilesToTrash(here, &failures);
  JobFailures::Tell(MC::Act_MoveToTrash(), failures);
  return code;
}

std::unique_ptr<QFile> OpenTextFile(const fs::path& file) {
  if (file.empty()) return nullptr;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  auto stream = std::make_unique<QFile>();
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
      !stream->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return nullptr;
  }
  return stream;
}

std::unique_ptr<TextOutputStream> CreateTextFile(const fs::path& file) {
  if (file.empty() || !file.has_filename()) return nullptr;
  fs::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(folder.c_str(), W_OK | X_OK) != 0)
    return nullptr;
  return std::make_unique<TextOutputStream>(file);
}

void SetRemoveFunctionForTest(RemoveFunction remove) {
  std::lock_guard lock(gRemoveMutex);
  gRemove = std::move(remove);
}

}  // namespace FileAction
