/*
 * Turns file error numbers into the engine's codes, and those codes into the text the user sees. A
 * number has to go through LastErrorCode2FileMngErr first, because FileMngErrorText and
 * ShowFileMngError switch on engine codes only. ShowFileMngError builds the text and hands it to
 * the dialog service, and an empty text means that no box opens.
 */
#include "fileops/FileMngErr.h"

#include "core/DialogService.h"
#include "core/ModMessage.h"
#include "messages/MC.h"
#include "osbridge/FileFacts.h"

namespace fs = std::filesystem;

namespace FileMngErr {

namespace {

// The folder that holds the item; a trailing "/" does not count as a component.
fs::path ParentOf(const fs::path& item) {
  // "/a/b/" has an empty last component, so one step gives "/a/b" and the result is "/a". The root
  // is its own parent; the has_relative_path test keeps "/" from looping forever.
  fs::path clean = item;
  while (!clean.has_filename() && clean.has_relative_path()) clean = clean.parent_path();
  return clean.parent_path();
}

}  // namespace

int LastErrorCode2FileMngErr(int errorNumber) {
  switch (errorNumber) {
    case 0: return kDone;
    case kErrParentMissing:
    case kErrMissing: return kMissing;
    case kErrAccessDenied:
    case kErrInUse: return kCannotWrite;
    case kErrInvalidName: return kInvalidParam;
    // Numbers of the form 1000 + errno end here too, so the errno itself no longer reaches the
    // message.
    default: return kOther;
  }
}

QString FileMngErrorText(int code, bool isCopy, const fs::path& source, const fs::path& dest) {
  const QString verb = isCopy ? MC::Copy() : MC::Move();
  const QString sourceName = FileFacts::Name(source);
  const QString destName = FileFacts::Name(dest);
  const QString destFolderName = dest.empty() ? QString() : FileFacts::Name(ParentOf(dest));
  // Asked when the message is built, so code 6 is worded by what stands at dest then, not when the
  // operation began.
  const bool destIsFolder = dest.empty() || FileFacts::IsDirectory(dest);

  QString detail;
  switch (code) {
    case 1:
      // The missing item by name where it is known: a copy can fail on an item that went away
      // while it ran.
      detail = sourceName.isEmpty() ? MC::FillMsg(MC::Msg_FileNotFound())
                                    : MC::FillMsg(MC::Msg_NotFound(), QStringLiteral("「") + sourceName + QStringLiteral("」"));
      break;
    case 2: detail = MC::FillMsg(MC::Msg_InvalidParam()); break;
    case 3:
    case 5: detail = MC::FillMsg(MC::Msg_FileAction_CannotWriteDir(), destName); break;
    case 6:
      detail = MC::FillMsg(destIsFolder ? MC::Msg_FileAction_CannotWriteDir() : MC::Msg_FileAction_CannotWriteFile(),
                           destName);
      break;
    case 4:
    case 9:
    case 10: detail = MC::FillMsg(MC::Msg_FileAction_ReplaceErr(), destFolderName, sourceName); break;
    case 8: detail = MC::FillMsg(MC::Msg_FileAction_CannotMoveInternal(), destFolderName, sourceName); break;
    case 1000: detail = MC::FillMsg(MC::Error()); break;
    default: break;
  }
  if (detail.isEmpty()) return {};
  return MC::FillMsg(MC::Msg_Fail(), verb) + QChar(13) + detail;
}

void ShowFileMngError(int code, bool isCopy, const fs::path& source, const fs::path& dest) {
  const QString text = FileMngErrorText(code, isCopy, source, dest);
  if (text.isEmpty()) return;
  AlertRequest request;
  request.title = MC::Orvel();
  request.message = text;
  request.actionCaption = MC::OK();
  request.iconIndex = ModMessage::kApplicationIcon;
  DialogService::Current()->ShowAlert(request);
}

}  // namespace FileMngErr
