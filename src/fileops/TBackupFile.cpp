/*
 * A task that puts a copy of a file beside it before an edit and returns the file's path as its
 * result. RunTask settles the path, accepts an existing "_old" copy with the same bytes, or else
 * finds a free name and copies through SafeFileOps. The new copy is remembered in made_, and
 * TakeBack removes that one if the edit is not done. Failures set an outcome and return an empty
 * Variant. mutex_ guards paramF_ and made_, and is not held during file work.
 */
#include "fileops/TBackupFile.h"

#include "core/ErrMng.h"
#include "core/TextFileIO.h"
#include "fileops/FileAction.h"
#include "fileops/SafeFileOps.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/FolderItemObject.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

const Variant kClassKey("Class:TBackupFile");
const Variant kParamFKey("ParamF");

// Reads both files in step; false at the first difference or a read error.
bool SameBytes(int a, int b) {
  std::vector<char> bufferA(1 << 16), bufferB(1 << 16);
  for (;;) {
    const ssize_t gotA = ::read(a, bufferA.data(), bufferA.size());
    if (gotA < 0) return false;
    ssize_t gotB = 0;
    // A read may return less than asked, so b is read until it has as many bytes as a gave;
    // otherwise the blocks would no longer line up. If a gave 65536 and b first gives 4096, the
    // next read asks for 61440.
    while (gotB < gotA) {
      const ssize_t got = ::read(b, bufferB.data() + gotB, static_cast<size_t>(gotA - gotB));
      if (got <= 0) return false;
      gotB += got;
    }
    // At the end of a, b must be at its end too; this catches a file that grew after the sizes
    // were compared.
    if (gotA == 0) return ::read(b, bufferB.data(), 1) == 0;
    if (std::memcmp(bufferA.data(), bufferB.data(), static_cast<size_t>(gotA)) != 0) return false;
  }
}

}  // namespace

TBackupFile::TBackupFile(fs::path file) : paramF_(std::move(file)) {}

void TBackupFile::Open() { SetTaskName(MC::Act_CreateFile()); }

fs::path TBackupFile::ParamF() const {
  std::lock_guard lock(mutex_);
  return paramF_;
}

void TBackupFile::SetParamF(fs::path file) {
  std::lock_guard lock(mutex_);
  paramF_ = std::move(file);
}

bool TBackupFile::IsSameFile(const fs::path& first, const fs::path& second) {
  if (first.empty() || second.empty()) return false;
  struct stat a {}, b {};
  // lstat looks at the entries themselves, so a link does not count as the same file, even when it
  // points to the other one.
  if (::lstat(first.c_str(), &a) != 0 || ::lstat(second.c_str(), &b) != 0) return false;
  if (!S_ISREG(a.st_mode) || !S_ISREG(b.st_mode) || a.st_size != b.st_size) return false;
  // Equal length alone would take any same-sized file for the backup, and the edit would then
  // overwrite the only copy of the original.
  const int fa = ::open(first.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  const int fb = ::open(second.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // A file that cannot be opened counts as different, so in doubt RunTask makes another copy
  // instead of relying on the old one.
  const bool same = fa >= 0 && fb >= 0 && SameBytes(fa, fb);
  if (fa >= 0) ::close(fa);
  if (fb >= 0) ::close(fb);
  return same;
}

Variant TBackupFile::RunTask(const Variant& param) {
  fs::path file = FolderItemObject::StandIn(ParamF(), param);
  // The settled path is stored back, so ArchiveTask saves the file actually worked on.
  SetParamF(file);
  if (!BasicFileInfo::IsFolderItemExist(file)) {
    SetOutcome(TaskOutcome::Failed(MC::Msg_FileNotFound(), TextFileIO::PathText(file)));
    return Variant();
  }
  SetTaskInfo(MC::FillMsg(MC::CopyX(), FileFacts::DisplayName(file)));

  // A bare relative name such as "notes.txt" has an empty parent path; made absolute, it yields
  // the folder that the backup goes into.
  file = fs::absolute(file);
  std::string body, extension;
  FileAction::SplitName(file.filename().native(), body, extension);
  // Body "notes" and extension "txt" give "notes_old.txt".
  const std::string backupName = body + "_old." + extension;
  const fs::path folder = file.parent_path();
  if (FileFacts::Exists(folder / backupName) && IsSameFile(file, folder / backupName)) {
    // made_ is not set here, so TakeBack leaves this earlier backup alone.
    SetProgress(100);
    return FolderItemObject::ToVariant(file);
  }

  // The backup's failure names the file it was to keep: the edit of that file does not happen.
  const std::string name = FileAction::FindName(folder, backupName, std::string());
  if (name.empty() || FileFacts::Exists(folder / name)) {
    SetOutcome(TaskOutcome::SystemError(EEXIST, TextFileIO::PathText(file)));
    return Variant();
  }
  // CopyItem refuses a taken name itself, so a file that appears after the check above gives an
  // error and is not overwritten.
  const int err = SafeFileOps::CopyItem(file, folder / name);
  if (err != 0) {
    SetOutcome(TaskOutcome::SystemError(err, TextFileIO::PathText(file)));
    return Variant();
  }
  if (!FileFacts::Exists(folder / name)) {
    SetOutcome(TaskOutcome::SystemError(ENOENT, TextFileIO::PathText(folder / name)));
    return Variant();
  }
  {
    std::lock_guard lock(mutex_);
    made_ = folder / name;
  }
  SetProgress(100);
  return FolderItemObject::ToVariant(file);
}

void TBackupFile::TakeBack() {
  fs::path made;
  {
    std::lock_guard lock(mutex_);
    // Taking the path and emptying made_ under one lock means a second call finds nothing to
    // remove.
    made = std::exchange(made_, fs::path());
  }
  if (made.empty()) return;
  if (const int err = SafeFileOps::RemoveItem(made); err != 0)
    ErrMng::LogError(QStringLiteral("TBackupFile"), QStringLiteral("cannot remove the backup of an edit not done: ") +
                                                        TextFileIO::PathText(made) + " -- " + TextFileIO::ErrnoText(err));
}

// made_ is not archived, so a task restored from the dictionary has no copy to take back until it
// runs.
std::shared_ptr<Dictionary> TBackupFile::ArchiveTask() {
  const fs::path file = ParamF();
  if (file.empty()) return nullptr;
  auto dict = Dictionary::Create();
  dict->SetValue(kClassKey, Variant(true));
  dict->SetValue(kParamFKey, Variant(QByteArray::fromStdString(file.native())));
  return dict;
}

void TBackupFile::InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) {
  // The class key marks a dictionary written by ArchiveTask; without it the current path is kept.
  if (!dict || !dict->HasKey(kClassKey)) return;
  if (dict->HasKey(kParamFKey)) SetParamF(fs::path(dict->Value(kParamFKey).ToText().toStdString()));
}
