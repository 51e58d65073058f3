// FileAction's rename of one item to a name the user typed. Kept apart from the other helpers
// because it is the one that talks to the user.
#include "fileops/FileAction.h"

#include "core/FileNameText.h"
#include "core/ModMessage.h"
#include "core/StringUtil.h"
#include "core/TextFileIO.h"
#include "fileops/FileMngErr.h"
#include "fileops/SafeFileOps.h"
#include "fileops/VolumeWrite.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "tasks/JobFailures.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace FileAction {

namespace {

// Other programs may take the free name between the search and the rename; each time that
// happens the search runs again, this many times at most.
constexpr int kRenameAttempts = 100;

std::mutex gRenameMutex;
RenameFunction gRename;

int RenameNoReplace(const fs::path& from, const fs::path& to) {
  RenameFunction rename;
  {
    std::lock_guard lock(gRenameMutex);
    rename = gRename;
  }
  return rename ? rename(from, to) : SafeFileOps::RenameNoReplace(from, to);
}

bool SameItem(const fs::path& a, const fs::path& b) {
  struct stat sa {};
  struct stat sb {};
  return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The refusal detail for a name the system does not allow, or "" for an allowed one. The dot
// rule comes first, so "../x" is refused as a dot name.
QString RefusalDetail(const QString& name) {
  if (name.startsWith(QLatin1Char('.'))) return MC::Msg_FileAction_CannotStartWithDot();
  // A "/" would walk the path and move the item elsewhere; NUL would cut the name short.
  if (name.contains(QLatin1Char('/')) || name.contains(QChar(0))) return MC::Msg_FileAction_CannotUseSlash();
  if (name.contains(QLatin1Char(':'))) return MC::Msg_FileAction_CannotUseColon();
  return {};
}

// A name's bytes, its kept bytes put back; a surrogate that stands for no byte (pasted) becomes
// U+FFFD.
std::string Bytes(const QString& text) {
  return FileNameText::Bytes(text).value_or(QFile::encodeName(text).toStdString());
}

}  // namespace

bool ShowNameRefusal(const QString& name) {
  const QString refusal = RefusalDetail(name);
  if (refusal.isEmpty()) return false;
  ModMessage::Msg_ShowMessage(MC::Msg_FileAction_CannotUseThisName(), refusal, MC::OK(), QString(),
                              ModMessage::kErrorIcon);
  return true;
}

void SetRenameFunctionForTest(RenameFunction rename) {
  std::lock_guard lock(gRenameMutex);
  gRename = std::move(rename);
}

int SetFileNameWithUI(const fs::path& itemIn, const QString& newName) {
  fs::path item = itemIn;
  if (!item.empty() && !item.has_filename()) item = item.parent_path();  // "dir/" names dir
  // An item its volume has not answered for yet is renamed too: the rename finds out.
  if (FileFacts::IsMissing(item)) return FileMngErr::kInvalidParam;
  if (FileFacts::IsLocked(item)) return FileMngErr::kCannotWrite;

  // The name as a field shows it for editing; what the user left of it keeps its own bytes.
  const QString currentText = FileNameText::Text(item.filename().native());
  const QString currentName = FileNameText::Shown(currentText);
  // The name may come as shown, or as text with its kept bytes (a field that keeps them itself).
  const bool caseOnly = StringUtil::Equals(currentName, newName) || StringUtil::Equals(currentText, newName);
  if (caseOnly && (currentName == newName || currentText == newName)) return 0;
  if (newName.isEmpty()) return FileMngErr::kInvalidParam;
  // A trash's folder or the settings folder under another name breaks the desktop's Trash or
  // loses the program's settings.
  if (SpFolders::IsReserved(item)) {
    ModMessage::Msg_ShowMessage(MC::Msg_FileAction_CannotRenameReserved(), MC::Msg_FileAction_ReservedDetail(),
                                MC::OK(), QString(), ModMessage::kErrorIcon);
    return FileMngErr::kInvalidParam;
  }
  // An entry of a trash under another name would part from its record; told naming the item.
  if (RefusedInTrash(MC::Change(), item)) return FileMngErr::kInvalidParam;

  if (ShowNameRefusal(newName)) return FileMngErr::kInvalidParam;

  // The body and extension split at the last ".", so "name." asks for "name". A name that holds
  // its kept bytes itself says where each one stands: it is taken as it is.
  const QString wanted = FileNameText::HasKeptBytes(newName) ? newName : FileNameText::Edited(currentText, newName);
  const qsizetype dot = wanted.lastIndexOf(QLatin1Char('.'));
  const std::string body = Bytes(dot < 0 ? wanted : wanted.left(dot));
  const std::string extension = dot < 0 ? std::string() : Bytes(wanted.mid(dot + 1));

  const fs::path parent = item.parent_path();
  // The name search and the rename, on the item's volume (VolumeWrite): 0 here when the rename
  // is on its way; a failure is told when it lands.
  struct Renamed {
    int err = 0;
    std::string target;
  };
  const auto rename = [item, parent, body, extension, caseOnly, wanted] {
    // A change of letter case keeps the typed name; on a case-sensitive file system that name
    // may still belong to another item, which the no-replace rename below finds.
    Renamed renamed{0, caseOnly ? Bytes(wanted) : FindName(parent, body, extension)};
    for (int attempt = 0; attempt < kRenameAttempts; ++attempt) {
      if (renamed.target.empty()) {
        renamed.err = ENOENT;
        break;
      }
      const fs::path destination = parent / renamed.target;
      renamed.err = RenameNoReplace(item, destination);
      if (renamed.err != EEXIST) break;
      // The same item under another case: a case-insensitive file system renames it in place.
      if (SameItem(item, destination)) {
        renamed.err = std::rename(item.c_str(), destination.c_str()) == 0 ? 0 : errno;
        break;
      }
      renamed.target = FindName(parent, body, extension);
    }
    return renamed;
  };
  // The rename's code, known here when it ran at once.
  const auto code = std::make_shared<int>(0);
  VolumeWrite::Run<Renamed>(MC::Change(), item, rename, [item, newName, code](const Renamed& renamed) {
    if (renamed.err == 0) return;
    *code = FileMngErr::LastErrorCode2FileMngErr(LastErrorCode(renamed.err));
    // Told as the renamer tells a row it could not rename: the item, the name it was to get and
    // the system's reason.
    const QString tried =
        renamed.target.empty() ? newName : FileNameText::Shown(FileNameText::Text(renamed.target));
    JobFailures::Tell(MC::Change(),
                      {TaskOutcome::SystemError(renamed.err, TextFileIO::PathText(item) + QStringLiteral(" → ") + tried)});
  });
  return *code;
}

}  // namespace FileAction
