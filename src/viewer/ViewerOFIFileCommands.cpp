// The file commands of ViewerOptionalFuncsInterface: new folder, reveal, open the referred
// item's folder, trash, paste or drop a picture as a file, duplicate.
#include "viewer/ViewerOptionalFuncsInterface.h"

#include "viewer/FolderViewerMng.h"
#include "viewer/OrvelGraphicsExporterIF.h"
#include "viewer/OrvelImgSaveMng.h"
#include "viewer/OrvelViewersMng.h"
#include "viewer/SavePictureStep.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerOFICallbacks.h"
#include "viewer/ViewerServices.h"

#include "core/AppPref.h"
#include "core/ErrMng.h"
#include "core/MivoCallback.h"
#include "core/ModMessage.h"
#include "core/TextFileIO.h"
#include "fileops/CopyMoveExecutor.h"
#include "fileops/FileAction.h"
#include "fileops/FileMngErr.h"
#include "fileops/SafeFileOps.h"
#include "fileops/VolumeWrite.h"
#include "files/OFList.h"
#include "files/OrvelComputerFolder.h"
#include "files/OrvelDesktopFolder.h"
#include "files/OrvelFolder.h"
#include "files/OrvelPickUpFolder.h"
#include "files/OrvelTrashFolder.h"
#include "messages/MC.h"
#include "osbridge/AliasMng.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/NSWorkSpace.h"
#include "osbridge/VolumeFacts.h"
#include "tasks/JobFailures.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

#include <algorithm>

namespace ViewerOptionalFuncsInterface {
namespace {

namespace fs = std::filesystem;

const QString kFileSender = QStringLiteral("ViewerOFI");
const QString kContentsChanged = QStringLiteral("ContentsChanged");
const QString kPasteSettingsKey = QStringLiteral("ViewerOFI_PasteImg:ExporterSettings");

// Names made from messages, translations and callers become path components: one plain name
// only, never a path or a step up. A refusal is logged.
bool IsOneName(const std::string& name) {
  const bool plain = !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
                     name.find('\0') == std::string::npos;
  if (!plain)
    ErrMng::LogError(kFileSender, QStringLiteral("Refused name: ") + QFile::decodeName(QByteArray::fromStdString(name)));
  return plain;
}

// The viewer's folder on disk when it exists, else nil.
fs::path ExistingFolderItem(const ViewerPtr& viewer) {
  const std::shared_ptr<OrvelFolder> folder = viewer->Folder();
  if (!folder->Exists())
    return {};
  return folder->FolderItem();
}

// A free name for body + extension in the folder; "" when there is none.
std::string FreeName(const fs::path& folder, const std::string& body, const QString& extension) {
  return FileAction::FindName(folder, body, extension.toStdString());
}

// MC::CopyOf filled with the name's body, then "." and its extension, byte for byte: a name
// that is not valid UTF-8 keeps its bytes. "" when the message has no single place for it.
std::string CopyName(const std::string& name) {
  std::string body;
  std::string extension;
  FileAction::SplitName(name, body, extension);
  const QStringList parts = MC::FillMsg(MC::CopyOf(), QString(QChar(u'\0'))).split(QChar(u'\0'));
  if (parts.size() != 2)
    return {};
  std::string copy = parts[0].toStdString() + body + parts[1].toStdString();
  if (!extension.empty())
    copy += "." + extension;
  return copy;
}

// Tells the user that job could not write the picture file, with the write's reason (else the
// system's).
void TellNotWritten(const QString& job, const fs::path& file, const TaskOutcome& outcome) {
  QString reason = outcome.reason;
  if (reason.isEmpty()) reason = SavePictureStep::WhyNotWritable(file);
  if (reason.isEmpty()) reason = MC::Error();
  JobFailures::Tell(job, {TaskOutcome::Failed(reason, TextFileIO::PathText(file))});
}

// Writes picture as a new file "NewImg" in folder, of the exporter's type, while the user waits
// (the window repaints, Escape stops it); a name taken moves on to the next free one, found by
// the write's step on its worker (a folder on a volume that may not answer is not listed here).
// The file written; nil when none was (a failure told under job).
fs::path WriteNew(const QString& job, const QImage& picture, const fs::path& folder,
                  const std::shared_ptr<OrvelGraphicsExporterIF>& exporter) {
  const std::string name = FileAction::FirstName("NewImg", exporter->DefaultExtension().toStdString());
  fs::path written;
  const TaskOutcome outcome = OrvelImgSaveMng::WriteWhileWaiting(picture, folder / name, exporter, true, {}, &written);
  if (outcome.IsFailed())
    TellNotWritten(job, folder / name, outcome);
  return written;
}

// Copies item to the free path copy, whole or not at all; what could not be done goes to failures.
bool CopyWhole(const fs::path& item, const fs::path& copy, std::vector<TaskOutcome>& failures) {
  try {
    CopyMoveExecutor copier(std::make_shared<CopyMoveAction>(item, copy, true));
    if (copier.Execute() == FileMngErr::kDone)
      return true;
    failures.insert(failures.end(), copier.GetFailures().begin(), copier.GetFailures().end());
  } catch (const std::exception&) {
    failures.push_back(TaskOutcome::Failed(std::current_exception(), TextFileIO::PathText(item)));
  }
  return false;
}

// The exporter for a stored settings text; one it cannot read falls back to PNG.
std::shared_ptr<OrvelGraphicsExporterIF> PasteExporter(const QString& settings) {
  try {
    return PictureOutputService::Get()->MakeExporter(settings);
  } catch (const RuntimeException& e) {
    ErrMng::LogError(kFileSender, QStringLiteral("PasteImg: stored settings unreadable, PNG used -- ") + e.Message());
    return PictureOutputService::Get()->MakeExporter(QStringLiteral("PNG"));
  }
}

}  // namespace

bool ViewerOFI_CreateFolder(const ViewerPtr& viewer, const QString& name) {
  if (!viewer)
    return false;
  const fs::path folder = ExistingFolderItem(viewer);
  if (folder.empty() || !IsOneName(name.toStdString()) || FileAction::RefusedInTrash(MC::Act_CreateFolder(), folder))
    return false;
  // The name search and the new folder, on the folder's volume; the window goes on meanwhile.
  struct Made {
    std::string name;  // "" when no name was free
    int error = 0;
    bool folder = false;
  };
  const auto write = [folder, body = name.toStdString()] {
    Made made;
    made.name = FreeName(folder, body, QString());
    if (made.name.empty())
      return made;
    made.error = SafeFileOps::MakeFolder(folder / made.name);
    made.folder = made.error == 0 && FileFacts::IsDirectory(folder / made.name);
    return made;
  };
  // Whether the folder was made: known here when the change ran at once.
  const auto made = std::make_shared<bool>(false);
  const std::weak_ptr<ViewerInterface> weak = viewer;
  VolumeWrite::Run<Made>(MC::Act_CreateFolder(), folder, write, [weak, folder, made](const Made& result) {
    if (result.error != 0)
      JobFailures::Tell(MC::Act_CreateFolder(),
                        {TaskOutcome::SystemError(result.error, TextFileIO::PathText(folder / result.name))});
    *made = result.folder;
    // Selected once the window, if it still shows the folder, lists it.
    const ViewerPtr shown = weak.lock();
    if (!result.folder || !shown || shown->Folder()->FolderItem() != folder)
      return;
    shown->Folder()->AddEventListener(
        ViewerOFICallbacks::CreateCallback_CreateFolder(shown, QString::fromStdString(result.name)), kContentsChanged);
  });
  return *made;
}

bool ViewerOFI_CreateFolder(const ViewerPtr& viewer) { return ViewerOFI_CreateFolder(viewer, MC::DefautlFolderName()); }

void ViewerOFI_ShowInFinder(const ViewerPtr& viewer) {
  if (!viewer)
    return;
  const std::shared_ptr<CocoaLibMod::NSWorkSpace> workspace = CocoaLibMod::NSWorkSpace::sharedWorkspace();
  const std::shared_ptr<OFList> selection = viewer->Selection();
  if (selection->Count() == 0) {
    const fs::path folder = ExistingFolderItem(viewer);
    if (!folder.empty() && folder.has_parent_path() && folder != folder.root_path() &&
        !workspace->selectFileInFileViewerRootedAtPath({}, folder.parent_path()))
      OrvelViewersMng::TellNoProgramOpened(FileFacts::DisplayName(folder.parent_path()));
    return;
  }
  for (int64_t i = 0; i < selection->Count(); ++i) {
    const std::shared_ptr<OrvelFile> entry = selection->GetFileAtIndex(i);
    if (!entry || !entry->Exists())
      continue;
    const fs::path item = entry->FolderItem();
    if (!item.has_parent_path() || item == item.root_path())
      continue;
    if (!workspace->selectFileInFileViewerRootedAtPath(item, item.parent_path())) {
      // One message for the whole selection: whatever failed once fails for the rest.
      OrvelViewersMng::TellNoProgramOpened(FileFacts::DisplayName(item));
      return;
    }
  }
}

void ViewerOFI_ShowRoot(const ViewerPtr& viewer) {
  if (!viewer)
    return;
  const std::shared_ptr<OFList> selection = viewer->Selection();
  const bool inPickup = std::dynamic_pointer_cast<OrvelPickUpFolder>(viewer->Folder()) != nullptr;
  for (int64_t i = 0; i < selection->Count(); ++i) {
    const std::shared_ptr<OrvelFile> entry = selection->GetFileAtIndex(i);
    if (!entry || !entry->Exists())
      continue;
    fs::path target = entry->FolderItem();  // a pickup entry's referred item
    if (FileFacts::IsAlias(target)) {
      // A link in a plain folder is its own item: the command is about where it leads.
      target = AliasMng::ResolveAliasFile(target, false);
      if (target.empty())
        continue;
    } else if (!inPickup) {
      continue;
    }
    if (!target.has_parent_path() || target == target.root_path())
      continue;
    const std::shared_ptr<ViewerInterface> opened = FolderViewerMng::OpenNewFolderViewer(target.parent_path());
    if (!opened)
      return;
    const std::shared_ptr<OrvelFolder> folder = opened->Folder();
    for (int64_t n = 1; n <= folder->Count(); ++n) {
      const std::shared_ptr<OrvelFile> candidate = folder->GetContentsAtNum(n);
      if (!candidate || !candidate->Exists() || candidate->FolderItem().filename() != target.filename())
        continue;
      if (opened->SelectAtNum(n, false, true))
        opened->Redraw();
      break;
    }
    return;
  }
}

bool ViewerOFI_TrashAll(const ViewerPtr& viewer) {
  if (!viewer)
    return false;
  const std::shared_ptr<OFList> selection = viewer->Selection();
  std::vector<fs::path> items;
  for (int64_t i = 0; i < selection->Count(); ++i) {
    const std::shared_ptr<OrvelFile> entry = selection->GetFileAtIndex(i);
    if (!entry || !entry->Exists())
      continue;
    if (std::dynamic_pointer_cast<OrvelTrashFolder>(entry) || std::dynamic_pointer_cast<OrvelDesktopFolder>(entry) ||
        std::dynamic_pointer_cast<OrvelComputerFolder>(entry))
      continue;
    const fs::path item = entry->FolderItem();
    if (item.has_parent_path() && item != item.root_path())
      items.push_back(item);
  }
  if (items.empty())
    return false;
  const int code = FileAction::MoveFilesToTrashWithUI(items);
  if (code != 0)
    ErrMng::LogError(kFileSender, QStringLiteral("ERR@TrashAll,ErrCode=") + QString::number(code));
  return true;
}

bool ViewerOFI_PasteImg(const ViewerPtr& viewer, bool withSettings) {
  if (!viewer)
    return false;
  // Qt's reader limit keeps an absurd clipboard picture from being decoded.
  const QImage picture = QGuiApplication::clipboard()->image();
  if (picture.isNull())
    return false;
  const fs::path folder = ExistingFolderItem(viewer);
  if (folder.empty() || FileAction::RefusedInTrash(MC::Paste(), folder))
    return false;
  QString settings = withSettings ? AppPref::AppPref_GetPref(kPasteSettingsKey) : QString();
  if (settings.isEmpty())
    settings = QStringLiteral("PNG");
  const std::shared_ptr<OrvelGraphicsExporterIF> exporter = PasteExporter(settings);
  exporter->IsFormatChangableInSettingsDialog = true;
  exporter->IsSizeChangableInSettingsDialog = true;
  if (withSettings && exporter->HasSettingsDialog() && !exporter->RequestSettings(picture, viewer->ViewerWindow()))
    return false;
  const fs::path written = WriteNew(MC::Paste(), picture, folder, exporter);
  if (written.empty())
    return false;
  if (withSettings)
    AppPref::AppPref_SetPref(kPasteSettingsKey, exporter->SettingsDescription());
  viewer->Folder()->AddEventListener(
      ViewerOFICallbacks::CreateCallback_PasteImg(viewer, QString::fromStdString(written.filename().native())),
      kContentsChanged);
  return true;
}

bool ViewerOFI_CreateImgFile(const ViewerPtr& viewer, const QImage& picture) {
  if (!viewer || picture.isNull())
    return false;
  const fs::path folder = ExistingFolderItem(viewer);
  if (folder.empty() || FileAction::RefusedInTrash(MC::Act_CreateImg(), folder))
    return false;
  return !WriteNew(MC::Act_CreateImg(), picture, folder, PictureOutputService::Get()->MakeExporter(QStringLiteral("PNG")))
              .empty();
}

bool ViewerOFI_Duplicate(const ViewerPtr& viewer) {
  if (!viewer)
    return false;
  const fs::path folder = ExistingFolderItem(viewer);
  if (folder.empty())
    return false;
  const std::vector<fs::path> items = viewer->Selection()->GetFileList().GetFiles();
  for (const fs::path& item : items)
    if (FileAction::RefusedInTrash(MC::Duplicate(), item.parent_path()))
      return false;
  // The count, the names and the copies, on the folder's volume; the window goes on meanwhile.
  struct Copies {
    bool tooMany = false;
    QStringList made;
    std::vector<TaskOutcome> failures;
  };
  const auto write = [items] {
    Copies copies;
    constexpr int64_t kLimit = 10000;
    int64_t total = 0;
    for (const fs::path& item : items) {
      total += BasicFileInfo::FInfo_CountFile(item, kLimit);
      if (total >= kLimit) {
        copies.tooMany = true;
        return copies;
      }
    }
    for (const fs::path& item : items) {
      const std::string copyName = CopyName(item.filename().string());
      if (!IsOneName(copyName))
        continue;
      const fs::path parent = item.parent_path();
      const std::string free = FreeName(parent, copyName, QString());
      if (free.empty())
        continue;
      if (CopyWhole(item, parent / free, copies.failures))
        copies.made << QFile::decodeName(QByteArray::fromStdString(free));
    }
    return copies;
  };
  // The copies go beside their items: on the thread of a volume that may not answer holding
  // any of them (a pickup's items may lie anywhere).
  const VolumeFacts::MountTable table;
  const auto slow = std::find_if(items.begin(), items.end(), [&](const fs::path& item) { return table.MayNotAnswer(item); });
  const fs::path route = slow == items.end() ? folder : *slow;
  const auto madeAny = std::make_shared<bool>(false);
  const std::weak_ptr<ViewerInterface> weak = viewer;
  VolumeWrite::Run<Copies>(MC::Duplicate(), route, write, [weak, folder, madeAny](const Copies& copies) {
    if (copies.tooMany) {
      ModMessage::Msg_ShowMessage(MC::FillMsg(MC::Msg_Cannot(), MC::Duplicate()), MC::Msg_FileAction_TooManyFile(),
                                  MC::OK(), QString(), ModMessage::kErrorIcon);
      return;
    }
    *madeAny = !copies.made.isEmpty();
    // The copies are what the user works on next: selected once the folder lists them, when the
    // window still shows it.
    const ViewerPtr shown = weak.lock();
    if (*madeAny && shown && shown->Folder()->FolderItem() == folder)
      shown->Folder()->AddEventListener(ViewerOFICallbacks::CreateCallback_SelectMade(shown, copies.made),
                                        kContentsChanged);
    JobFailures::Tell(MC::Duplicate(), copies.failures);
  });
  return *madeAny;
}

}  // namespace ViewerOptionalFuncsInterface
