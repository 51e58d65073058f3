#include "viewer/OrvelViewersMng.h"

#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerServices.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/PlanePrefs.h"
#include "core/PlanePrefsViewer.h"
#include "core/ModMessage.h"
#include "fileops/OpenApp.h"
#include "files/FList.h"
#include "files/FileTypeMng.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"

#include <system_error>

namespace OrvelViewersMng {
namespace {

bool IsPlanePrefsDocument(const std::filesystem::path& item) {
  return FileTypeMng::GetFileExtension(item).compare(QLatin1String("ppref"), Qt::CaseInsensitive) == 0;
}

void OpenPlanePrefsDocument(const std::filesystem::path& item) {
  const PlanePrefs document(item);
  PlanePrefDebugMng::OpenPlanePrefViewer(&document);
}

// A link that leads nowhere (dangling, or a loop): no program could open it.
bool LeadsNowhere(const std::filesystem::path& item) {
  std::error_code error;
  return !std::filesystem::exists(std::filesystem::status(item, error));
}

OpenResult OpenByKind(const std::filesystem::path& item) {
  if (FolderViewerMng::ViewerMng_IsFolderCanOpenViewer(item))
    return FolderViewerMng::OpenNewFolderViewer(item) ? OpenResult::Handled : OpenResult::NotOpened;
  if (BasicFileInfo::FInfo_IsImageFile(item)) {
    PictureWindowsService::Get()->OpenBackground(FList(item));
    return OpenResult::Handled;
  }
  if (IsPlanePrefsDocument(item)) {
    OpenPlanePrefsDocument(item);
    return OpenResult::Handled;
  }
  if (LeadsNowhere(item)) {
    TellCannotOpen(FileFacts::DisplayName(item));
    return OpenResult::HandOverFailed;
  }
  FList list;
  list.AddFile(item);
  return OpenApp::OpenFileWithPrompt(list, nullptr) ? OpenResult::Handled : OpenResult::HandOverFailed;
}

}  // namespace

OpenResult OpenFolderItemByKind(const std::filesystem::path& item) {
  if (item.empty())
    return OpenResult::NothingToOpen;
  try {
    return OpenByKind(item);
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("OrvelViewersMng.OpenFolderItem"), Exceptions::Message(e));
    return OpenResult::NotOpened;
  }
}

OpenResult OpenFolderItems(const std::vector<std::filesystem::path>& items) {
  if (items.empty())
    return OpenResult::NothingToOpen;
  std::vector<std::filesystem::path> folders;
  FList pictures;
  FList others;
  for (const std::filesystem::path& item : items) {
    if (!BasicFileInfo::IsFolderItemExist(item))
      continue;
    if (FolderViewerMng::ViewerMng_IsFolderCanOpenViewer(item)) {
      folders.push_back(item);
    } else if (BasicFileInfo::FInfo_IsImageFile(item)) {
      pictures.AddFile(item);
    } else if (IsPlanePrefsDocument(item)) {
      OpenPlanePrefsDocument(item);
      return OpenResult::Handled;
    } else if (LeadsNowhere(item)) {
      TellCannotOpen(FileFacts::DisplayName(item));
    } else {
      others.AddFile(item);
    }
  }
  // A folder whose window cannot open is passed over.
  for (const std::filesystem::path& folder : folders)
    FolderViewerMng::OpenNewFolderViewer(folder);
  if (pictures.Count() > 0)
    PictureWindowsService::Get()->OpenBackground(pictures);
  if (others.Count() == 0)
    return OpenResult::Handled;
  return OpenApp::OpenFileWithPrompt(others, nullptr) ? OpenResult::Handled : OpenResult::HandOverFailed;
}

void TellCannotOpen(const QString& name) {
  ModMessage::Msg_ShowMessage(MC::FillMsg(MC::Msg_Fail(), MC::Act_OpenFile()), name, MC::OK(), QString(), ModMessage::kErrorIcon);
}

void TellNoProgramOpened(const QString& name) {
  ModMessage::Msg_ShowMessage(MC::Msg_NoProgramCouldOpen(), name, MC::OK(), QString(), ModMessage::kErrorIcon);
}

void RefreshAllViewers() {
  LogMng::AddToLog(QStringLiteral("OrvelViewersMng"), QStringLiteral("全てのビューアを強制的に再描画します"));
  FolderViewerMng::RefreshAllFolderViewer();
}

}  // namespace OrvelViewersMng
