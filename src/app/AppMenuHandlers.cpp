#include "app/AppMenuHandlers.h"

#include "app/AppServices.h"
#include "app/OrvelApp.h"
#include "app/WinAboutOrvel.h"

#include "core/DialogService.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/ModMessage.h"
#include "fileops/FileAction.h"
#include "fileops/ViewerOptionalFuncsInterface.h"
#include "files/FList.h"
#include "files/OFList.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/OrvelPickUpFolder.h"
#include "files/OrvelViewersMng.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "osbridge/TrashPlaces.h"
#include "picview/WinMPicViewer.h"
#include "themes/ThemeAppHooks.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/OrvelViewersMng.h"
#include "viewer/ViewerBaseWindow.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerServices.h"
#include "widgets/WindowOrder.h"

#include <QFile>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include <unistd.h>

#include <utility>
#include <vector>

namespace AppMenuHandlers {
namespace {

namespace fs = std::filesystem;

const QString kMenuSender = QStringLiteral("App:Menu");

struct Command {
  const char* name;
  OrvelApp::MenuHandler handler;
  // Empty: always available.
  MenuHandlerTable::Availability available = {};
};

// Shows the window and puts it in front, also when it was already visible (show() alone leaves
// a visible window where it is).
void ShowInFront(QWidget* window) {
  window->show();
  window->raise();
  WindowOrder::BringToFront(window);
}

void OpenNewFolderWindow(const fs::path& item) { FolderViewerMng::OpenNewFolderViewer(item); }

// The pickup's name body comes from a translation: it must stay one plain name inside the
// pickups folder, never a path or a step up.
bool IsPlainNameBody(const QString& body) {
  return !body.isEmpty() && body != QLatin1String(".") && body != QLatin1String("..") &&
         !body.contains(QLatin1Char('/')) && !body.contains(QChar(0));
}

bool FileNewPick() {
  const fs::path folder = SpFolders::Pickups();
  if (folder.empty()) throw NilObjectException(QStringLiteral("FileNewPick: no pickups folder"));
  const QString body = MC::DefaultPickupName();
  if (!IsPlainNameBody(body)) {
    ErrMng::LogError(kMenuSender, QStringLiteral("Refused pickup name: ") + body);
    return false;
  }
  const QString name = FileAction::FindName(folder, body, QStringLiteral("pickup"));
  if (name.isEmpty()) return false;
  const std::shared_ptr<ViewerInterface> viewer =
      FolderViewerMng::OpenNewFolderViewer(folder / QFile::encodeName(name).toStdString());
  if (!viewer) return false;
  const std::shared_ptr<OrvelFolder> shown = viewer->Folder();
  if (std::dynamic_pointer_cast<OrvelPickUpFolder>(shown))
    ViewerOptionalFuncsInterface::ViewerOFI_EditName(viewer, shown, MC::NewPickupName_c());
  return false;
}

bool FileNew() {
  const fs::path home = FolderViewerMng::ViewerMng_HomeFolder();
  if (!home.empty()) OrvelViewersMng::OpenFolderItem(home);
  return false;
}

bool ViewGoFolder() {
  const fs::path chosen = SearchService::Get()->OpenSelector(nullptr, SpFolders::HomeFolder());
  if (!chosen.empty()) OpenNewFolderWindow(chosen);
  return true;
}

bool ViewDesktop() {
  OpenNewFolderWindow(QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)).toStdString());
  return true;
}

// Every window, hidden ones too, shown from the back to the front: each comes forward in turn,
// so the one in front ends in front again and the order is kept.
bool WindowShowAll() {
  try {
    const std::vector<QWidget*> windows = WindowOrder::FrontToBackAll();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
      ShowInFront(*it);
    }
  } catch (const std::exception& e) {
    ErrMng::LogError(kMenuSender, e);
  }
  return false;
}

bool ViewFavoriteFolder() {
  const std::shared_ptr<OrvelPickUpFolder> favourites = SpFolders::Favorite();
  if (!favourites) {
    ErrMng::Error(MC::FillMsg(MC::Msg_Fail(), MC::Act_CreateFavolite()));
    return true;
  }
  if (const std::shared_ptr<ViewerInterface> shown = FolderViewerMng::ViewerMng_GetViewerFromFolder(favourites->FolderItem())) {
    shown->Show();
    if (QWidget* window = shown->ViewerWindow()) ShowInFront(window);
    return true;
  }
  // The very object the favourites menu reads, so every window shares its one list.
  ViewerInterface::Create()->Open(favourites);
  return true;
}

bool IsWritableFolder(const fs::path& folder) { return ::access(folder.c_str(), W_OK) == 0; }

bool OptionOpenOrvelLib() {
  if (!ModMessage::Msg_ShowMessage(MC::Msg_App_OpenLib_q(), MC::Msg_App_OpenLibDet(), MC::Open(), MC::Cancel(), 2))
    return true;
  const fs::path library = SpFolders::AppDataFolder();
  if (!IsWritableFolder(library)) {
    AlertRequest notice;
    notice.message = MC::Msg_App_OpenLibNoParmission() + QChar(13) + MC::Msg_App_OpenLibNoParmissionDet();
    notice.actionCaption = MC::OK();
    DialogService::Current()->ShowAlert(notice);
  }
  OpenNewFolderWindow(library);
  return true;
}

bool HelpShowWeb() {
  // The bare home page: no version or anything of the user's in the address.
  WinAboutOrvel::OpenAddress(QUrl(WinAboutOrvel::HomePageAddress()));
  return true;
}

// A command that only shows a window or dialog of a later library's service, with its fixed
// result; it is available only while that service is.
template <class S>
Command ServiceCommand(const char* name, void (S::*show)(), bool result) {
  return {name, [show, result] {
            const std::shared_ptr<S> service = S::Get();
            (service.get()->*show)();
            return result;
          },
          &ServiceAvailable<S>};
}

// A command of the reports' service, available as that command of the service says.
Command ReportsCommand(const char* name, void (ReportsService::*show)(), bool (ReportsService::*available)() const,
                       bool result) {
  Command command = ServiceCommand(name, show, result);
  command.available = [available] { return (ReportsService::Get().get()->*available)(); };
  return command;
}

// A command of the picture output service, available as that command of the service says.
Command OutputCommand(const char* name, void (PictureOutputService::*show)(), PictureOutputService::Command which,
                      bool result) {
  Command command = ServiceCommand(name, show, result);
  command.available = [which] { return PictureOutputService::Get()->CommandAvailable(which); };
  return command;
}

// The commands in the order start-up registers them (OrvelApp::AppMenuItemNames).
std::vector<Command> Commands() {
  return {
      {"FileNew", &FileNew},
      {"FileNewPick", &FileNewPick},
      {"ViewGoHome", [] { OpenNewFolderWindow(FolderViewerMng::ViewerMng_HomeFolder()); return true; }},
      {"ViewPickupFolder", [] { OpenNewFolderWindow(SpFolders::Pickups()); return true; }},
      {"ViewGoFolder", &ViewGoFolder, &ServiceAvailable<SearchService>},
      {"ViewDesktop", &ViewDesktop},
      ServiceCommand("SlidePrefe", &SlideshowService::ShowSlideshowSettings, false),
      {"WindowShowAll", &WindowShowAll},
      // Logging starts with the next logged row, which opens the log window.
      {"ShowLog", [] { LogMng::LogMng_ShouldShowLog = true; return false; }},
      ReportsCommand("ShowMemWin", &ReportsService::ShowMemoryWindow, &ReportsService::MemoryWindowAvailable, false),
      {"ViewComputer", [] { OpenNewFolderWindow(FolderViewerMng::ViewerMng_Computerfolder()); return true; }},
      ServiceCommand("MAppPref", &PrefsService::ShowPreferences, false),
      {"ShowCashView", [] { WinMPicViewer::Instance(); return false; }},
      OutputCommand("FilePaper", &PictureOutputService::ShowPageSetup, PictureOutputService::Command::Printing, false),
      {"ViewFavoriteFolder", &ViewFavoriteFolder},
      OutputCommand("EditClipBoard", &PictureOutputService::ShowClipboardWindow,
                    PictureOutputService::Command::Clipboard, false),
      {"AppleAbout", [] { WinAboutOrvel::Instance()->ShowAsNormalAbout(); return false; }},
      {"ViewCustomiseToolBar", [] { OpenNewFolderWindow(SpFolders::ToolBarScripts()); return true; }},
      {"OptionOpenOrvelLib", &OptionOpenOrvelLib},
      ServiceCommand("OptionOpenSandbox", &SandboxService::OpenSandbox, true),
      ReportsCommand("AppleVerCheck", &ReportsService::CheckVersion, &ReportsService::VersionCheckAvailable, true),
      ReportsCommand("HelpSendComment", &ReportsService::SendComment, &ReportsService::CommentAvailable, true),
      {"HelpShowWeb", &HelpShowWeb},
      {"ViewGoTrash", [] { OpenNewFolderWindow(TrashPlaces::HomeTrash() / "files"); return true; }},
  };
}

std::shared_ptr<FList> ActiveFiles() {
  auto files = std::make_shared<FList>();
  QWidget* window = GetActiveDocumentWindow();
  if (!window) return files;
  if (dynamic_cast<ViewerBaseWindow*>(window)) {
    const std::shared_ptr<ViewerInterface> viewer = FolderViewerMng::GetFrontViewer();
    if (!viewer) return files;
    const std::shared_ptr<OFList> selection = viewer->Selection();
    if (selection && selection->Count() > 0) {
      for (int64_t i = 0; i < selection->Count(); ++i)
        if (const std::shared_ptr<OrvelFile> file = selection->GetFileAtIndex(i)) files->AddFile(file->FolderItem());
    } else {
      files->AddFile(viewer->Folder()->FolderItem());
    }
    files->Update();
    return files;
  }
  const std::shared_ptr<PictureWindowsService> pictures = PictureWindowsService::Get();
  if (pictures->IsPictureViewerWindow(window)) {
    const fs::path file = pictures->FileOf(window);
    if (!file.empty()) files->AddFile(file);
  }
  return files;
}

// The theme change repaints the folder viewers and the picture viewer windows.
class ShellRefresh : public WindowsRefreshService {
 public:
  bool IsAvailable() const override { return true; }
  void RefreshAll() override { AppMenuHandlers::RefreshAll(); }
};

}  // namespace

void Install() {
  for (const Command& command : Commands())
    OrvelApp::SetAppMenuAction(QString::fromLatin1(command.name), command.handler, command.available);
  WindowsRefreshService::Install(std::make_shared<ShellRefresh>()).KeepForRun();
}

bool Run(const QString& name) {
  for (const Command& command : Commands())
    if (name == QLatin1String(command.name)) return (!command.available || command.available()) && command.handler();
  return false;
}

QWidget* GetActiveDocumentWindow() {
  // FrontToBack lists ordinary windows, dialogs and sheets only; floating helpers never appear.
  const std::vector<QWidget*> windows = WindowOrder::FrontToBack();
  if (windows.empty()) return nullptr;
  QWidget* front = windows.front();
  return front->windowType() == Qt::Window ? front : nullptr;
}

std::shared_ptr<FList> GetActiveFiles() {
  try {
    return ActiveFiles();
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("App"), e);
    return nullptr;
  }
}

void RefreshAll() {
  LogMng::AddToLog(QStringLiteral("OrvelApp"), QStringLiteral("アプリケーションを強制的に再描画します"));
  // Every viewer's window is made again; the new ones come back in the order the old ones stood,
  // the window the user was in at the front with the focus.
  const WindowOrder::KeptOrder order;
  OrvelViewersMng::RefreshAllViewers();
  PictureWindowsService::Get()->RefreshAll();
}

}  // namespace AppMenuHandlers
