#include "fileops/CopyMoveExecutor.h"

#include "core/ErrMng.h"
#include "core/LogMng.h"
#include "core/MainThread.h"
#include "core/TempFolderItem.h"
#include "core/TextFileIO.h"
#include "fileops/CollisionQuestion.h"
#include "fileops/FileAction.h"
#include "fileops/FileActionException.h"
#include "fileops/FileMngErr.h"
#include "fileops/InvalidParamException.h"
#include "fileops/SafeFileOps.h"
#include "files/OrvelFolder.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"
#include "osbridge/TrashPlaces.h"
#include "tasks/JobFailures.h"
#include "tasks/Task.h"
#include "tasks/TaskMng.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <set>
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

// Whether item lies inside folder (both as the run names them).
bool IsBelow(const fs::path& item, const fs::path& folder) {
  const fs::path relative = NoTrailingSlash(item).lexically_relative(NoTrailingSlash(folder));
  return !relative.empty() && relative != "." && *relative.begin() != "..";
}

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
int CopyTree(const fs::path& from, const fs::path& to, fs::path& failedAt, const SafeFileOps::Copied& copied) {
  failedAt = from;
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return SafeFileOps::CopyItem(from, to, copied);
  if (::mkdir(to.c_str(), 0700) != 0) return errno;
  for (const fs::path& child : EntriesOf(from))
    if (const int err = CopyTree(child, to / child.filename(), failedAt, copied); err != 0) return err;
  // The folder's own mode and times last, so that a read-only folder could still be filled.
  failedAt = from;
  return SafeFileOps::CopyFolderFacts(from, to);
}

// Copies an item or a whole tree to dest, which must be free. A tree is built inside a private
// temporary folder beside dest and renamed into place without replacing, so a failed copy leaves
// nothing behind and a finished one appears at once. 0 or an errno, with failedAt the source
// item the copy failed on.
int CopyToFreeName(const fs::path& source, const fs::path& dest, fs::path& failedAt,
                   const SafeFileOps::Copied& copied) {
  failedAt = source;
  if (!IsRealFolder(source)) return SafeFileOps::CopyItem(source, dest, copied);
  // Named so that a later copy into the folder removes it when this one is killed.
  fs::path temp;
  for (;;) {
    temp = NoTrailingSlash(dest).parent_path() /
           TempFolderItem::CopyTreeFolderName(QRandomGenerator::global()->generate64());
    if (::mkdir(temp.c_str(), 0700) == 0) break;
    if (errno != EEXIST) return errno;
  }
  const fs::path built = temp / "item";
  int err = CopyTree(source, built, failedAt, copied);
  if (err == 0) err = SafeFileOps::RenameNoReplace(built, dest);
  std::error_code ec;
  fs::remove_all(temp, ec);
  return err;
}

// The item a failed copy or move is told under: where it was going when that side refused it
// (no space, a read-only volume, a folder that cannot be written), else the source item the
// step failed on. Inside a tree, the item's place below dest.
fs::path ToldItem(int err, const fs::path& source, const fs::path& failedAt, const fs::path& dest) {
  const fs::path folder = NoTrailingSlash(dest).parent_path();
  const bool destRefused = err == ENOSPC || err == EFBIG || err == EDQUOT || err == EROFS ||
                           ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0;
  if (!destRefused) return failedAt;
  return failedAt == source ? dest : dest / failedAt.lexically_relative(source);
}

// The bytes of the files an item holds (links and other items count nothing).
int64_t BytesOf(const fs::path& item) {
  struct stat st {};
  if (::lstat(item.c_str(), &st) != 0) return 0;
  if (S_ISREG(st.st_mode)) return int64_t(st.st_size);
  if (!S_ISDIR(st.st_mode)) return 0;
  int64_t bytes = 0;
  for (const fs::path& child : EntriesOf(item)) bytes += BytesOf(child);
  return bytes;
}

// A run carried out on a worker: its questions are put to the user on the main thread, and the
// worker waits for the answer, or for a stop.
class TCopyMove : public Task {
 public:
  TCopyMove(std::vector<fs::path> sources, fs::path destFolder, bool isCopy, bool rename,
            std::shared_ptr<CopyMoveExecutor::Outcome> outcome)
      : sources_(std::move(sources)),
        destFolder_(std::move(destFolder)),
        isCopy_(isCopy),
        rename_(rename),
        outcome_(std::move(outcome)) {}
  QString FullTypeName() const override { return QStringLiteral("TCopyMove"); }

  int GetProgress() override { return progress_->Percent(); }
  QString GetStates() override {
    const fs::path current = progress_->Current();
    return current.empty() ? QString() : FileFacts::Name(current);
  }

 protected:
  void Open() override {
    SetTaskName(isCopy_ ? MC::Copy() : MC::Move());
    // Told where it lands, as the engine tells a run.
    SetTelling(Telling::Itself);
  }
  Variant RunTask(const Variant&) override {
    const std::shared_ptr<Answer> answer = answer_;
    const CopyMoveExecutor::Asker asker = [answer](const fs::path& source, const fs::path& dest, bool isCopy) {
      return answer->AskOnMainThread(source, dest, isCopy);
    };
    *outcome_ = CopyMoveExecutor::Run(sources_, destFolder_, isCopy_, rename_, asker, progress_);
    if (progress_->stop.load()) outcome_->code = FileMngErr::kCancelled;
    return {};
  }
  void TaskCanceled() override {
    progress_->stop.store(true);
    answer_->Stop();
  }

 private:
  // The answer to the question under way, given on the main thread.
  class Answer : public std::enable_shared_from_this<Answer> {
   public:
    CollisionAnswer AskOnMainThread(const fs::path& source, const fs::path& dest, bool isCopy) {
      {
        std::lock_guard lock(mutex_);
        if (stopped_) return {};
        given_.reset();
      }
      const std::shared_ptr<Answer> self = shared_from_this();
      const bool posted = MainThread::Post([self, source, dest, isCopy] {
        CollisionAnswer answer;
        {
          std::lock_guard lock(self->mutex_);
          if (self->stopped_) return;  // the run stopped meanwhile: nobody waits for it
        }
        try {
          answer = CollisionQuestion::Current()->Ask(source, dest, isCopy);
        } catch (...) {
          // Taken as a cancel: nothing is carried out unasked.
          LogCopyMoveFailure(QStringLiteral("CopyMoveExecutor.Ask"), std::current_exception());
        }
        self->Give(answer);
      });
      std::unique_lock lock(mutex_);
      if (!posted) return {};
      given_changed_.wait(lock, [this] { return stopped_ || given_.has_value(); });
      return stopped_ ? CollisionAnswer{} : *given_;
    }
    void Give(const CollisionAnswer& answer) {
      {
        std::lock_guard lock(mutex_);
        given_ = answer;
      }
      given_changed_.notify_all();
    }
    void Stop() {
      {
        std::lock_guard lock(mutex_);
        stopped_ = true;
      }
      given_changed_.notify_all();
    }
   private:
    std::mutex mutex_;
    std::condition_variable given_changed_;
    std::optional<CollisionAnswer> given_;
    bool stopped_ = false;
  };
  const std::vector<fs::path> sources_;
  const fs::path destFolder_;
  const bool isCopy_;
  const bool rename_;
  const std::shared_ptr<CopyMoveExecutor::Outcome> outcome_;
  const std::shared_ptr<CopyMoveExecutor::Progress> progress_ = std::make_shared<CopyMoveExecutor::Progress>();
  const std::shared_ptr<Answer> answer_ = std::make_shared<Answer>();
};

// The workers' number: a run held by a volume that does not answer leaves the others theirs.
constexpr int kCopyWorkers = 4;

}  // namespace

fs::path CopyMoveExecutor::Progress::Current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void CopyMoveExecutor::Progress::SetCurrent(const Path& item) {
  std::lock_guard lock(mutex_);
  current_ = item;
}

int CopyMoveExecutor::Progress::Percent() const {
  const int64_t total = bytesToCopy.load();
  if (total > 0) return int(std::clamp<int64_t>(bytesCopied.load() * 100 / total, 0, 100));
  const int64_t count = steps.load();
  return count > 0 ? int(std::clamp<int64_t>(stepsDone.load() * 100 / count, 0, 100)) : 0;
}

std::shared_ptr<TaskMng> CopyMoveExecutor::Workers() {
  static const std::shared_ptr<TaskMng> manager = [] {
    auto made = std::make_shared<TaskMng>(kCopyWorkers, 5);
    made->ShouldShowTaskViewer = true;
    return made;
  }();
  return manager;
}

int CopyMoveExecutor::CopyMove(const std::vector<Path>& sources, const Path& destFolder, bool isCopy, bool rename,
                               bool showErrors, std::function<void(int code)> ended) {
  // A trash takes items only by a move to the Trash, which writes each one's record: a copy or a
  // move into one would leave items there that no record brings back.
  if (!destFolder.empty() && TrashPlaces::TakesNoNewItem(destFolder)) {
    if (showErrors) FileAction::RefusedInTrash(isCopy ? MC::Copy() : MC::Move(), destFolder);
    if (ended) ended(FileMngErr::kOther);
    return FileMngErr::kOther;
  }
  const auto outcome = std::make_shared<Outcome>();
  const auto run = MakeTask<TCopyMove>(sources, destFolder, isCopy, rename, outcome);
  run->SetOnFinish([outcome, isCopy, showErrors, ended = std::move(ended)] {
    if (showErrors) Tell(*outcome, isCopy);
    if (ended) ended(outcome->code);
  });
  Workers()->AddTask(run);
  return FileMngErr::kDone;
}

CopyMoveExecutor::Outcome CopyMoveExecutor::Run(const std::vector<Path>& sources, const Path& destFolder, bool isCopy,
                                                bool rename, const Asker& asker,
                                                const std::shared_ptr<Progress>& progress) {
  Outcome outcome;
  outcome.code = FileMngErr::kDone;
  if (!destFolder.empty() && TrashPlaces::TakesNoNewItem(destFolder)) {
    outcome.code = FileMngErr::kOther;
    outcome.trash = destFolder;
    return outcome;
  }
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
        outcome.refused = true;
        outcome.code = e.ErrorCode();
        outcome.nameSource = e.Source();
        outcome.nameDest = e.Dest();
      }
    }
    if (outcome.code == FileMngErr::kDone) {
      CopyMoveExecutor executor(actions);
      executor.SetAsker(asker);
      executor.SetProgress(progress);
      if (!executor.AskResolveCollision()) {
        outcome.code = FileMngErr::kCancelled;
      } else {
        outcome.code = executor.Execute();
        outcome.failures = executor.GetFailures();
      }
    }
  } catch (...) {
    LogCopyMoveFailure(QStringLiteral("CopyMoveExecutor.CopyMove"), std::current_exception());
    outcome.code = FileMngErr::kOther;
    outcome.failures.push_back(TaskOutcome::Failed(std::current_exception()));
  }
  return outcome;
}

void CopyMoveExecutor::Tell(const Outcome& outcome, bool isCopy) {
  if (outcome.code == FileMngErr::kDone || outcome.code == FileMngErr::kCancelled) return;
  if (!outcome.trash.empty()) {
    JobFailures::Tell(isCopy ? MC::Copy() : MC::Move(),
                      {TaskOutcome::Failed(MC::Msg_Trash_NoNewItem(), TextFileIO::PathText(outcome.trash))});
    return;
  }
  if (outcome.refused) {
    FileMngErr::ShowFileMngError(outcome.code, isCopy, outcome.nameSource, outcome.nameDest);
    return;
  }
  std::vector<TaskOutcome> failures = outcome.failures;
  if (failures.empty()) failures.push_back(TaskOutcome::Failed(MC::Error()));
  JobFailures::Tell(isCopy ? MC::Copy() : MC::Move(), failures);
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
    // Nor for a move that is refused before anything changes: it is told with the others.
    if (!action.GetIsCopy() && FileAction::RemovalRefused(source, false) != 0) return true;
    const CollisionAnswer answer =
        asker_ ? asker_(source, dest, action.GetIsCopy()) : CollisionQuestion::Current()->Ask(source, dest, action.GetIsCopy());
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
  // The run's code: its first failure's, else that of a replaced item that could not be deleted.
  int code = FileMngErr::kDone;
  int oldItemLeft = FileMngErr::kDone;
  ActionPtr firstFailed;
  // The destinations of make-folder steps that failed: the steps for what goes inside them are
  // not done either, and the folder's line tells them.
  std::vector<Path> failedFolders;
  failures_.clear();
  // What killed copies and moves left in the folders this run writes into goes first.
  std::set<Path> destFolders;
  for (const ActionPtr& action : actions_) destFolders.insert(NoTrailingSlash(action->GetDestPath()).parent_path());
  for (const Path& folder : destFolders)
    if (!folder.empty()) TempFolderItem::SweepStaleWriteTemporaries(folder);
  if (progress_) {
    progress_->steps = int64_t(actions_.size());
    // Counted where the run copies bytes; a move on its own device renames.
    int64_t bytes = 0;
    if (isCopy_)
      for (const ActionPtr& action : actions_)
        if (!action->IsMkDirOnly()) bytes += BytesOf(action->GetSource());
    progress_->bytesToCopy = bytes;
  }
  for (const ActionPtr& action : actions_) {
    if (Stopped()) {
      // Asked to stop: what was done stays, nothing more is begun.
      if (!isCopy_) RemoveEmptiedMergeSources();
      return FileMngErr::kCancelled;
    }
    if (progress_) {
      progress_->SetCurrent(action->GetSource());
      ++progress_->stepsDone;
    }
    const Path& dest = action->GetDestPath();
    if (std::any_of(failedFolders.begin(), failedFolders.end(),
                    [&dest](const Path& folder) { return IsBelow(dest, folder); }))
      continue;
    lastAction_ = action;
    LogMng::AddToLog(kExecuteSender, action->ToString());
    int step = FileMngErr::kDone;
    try {
      step = CarryOut(action, oldItemLeft);
    } catch (...) {
      LogCopyMoveFailure(kExecuteSender, std::current_exception());
      failures_.push_back(TaskOutcome::Failed(std::current_exception(), TextFileIO::PathText(action->GetSource())));
      step = FileMngErr::kOther;
    }
    if (step == FileMngErr::kDone) continue;
    // The run goes on with what can still be done; every step not done is told at the end.
    if (!firstFailed) {
      firstFailed = action;
      code = step;
    }
    if (action->IsMkDirOnly()) failedFolders.push_back(dest);
  }
  if (!isCopy_) RemoveEmptiedMergeSources();
  if (firstFailed) {
    lastAction_ = firstFailed;
    ErrMng::LogError(kExecuteSender, QStringLiteral("Action Failed"));
    return code;
  }
  return oldItemLeft;
}

int CopyMoveExecutor::CarryOut(const ActionPtr& step, int& oldItemLeft) {
  const CopyMoveAction& action = *step;
  const Path& source = action.GetSource();
  const Path& dest = action.GetDestPath();
  const bool collides = action.HasCollision();
  const QString& method = action.CollisionSolvingMethod;
  if (collides && Is(method, "skip")) {
    skipped_.push_back(step);
    ErrMng::Syslog(kSyslogInfo, kExecuteSender + QStringLiteral(": skipped ") + TextFileIO::PathText(source) +
                                    QStringLiteral(", an item is already at ") + TextFileIO::PathText(dest));
    return FileMngErr::kDone;
  }
  // A move whose source cannot leave its folder is refused before anything changes, so that no
  // item at the destination is set aside for it.
  if (!action.GetIsCopy() && !action.IsMkDirOnly()) {
    if (const int refused = FileAction::RemovalRefused(source, false); refused != 0)
      return Failing(FileMngErr::kCannotWrite, refused, source);
  }
  Path setAside;
  bool replace = false;
  if (collides) {
    if (!Is(method, "keepboth") && !Is(method, "replace")) return Failing(FileMngErr::kNameTaken, EEXIST, dest);
    setAside = RenameOldItem(dest);
    if (action.HasCollision())
      return setAside.empty() ? FileMngErr::kCannotWrite : Failing(FileMngErr::kCannotWrite, EEXIST, dest);
    replace = Is(method, "replace");
  }
  const int code = action.IsMkDirOnly() ? MkDir(dest) : CopyMoveItem(source, dest, action.GetIsCopy());
  if (code != FileMngErr::kDone) {
    // The item set aside for this step takes its name back: a failed step changes nothing.
    if (!setAside.empty()) {
      if (const int err = SafeFileOps::RenameNoReplace(setAside, dest); err != 0) Failing(code, err, setAside);
    }
    return code;
  }
  // The replaced item goes for good; one that stays is told, and the run goes on.
  if (replace && !setAside.empty() && FileFacts::Exists(setAside)) {
    if (const int deleted = DeleteItem(setAside); deleted != FileMngErr::kDone && oldItemLeft == FileMngErr::kDone)
      oldItemLeft = deleted;
  }
  return FileMngErr::kDone;
}

void CopyMoveExecutor::RemoveEmptiedMergeSources() {
  // Make-folder steps come before their contents, so the reverse order is deepest first. rmdir
  // removes a folder only when it holds no entry at all: whatever a step skipped keeps its folder.
  for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
    const CopyMoveAction& action = **it;
    if (action.IsMkDirOnly() && !action.GetIsCopy() && ::rmdir(action.GetSource().c_str()) == 0)
      FileAction::ForgetTrashRecord(action.GetSource());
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
      if (err != 0) {
        Failing(FileMngErr::kCannotWrite, err, clean);
        return {};
      }
      return FileFacts::Exists(candidate) ? candidate : Path();
    }
    // Every "_old" name is taken.
    Failing(FileMngErr::kCannotWrite, EEXIST, clean);
  } catch (...) {
    LogCopyMoveFailure(QStringLiteral("CopyMoveExecutor.RenameOldItem"), std::current_exception());
    failures_.push_back(TaskOutcome::Failed(std::current_exception(), TextFileIO::PathText(item)));
  }
  return {};
}

int CopyMoveExecutor::CopyMoveItem(const Path& source, const Path& dest, bool isCopy) {
  missingItem_.clear();
  try {
    if (source.empty() || !FileFacts::Exists(source) || dest.empty()) {
      missingItem_ = source;
      return Failing(FileMngErr::kMissing, ENOENT, source);
    }
    if (FileFacts::Exists(dest)) return Failing(FileMngErr::kNameTaken, EEXIST, dest);
    int err = 0;
    Path failedAt = source;
    if (isCopy) {
      err = CopyToFreeName(source, dest, failedAt, Told());
    } else {
      err = SafeFileOps::RenameNoReplace(source, dest);
      if (err == EXDEV) {
        // Another device: the whole copy first, the source only after it succeeded. A source
        // that cannot be taken away is refused before anything is copied.
        Path refusedAt;
        if (const int refused = FileAction::RemovalRefused(source, true, &refusedAt); refused != 0)
          return Failing(FileMngErr::kCannotWrite, refused, refusedAt);
        err = CopyToFreeName(source, dest, failedAt, Told());
        if (err == 0 && DeleteItem(source) != FileMngErr::kDone) {
          // Not moved (DeleteItem keeps why). While the source is one whole file the copy goes
          // again, so the item stays where it was, once; once part of a folder went, the copy
          // is the only whole one and stays.
          if (!IsRealFolder(source) && FileFacts::Exists(source)) SafeFileOps::RemoveItem(dest);
          return FileMngErr::kOther;
        }
      }
    }
    if (err == EEXIST) return Failing(FileMngErr::kNameTaken, EEXIST, dest);
    if (err == 0 && FileFacts::Exists(dest)) {
      if (!isCopy) FileAction::ForgetTrashRecord(source);
      return FileMngErr::kDone;
    }
    if (err == ENOENT) {
      // Something went away while the step ran: the item it failed on, or the folder it was
      // going into. The message names it.
      const Path destFolder = WithoutTrailingSlash(dest).parent_path();
      if (!FileFacts::Exists(failedAt)) missingItem_ = failedAt;
      else if (!destFolder.empty() && !FileFacts::Exists(destFolder)) missingItem_ = destFolder;
      if (!missingItem_.empty()) return Failing(FileMngErr::kMissing, ENOENT, missingItem_);
    }
    ErrMng::LogError(QStringLiteral("CopyMoveExecutor.CopyMoveItem"),
                     QStringLiteral("Source.LastErrorCode=") + QString::number(FileAction::LastErrorCode(err)));
    // A copy that says it succeeded but left nothing at dest.
    if (err == 0) err = ENOENT;
    return Failing(FileMngErr::kOther, err, ToldItem(err, source, failedAt, dest));
  } catch (...) {
    LogCopyMoveFailure(QStringLiteral("CopyMoveExecutor.CopyMoveItem"), std::current_exception());
    failures_.push_back(TaskOutcome::Failed(std::current_exception(), TextFileIO::PathText(source)));
    return FileMngErr::kOther;
  }
}

int CopyMoveExecutor::MkDir(const Path& folder) {
  if (folder.empty()) return FileMngErr::kInvalidParam;
  // An existing folder is used as it is: this is what lets a merge go into it.
  if (FileFacts::IsDirectory(folder)) return FileMngErr::kDone;
  if (FileFacts::IsLocked(folder)) return Failing(FileMngErr::kCannotWrite, EPERM, folder);
  if (FileFacts::Exists(folder)) return Failing(FileMngErr::kNameTaken, EEXIST, folder);
  if (::mkdir(folder.c_str(), 0777) != 0) {
    const int err = errno;
    return Failing(err == EEXIST ? FileMngErr::kNameTaken : FileMngErr::kOther, err, folder);
  }
  return FileFacts::IsDirectory(folder) ? FileMngErr::kDone : Failing(FileMngErr::kOther, ENOENT, folder);
}

int CopyMoveExecutor::DeleteItem(const Path& item) {
  if (item.empty() || !FileFacts::Exists(item)) return FileMngErr::kMissing;
  if (!IsRealFolder(item)) {
    const int err = SafeFileOps::RemoveItem(item);
    const int code = FileMngErr::LastErrorCode2FileMngErr(FileAction::LastErrorCode(err));
    return err == 0 ? code : Failing(code, err, item);
  }
  // A child gone meanwhile is no failure; the first one that stays is the folder's, and says why.
  int result = FileMngErr::kDone;
  for (const Path& child : EntriesOf(item)) {
    const int code = DeleteItem(child);
    if (code != FileMngErr::kDone && code != FileMngErr::kMissing && result == FileMngErr::kDone) result = code;
  }
  if (result != FileMngErr::kDone) return result;
  if (::rmdir(item.c_str()) != 0 && errno != ENOENT) return Failing(FileMngErr::kOther, errno, item);
  return FileMngErr::kDone;
}

std::function<bool(int64_t)> CopyMoveExecutor::Told() const {
  if (!progress_) return {};
  return [progress = progress_](int64_t bytes) {
    progress->bytesCopied += bytes;
    return !progress->stop.load();
  };
}

int CopyMoveExecutor::Failing(int code, int errorNumber, const Path& item) {
  failures_.push_back(TaskOutcome::SystemError(errorNumber, TextFileIO::PathText(item)));
  return code;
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
