#include "fileops/CopyMoveExecutor.h"

#include "core/ErrMng.h"
#include "core/LogMng.h"
#include "core/TextFileIO.h"
#include "fileops/CollisionQuestion.h"
#include "fileops/FileAction.h"
#include "fileops/FileActionException.h"
#include "fileops/FileMngErr.h"
#include "fileops/InvalidParamException.h"
#include "fileops/SafeFileOps.h"
#include "files/OrvelFolder.h"
#include "osbridge/FileFacts.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const QString kExecuteSender = QStringLiteral("CopyMoveExecutor.Execute");
// The system log's informational level.
constexpr int kSyslogInfo = 1006;

// The trace of an unexpected failure caught at one of this class's boundaries.
void LogCopyMoveFailure(const QString& sender, const std::exception_ptr& failure) {
  ErrMng::LogError(sender, ErrMng::ExceptionText(failure));
}

bool Is(const QString& method, const char* name) {
  return method.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

fs::path NoTrailingSlash(fs::path p) {
  while (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  return p;
}

std::string NameOf(const fs::path& item) { return NoTrailingSlash(item).filename().string(); }

bool IsRealFolder(const fs::path& item) {
  struct stat st {};
  return ::lstat(item.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entries of a folder in name-byte order; links are listed as themselves.
std::vector<fs::path> EntriesOf(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Copies a tree to a new path: folders are made, files and links copied by SafeFileOps. 0 or the
// errno of the first failure, with failedAt the source item it failed on; what was copied stays
// (the caller removes it).
int CopyTree(const fs::path& from, const fs::path& to, fs::path& failedAt) {
  failedAt = from;
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return SafeFileOps::CopyItem(from, to);
  if (::mkdir(to.c_str(), 0700) != 0) return errno;
  for (const fs::path& child : EntriesOf(from))
    if (const int err = CopyTree(child, to / child.filename(), failedAt); err != 0) return err;
  // The folder's own mode and times last, so that a read-only folder could still be filled.
  failedAt = from;
  return SafeFileOps::CopyFolderFacts(from, to);
}

// Copies an item or a whole tree to dest, which must be free. A tree is built inside a private
// temporary folder beside dest and renamed into place without replacing, so a failed copy leaves
// nothing behind and a finished one appears at once. 0 or an errno, with failedAt the source
// item the copy failed on.
int CopyToFreeName(const fs::path& source, const fs::path& dest, fs::path& failedAt) {
  failedAt = source;
  if (!IsRealFolder(source)) return SafeFileOps::CopyItem(source, dest);
  std::string pattern = (NoTrailingSlash(dest).parent_path() / ".orvel-copy-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return errno;
  const fs::path temp(pattern);
  const fs::path built = temp / "item";
  int err = CopyTree(source, built, failedAt);
  if (err == 0) err = SafeFileOps::RenameNoReplace(built, dest);
  std::error_code ec;
  fs::remove_all(temp, ec);
  return err;
}

}  // namespace

int CopyMoveExecutor::CopyMove(const std::vector<Path>& sources, const Path& destFolder, bool isCopy, bool rename,
                               bool showErrors) {
  int code = FileMngErr::kDone;
  Path nameSource;
  Path nameDest;
  try {
    std::vector<ActionPtr> actions;
    for (const Path& source : sources) {
      const std::string name = NameOf(source);
      Path dest = destFolder.empty() ? Path() : destFolder / name;
      if (rename && !dest.empty() && FileFacts::Exists(dest))
        dest = destFolder / FileAction::FindName(destFolder, name, std::string());
      try {
        actions.push_back(std::make_shared<CopyMoveAction>(source, dest, isCopy));
      } catch (const FileActionException& e) {
        // Every source is tested; the last refusal is the one reported.
        code = e.ErrorCode();
        nameSource = e.Source();
        nameDest = e.Dest();
      }
    }
    if (code == FileMngErr::kDone) {
      CopyMoveExecutor executor(actions);
      if (!executor.AskResolveCollision()) {
        code = FileMngErr::kCancelled;
      } else {
        code = executor.Execute();
        if (code != FileMngErr::kDone && executor.GetLastAction()) {
          nameSource = executor.GetLastAction()->GetSource();
          nameDest = executor.GetLastAction()->GetDestPath();
          if (code == FileMngErr::kMissing && !executor.GetMissingItem().empty())
            nameSource = executor.GetMissingItem();
        }
      }
    }
  } catch (...) {
    LogCopyMoveFailure(QStringLiteral("CopyMoveExecutor.CopyMove"), std::current_exception());
    code = FileMngErr::kOther;
  }
  if (showErrors && code != FileMngErr::kDone) FileMngErr::ShowFileMngError(code, isCopy, nameSource, nameDest);
  return code;
}


CopyMoveExecutor::CopyMoveExecutor(ActionPtr action) {
  if (!action) throw InvalidParamException(QStringLiteral("CopyMoveExecutor: no action"));
  isCopy_ = action->GetIsCopy();
  actions_.push_back(std::move(action));
}

CopyMoveExecutor::CopyMoveExecutor(const std::vector<ActionPtr>& actions) {
  if (actions.empty() || !actions.front()) throw InvalidParamException(QStringLiteral("CopyMoveExecutor: no actions"));
  isCopy_ = actions.front()->GetIsCopy();
  for (const ActionPtr& action : actions) {
    if (!action || action->GetIsCopy() != isCopy_)
      throw InvalidParamException(QStringLiteral("CopyMoveExecutor: copies and moves mixed"));
    actions_.push_back(action);
  }
}

bool CopyMoveExecutor::AskAbout(CopyMoveAction& action, QString& remembered, bool& merged) {
  if (!remembered.isEmpty()) {
    action.CollisionSolvingMethod = remembered;
  } else {
    const Path& source = action.GetSource();
    const Path& dest = action.GetDestPath();
    // Without both items there is nothing to show; the step fails later if it still collides.
    if (!FileFacts::Exists(source) || !FileFacts::Exists(dest)) return true;
    const CollisionAnswer answer = CollisionQuestion::Current()->Ask(source, dest, action.GetIsCopy());
    if (!answer.isOk) return false;
    action.CollisionSolvingMethod = answer.method;
    if (answer.applyAll) remembered = answer.method;
  }
  if (Is(action.CollisionSolvingMethod, "merge")) merged = true;
  return true;
}

bool CopyMoveExecutor::AskResolveCollision() {
  // Folders first: a merge decides which files inside are asked about at all.
  QString folderAnswer;
  bool merged = false;
  for (const ActionPtr& action : actions_) {
    if (!action->IsDirectory() || !action->HasCollision() || !action->CollisionSolvingMethod.isEmpty()) continue;
    if (!AskAbout(*action, folderAnswer, merged)) return false;
  }
  if (merged) {
    std::vector<ActionPtr> opened;
    for (const ActionPtr& action : actions_) {
      if (action->IsDirectory() && action->HasCollision() && Is(action->CollisionSolvingMethod, "merge")) {
        for (ActionPtr& step : action->ResolveFolderActionToFilesAction(true)) opened.push_back(std::move(step));
      } else {
        opened.push_back(action);
      }
    }
    actions_ = std::move(opened);
  }
  // Files: folder answers do not carry over.
  QString fileAnswer;
  bool unused = false;
  for (const ActionPtr& action : actions_) {
    if (action->IsDirectory() || !action->HasCollision() || !action->CollisionSolvingMethod.isEmpty()) continue;
    if (!AskAbout(*action, fileAnswer, unused)) return false;
  }
  return true;
}

int CopyMoveExecutor::Execute() {
  int code = FileMngErr::kDone;
  try {
    for (const ActionPtr& action : actions_) {
      lastAction_ = action;
      LogMng::AddToLog(kExecuteSender, action->ToString());
      Path oldItem;
      if (action->HasCollision()) {
        const QString& method = action->CollisionSolvingMethod;
        if (Is(method, "skip")) {
          skipped_.push_back(action);
          ErrMng::Syslog(kSyslogInfo, kExecuteSender + QStringLiteral(": skipped ") + TextFileIO::PathText(action->GetSource()) +
                                          QStringLiteral(", an item is already at ") +
                                          TextFileIO::PathText(action->GetDestPath()));
          continue;
        }
        if (Is(method, "keepboth") || Is(method, "replace")) {
          const Path renamed = RenameOldItem(action->GetDestPath());
          if (action->HasCollision()) {
            code = FileMngErr::kCannotWrite;
            break;
          }
          if (Is(method, "replace")) oldItem = renamed;
        } else {
          code = FileMngErr::kNameTaken;
          break;
        }
      }
      code = action->IsMkDirOnly() ? MkDir(action->GetDestPath())
                                   : CopyMoveItem(action->GetSource(), action->GetDestPath(), action->GetIsCopy());
      if (code != FileMngErr::kDone) break;
      // The replaced item goes for good; a failure is the run's code unless a later step
      // gives its own.
      if (!oldItem.empty() && FileFacts::Exists(oldItem)) {
        if (const int deleted = DeleteItem(oldItem); deleted != FileMngErr::kDone) code = deleted;
      }
    }
  } catch (...) {
    LogCopyMoveFailure(kExecuteSender, std::current_exception());
    code = FileMngErr::kOther;
  }
  if (code != FileMngErr::kDone) {
    ErrMng::LogError(kExecuteSender, QStringLiteral("Action Failed"));
  } else if (!isCopy_) {
    RemoveEmptiedMergeSources();
  }
  return code;
}

void CopyMoveExecutor::RemoveEmptiedMergeSources() {
  // Make-folder steps come before their contents, so the reverse order is deepest first. rmdir
  // removes a folder only when it holds no entry at all: whatever a step skipped keeps its folder.
  for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
    const CopyMoveAction& action = **it;
    if (action.IsMkDirOnly() && !action.GetIsCopy()) ::rmdir(action.GetSource().c_str());
  }
}

CopyMoveExecutor::Path CopyMoveExecutor::RenameOldItem(const Path& item) {
  try {
    const Path clean = NoTrailingSlash(item);
    const std::string name = clean.filename().string();
    const size_t dot = name.rfind('.');
    const std::string body = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    for (int n = 1; n <= 999; ++n) {
      const Path candidate = clean.parent_path() / (body + "_old" + (n > 1 ? std::to_string(n) : "") + extension);
      if (FileFacts::Exists(candidate)) continue;
      const int err = SafeFileOps::RenameNoReplace(clean, candidate);
      if (err == EEXIST) continue;  // taken meanwhile
      if (err != 0) return {};
      return FileFacts::Exists(candidate) ? candidate : Path();
    }
  } catch (...) {
    LogCopyMoveFailure(QStringLiteral("CopyMoveExecutor.RenameOldItem"), std::current_exception());
  }
  return {};
}

int CopyMoveExecutor::CopyMoveItem(const Path& source, const Path& dest, bool isCopy) {
  missingItem_.clear();
  try {
    if (source.empty() || !FileFacts::Exists(source) || dest.empty()) {
      missingItem_ = source;
      return FileMngErr::kMissing;
    }
    if (FileFacts::Exists(dest)) return FileMngErr::kNameTaken;
    int err = 0;
    Path failedAt = source;
    if (isCopy) {
      err = CopyToFreeName(source, dest, failedAt);
    } else {
      err = SafeFileOps::RenameNoReplace(source, dest);
      if (err == EXDEV) {
        // Another device: the whole copy first, the source only after it succeeded.
        // A source that cannot be deleted afterwards fails the step; the copy stays.
        err = CopyToFreeName(source, dest, failedAt);
        if (err == 0) {
          const int deleted = DeleteItem(source);
          if (deleted != FileMngErr::kDone) err = deleted == FileMngErr::kCannotWrite ? EACCES : EIO;
        }
      }
    }
    if (err == EEXIST) return FileMngErr::kNameTaken;
    if (err == 0 && FileFacts::Exists(dest)) return FileMngErr::kDone;
    if (err == ENOENT) {
      // Something went away while the step ran: the item it failed on, or the folder it was
      // going into. The message names it.
      const Path destFolder = WithoutTrailingSlash(dest).parent_path();
      if (!FileFacts::Exists(failedAt)) missingItem_ = failedAt;
      else if (!destFolder.empty() && !FileFacts::Exists(destFolder)) missingItem_ = destFolder;
      if (!missingItem_.empty()) return FileMngErr::kMissing;
    }
    ErrMng::LogError(QStringLiteral("CopyMoveExecutor.CopyMoveItem"),
                     QStringLiteral("Source.LastErrorCode=") + QString::number(FileAction::LastErrorCode(err)));
    return FileMngErr::kOther;
  } catch (...) {
    LogCopyMoveFailure(QStringLiteral("CopyMoveExecutor.CopyMoveItem"), std::current_exception());
    return FileMngErr::kOther;
  }
}

int CopyMoveExecutor::MkDir(const Path& folder) {
  if (folder.empty()) return FileMngErr::kInvalidParam;
  // An existing folder is used as it is: this is what lets a merge go into it.
  if (FileFacts::IsDirectory(folder)) return FileMngErr::kDone;
  if (FileFacts::IsLocked(folder)) return FileMngErr::kCannotWrite;
  if (FileFacts::Exists(folder)) return FileMngErr::kNameTaken;
  if (::mkdir(folder.c_str(), 0777) != 0 && errno == EEXIST) return FileMngErr::kNameTaken;
  return FileFacts::IsDirectory(folder) ? FileMngErr::kDone : FileMngErr::kOther;
}

int CopyMoveExecutor::DeleteItem(const Path& item) {
  if (item.empty() || !FileFacts::Exists(item)) return FileMngErr::kMissing;
  if (!IsRealFolder(item)) {
    const int err = SafeFileOps::RemoveItem(item);
    return FileMngErr::LastErrorCode2FileMngErr(FileAction::LastErrorCode(err));
  }
  int last = FileMngErr::kDone;
  for (const Path& child : EntriesOf(item)) last = DeleteItem(child);
  if (EntriesOf(item).empty()) ::rmdir(item.c_str());
  if (FileFacts::Exists(item) && last == FileMngErr::kDone) return FileMngErr::kOther;
  return last;
}

int CopyMoveExecutor::DeleteEmptyFolder(const Path& folder) {
  return IsFolderEmpty(folder) ? DeleteItem(folder) : FileMngErr::kInvalidParam;
}

bool CopyMoveExecutor::IsFolderEmpty(const Path& folder) {
  if (folder.empty() || !IsRealFolder(folder)) return false;
  for (const Path& child : EntriesOf(folder)) {
    if (IsRealFolder(child) ? !IsFolderEmpty(child) : FileFacts::IsVisible(child)) return false;
  }
  return true;
}
