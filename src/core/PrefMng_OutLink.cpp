/*
 * Routes preference messages to ErrMng and LogMng, and turns an unwritable folder into one notice;
 * the set of folders already told is the only state kept here.
 */
#include "core/PrefMng_OutLink.h"

#include "core/DialogService.h"
#include "core/ErrMng.h"
#include "core/LogMng.h"
#include "core/ModMessage.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"

#include <set>

namespace PrefMng_OutLink {

void PrefMng_Error(const QString& message, bool fatal) {
  if (fatal)
    ErrMng::Error(message);
  else
    ErrMng::LogError(QStringLiteral("PrefM"), message);
}

void PrefMng_Log(const QString& message) { LogMng::AddToLog(QStringLiteral("PrefM"), message); }

void PrefMng_FolderNotWritable(const std::filesystem::path& folder) {
  // Every save tries again and fails again; the user hears of it once.
  static std::set<std::filesystem::path> told;
  // insert gives false for a folder already in the set. Paths are compared as written, without
  // resolving links, so two spellings of one folder can each bring a notice.
  if (!told.insert(folder).second) return;
  AlertRequest request;
  request.title = MC::Orvel();
  request.message = MC::FillMsg(MC::Msg_Fail(), MC::Save()) + QChar(13) +
                    MC::FillMsg(MC::Msg_FileAction_CannotWriteDir(), TextFileIO::PathText(folder));
  request.actionCaption = MC::OK();
  request.iconIndex = ModMessage::kWarningIcon;
  DialogService::Current()->ShowNotice(request);
}

}  // namespace PrefMng_OutLink
