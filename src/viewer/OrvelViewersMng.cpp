#include "viewer/OrvelViewersMng.h"

#include "viewer/FolderViewerMng.h"
#include "viewer/OpenFailures.h"
#include "viewer/ViewerServices.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/PlanePrefs.h"
#include "core/PlanePrefsViewer.h"
#include "core/ModMessage.h"
#include "core/TextFileIO.h"
#include "tasks/JobFailures.h"
#include "fileops/OpenApp.h"
#include "files/FList.h"
#include "files/FileTypeMng.h"
#include "files/ListedPresence.h"
#include "files/OrvelFolderMng.h"
#include "messages/MC.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/OSLib.h"
#include "osbridge/VolumeFacts.h"

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvelViewersMng {
namespace {

bool IsPlanePrefsDocument(const std::filesystem::path& item) {
  return FileTypeMng::GetFileExtension(item).compare(QLatin1String("ppref"), Qt::CaseInsensitive) == 0;
}

void OpenPlanePrefsDocument(const std::filesystem::path& item) {
  const PlanePrefs document(item);
  PlanePrefDebugMng::OpenPlanePrefViewer(&document);
}

// Files for an application: one that no application opens is told; the others go to the one
// the user picks, and a launch that fails is told for each of them.
OpenResult OpenWithApplication(const std::vector<std::filesystem::path>& files) {
  FList openable;
  for (const std::filesystem::path& file : files) {
    if (OpenApp::AppsForFolderItem(file).empty())
      TellCannotOpen(TaskOutcome::Failed(MC::Msg_NoProgramCouldOpen(), TextFileIO::PathText(file)));
    else
      openable.AddFile(file);
  }
  if (openable.Count() == 0)
    return OpenResult::HandOverFailed;
  QString whyNot;
  if (OpenApp::OpenFileWithPrompt(openable, nullptr, &whyNot))
    return OpenResult::Handled;
  if (whyNot.isEmpty())
    whyNot = MC::Msg_NoProgramCouldOpen();
  for (const std::filesystem::path& file : openable.GetFiles())
    TellCannotOpen(TaskOutcome::Failed(whyNot, TextFileIO::PathText(file)));
  return OpenResult::HandOverFailed;
}

// The system's error number for a read of item, links followed; 0 when it may be read.
int ReadRefusal(const std::filesystem::path& item) {
  struct stat st {};
  if (::stat(item.c_str(), &st) != 0)
    return errno;
  if (S_ISDIR(st.st_mode)) {
    DIR* folder = ::opendir(item.c_str());
    if (!folder)
      return errno;
    ::closedir(folder);
    return 0;
  }
  // A pipe, a socket or a device is not the system's to refuse (a socket's open fails with
  // words about a device): what it is, is told where it is opened as what it is named.
  if (!S_ISREG(st.st_mode))
    return 0;
  // Without waiting: a pipe opens at once.
  const int fd = ::open(item.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return errno;
  ::close(fd);
  return 0;
}

// An item on a volume that has not answered what it is, not named as a picture (which the viewer
// finds out about), is opened as what it is once the volume answers: a folder in a window, a
// file by its application. The user is told if no answer comes.
bool OpensWhenAnswered(const std::filesystem::path& item) {
  return FolderViewerMng::ViewerMng_OpensWhenAnswered(item, "open", [item] { OpenFolderItem(item); });
}

OpenResult OpenByKind(const std::filesystem::path& item) {
  if (FolderViewerMng::ViewerMng_IsFolderCanOpenViewer(item)) {
    if (const TaskOutcome refused = WhyCannotOpen(item); refused.IsFailed()) {
      TellCannotOpen(refused);
      return OpenResult::NotOpened;
    }
    return FolderViewerMng::OpenNewFolderViewer(item) ? OpenResult::Handled : OpenResult::NotOpened;
  }
  // What the system refuses reaches no viewer and no application.
  if (const TaskOutcome refused = WhyCannotOpen(item); refused.IsFailed()) {
    TellCannotOpen(refused);
    return OpenResult::HandOverFailed;
  }
  if (BasicFileInfo::FInfo_IsImageFile(item)) {
    PictureWindowsService::Get()->OpenBackground(FList(item));
    return OpenResult::Handled;
  }
  if (IsPlanePrefsDocument(item)) {
    OpenPlanePrefsDocument(item);
    return OpenResult::Handled;
  }
  if (OpensWhenAnswered(item))
    return OpenResult::Handled;
  return OpenWithApplication({item});
}

OpenResult OpenByKinds(const std::vector<std::filesystem::path>& items) {
  std::vector<std::filesystem::path> folders;
  FList pictures;
  std::vector<std::filesystem::path> others;
  const std::vector<TaskOutcome> notThere = WhyNotThere(items);
  for (size_t i = 0; i < items.size(); ++i) {
    const std::filesystem::path& item = items[i];
    // What the system refuses reaches no window and no application.
    if (const TaskOutcome refused = notThere[i].IsFailed() ? notThere[i] : WhyCannotOpen(item); refused.IsFailed()) {
      TellCannotOpen(refused);
    } else if (FolderViewerMng::ViewerMng_IsFolderCanOpenViewer(item)) {
      if (BasicFileInfo::IsFolderItemExist(item))
        folders.push_back(item);
    } else if (BasicFileInfo::FInfo_IsImageFile(item)) {
      pictures.AddFile(item);
    } else if (IsPlanePrefsDocument(item)) {
      OpenPlanePrefsDocument(item);
      return OpenResult::Handled;
    } else if (!OpensWhenAnswered(item)) {
      others.push_back(item);
    }
  }
  // A folder whose window cannot open is passed over.
  for (const std::filesystem::path& folder : folders)
    FolderViewerMng::OpenNewFolderViewer(folder);
  if (pictures.Count() > 0)
    PictureWindowsService::Get()->OpenBackground(pictures);
  if (others.empty())
    return OpenResult::Handled;
  return OpenWithApplication(others);
}

}  // namespace

TaskOutcome WhyCannotOpen(const std::filesystem::path& item) {
  if (OrvelFolderMng::IsPickupName(item))
    return TaskOutcome::Done();
  // On a volume that may not answer, the main thread does not wait for the look: an item not yet
  // answered for is not refused here, and what opens it finds out.
  const int error =
      VolumeFacts::Ask<int>(item, "read refusal", [item] { return ReadRefusal(item); }).value_or(0);
  return error != 0 ? TaskOutcome::SystemError(error, TextFileIO::PathText(item)) : TaskOutcome::Done();
}

std::vector<TaskOutcome> WhyNotThere(const std::vector<std::filesystem::path>& items) {
  // Folders on a volume that may not answer are not read here: WhyCannotOpen asks for their items.
  const VolumeFacts::MountTable table;
  std::vector<std::string> natives;
  std::vector<size_t> looked;  // the position in items of each of natives
  natives.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    if (table.MayNotAnswer(items[i]))
      continue;
    natives.push_back(items[i].native());
    looked.push_back(i);
  }
  const std::vector<int> missing = ListedPresence::Missing(natives);
  std::vector<int> errors(items.size(), 0);
  for (size_t n = 0; n < looked.size(); ++n)
    errors[looked[n]] = missing[n];
  std::vector<TaskOutcome> refusals(items.size());
  std::map<int, QString> reasons;
  for (size_t i = 0; i < items.size(); ++i) {
    if (errors[i] == 0 || OrvelFolderMng::IsPickupName(items[i]))
      continue;
    auto [reason, fresh] = reasons.try_emplace(errors[i]);
    if (fresh)
      reason->second = TextFileIO::ErrnoText(errors[i]);
    refusals[i] = TaskOutcome::Failed(reason->second, TextFileIO::PathText(items[i]));
  }
  return refusals;
}

OpenResult OpenFolderItemByKind(const std::filesystem::path& item) {
  if (item.empty())
    return OpenResult::NothingToOpen;
  OpenFailures failures;
  OpenResult result = OpenResult::NotOpened;
  try {
    result = OpenByKind(item);
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("OrvelViewersMng.OpenFolderItem"), Exceptions::Message(e));
    TellCannotOpen(TaskOutcome::Failed(std::current_exception(), TextFileIO::PathText(item)));
  }
  failures.Tell();
  return result;
}

OpenResult OpenFolderItems(const std::vector<std::filesystem::path>& items) {
  if (items.empty())
    return OpenResult::NothingToOpen;
  OpenFailures failures;
  const OpenResult result = OpenByKinds(items);
  failures.Tell();
  return result;
}

void TellCannotOpen(const TaskOutcome& failure) {
  if (OpenFailures* gathering = OpenFailures::Gathering())
    gathering->Add(failure);
  else
    JobFailures::Tell(MC::Act_OpenFile(), {failure});
}

void TellCannotOpen(const std::filesystem::path& item) {
  TaskOutcome refused = WhyCannotOpen(item);
  if (!refused.IsFailed())
    refused = TaskOutcome::Failed(OSLib::WhyCannotOpenAsPicture(item), TextFileIO::PathText(item));
  TellCannotOpen(refused);
}

void TellShownInPart(const TaskOutcome& shown, QWidget* window) {
  // Inside a gathering command this one hands it on; alone, it tells at once.
  OpenFailures failures;
  failures.AddShownInPart(shown, window);
  failures.Tell();
}

void TellNoProgramOpened(const QString& name) {
  ModMessage::Msg_ShowMessage(MC::Msg_NoProgramCouldOpen(), name, MC::OK(), QString(), ModMessage::kErrorIcon);
}

void RefreshAllViewers() {
  LogMng::AddToLog(QStringLiteral("OrvelViewersMng"), QStringLiteral("全てのビューアを強制的に再描画します"));
  FolderViewerMng::RefreshAllFolderViewer();
}

}  // namespace OrvelViewersMng
