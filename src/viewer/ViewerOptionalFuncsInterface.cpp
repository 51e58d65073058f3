/*
 * Runs folder viewer commands by reading the viewer's selection, folder or tab status and passing
 * the work to the services that own windows, dialogs and file writes. Opening is the one command
 * with state of its own: a short-lived object walks the selection, opens folders and single views
 * as it meets them, and collects the remaining items for one final call. Labelling groups the
 * items by volume, so its redraw and alert may come after the command has returned. The other
 * commands check their preconditions and then make one service call or change the tab's status in
 * place.
 */
#include "viewer/ViewerOptionalFuncsInterface.h"

#include "viewer/FolderViewerMng.h"
#include "viewer/OpenFailures.h"
#include "viewer/OrvelViewersMng.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerServices.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"

#include "core/ErrMng.h"
#include "core/InputState.h"
#include "core/ModMessage.h"
#include "core/TextFileIO.h"
#include "fileops/FileAction.h"
#include "fileops/VolumeWrite.h"
#include "files/OFList.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "files/OrvelPickUpFolder.h"
#include "files/SpFolders.h"
#include "messages/MC.h"
#include "tasks/JobFailures.h"
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"
#include "osbridge/VolumeFacts.h"
#include "widgets/MenuModel.h"

#include <QAction>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <vector>

namespace ViewerOptionalFuncsInterface {
namespace {

const QString kSender = QStringLiteral("ViewerOFI");

// Makes the folder's modification (and access) time now, without following a link, so that
// the other windows showing it look at its items again.
void TouchNow(const std::filesystem::path& item) {
  // UTIME_NOW in the nanosecond field makes the system use its own clock and ignore the seconds,
  // so the zeros are not a date. The first entry is the access time, the second the modification
  // time.
  const struct timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
  if (utimensat(AT_FDCWD, item.c_str(), now, AT_SYMLINK_NOFOLLOW) != 0)
    ErrMng::LogError(kSender, QStringLiteral("SetLabel: cannot set the date of ") + QFile::decodeName(item.c_str()) +
                                  QStringLiteral(" -- ") + TextFileIO::ErrnoText(errno));
}

// One ViewerOFI_Open call: the viewer, its starting folder and the new-tab flag.
class SelectionOpener {
 public:
  // Run changes newTab_ and sets start_, so an opener serves for one command and is not run twice.
  SelectionOpener(ViewerPtr viewer, bool newTab) : viewer_(std::move(viewer)), newTab_(newTab) {}

  // Runs the steps; what cannot be opened goes to failures.
  void Run(OpenFailures& failures) {
    const bool singleViewRule = FolderViewerMng::ShouldUseSingleViewOnOpen;
    start_ = viewer_->Folder();
    const std::shared_ptr<OFList> selection = viewer_->Selection();
    // Nine items open without a question and ten ask first. Cancelling returns before anything is
    // opened or added to failures.
    const int64_t n = selection->Count();
    if (n >= 10 && !ModMessage::Msg_ShowMessage(MC::FillMsg(MC::Msg_FileAction_OpenItemsWarn(), QString::number(n)),
                                                 MC::Msg_FileAction_OpenItemsWarnDet(), MC::OK(), MC::Cancel(), 2))
      return;
    const bool alt = InputState::Current()->KeyboardModifiers().testFlag(Qt::AltModifier);
    // Alt inverts the setting: with the setting off, Alt gives new tabs; with it on, Alt gives the
    // current tab. A caller's newTab of true wins over both.
    newTab_ = newTab_ || alt != FolderViewerMng::ViewerMng_ShouldOpenInNewWindow;
    // Whether the tab showed the grid when the command began: every picture then gets a single
    // view, the first in this tab, the others in new tabs.
    const std::shared_ptr<ViewerStatus> status = viewer_->Status()->GetStatus();
    // Read once before the loop, because ShowSingleView sets SingleView on the tab. Tested per
    // item, the second of two pictures would no longer see the grid and would go to handOver
    // instead.
    const bool gridShown = status && !status->SingleView;

    // Filled during the loop and passed on after it, so these items open after every folder and
    // single view, even when they come first in the selection.
    std::vector<std::filesystem::path> handOver;
    for (int64_t i = 0; i < n; ++i) {
      const std::shared_ptr<OrvelFile> entry = selection->GetFileAtIndex(i);
      if (!entry)
        continue;
      const std::filesystem::path item = entry->FolderItem();
      if (!entry->Exists()) {
        // A gone item is told by the path it had; one that never had a path by its name.
        const std::filesystem::path gone = item.empty() ? entry->StoredTarget() : item;
        failures.Add(TaskOutcome::SystemError(ENOENT, gone.empty() ? entry->DisplayName() : TextFileIO::PathText(gone)));
        continue;
      }
      // The folder test comes first, so a folder named like a picture opens as a folder.
      if (FolderViewerMng::ViewerMng_IsFolderCanOpenViewer(item)) {
        // Asked before opening, so a refused folder leaves newTab_ as it was and the next folder
        // can still take the current tab.
        if (const TaskOutcome refused = OrvelViewersMng::WhyCannotOpen(item); refused.IsFailed())
          failures.Add(refused);
        else
          OpenFolder(item);
      } else if (BasicFileInfo::FInfo_IsImageFile(item) && singleViewRule && gridShown) {
        // Reached only with the setting on and the grid shown at the start; otherwise the picture
        // joins handOver like any other file.
        ShowSingleView();
      } else {
        handOver.push_back(item);
      }
    }
    if (!handOver.empty())
      OrvelViewersMng::OpenFolderItems(handOver);
  }

 private:
  // The starting folder's focused item in the single view.
  void ShowSingleView() {
    // Taken from start_ and not from the viewer, whose folder may have changed if an earlier item
    // was opened in place. Focus numbers count from 1 and FirstIndex from 0, so focused item 5
    // gives FirstIndex 4.
    const int64_t focused = start_->GetFocusedNum();
    if (newTab_) {
      // The tab gets its own folder object for the same path. The status must be fetched after
      // OpenTab, so that the single view is set on the new tab and the one left behind keeps its
      // grid.
      viewer_->OpenTab(OrvelFolderMng::NewOrvelFolderForMainView(start_->FolderItem()));
      const std::shared_ptr<ViewerStatus> status = viewer_->Status()->GetStatus();
      status->SingleView = true;
      status->FirstIndex = focused - 1;
      viewer_->Redraw();
      return;
    }
    const std::shared_ptr<ViewerStatus> status = viewer_->Status()->GetStatus();
    status->SingleView = true;
    status->FirstIndex = focused - 1;
    start_->SetSelect(status->FirstIndex + 1, true);
    viewer_->Redraw();
    // This tab is now taken, so whatever the loop opens next goes to a new tab.
    newTab_ = true;
  }

  // In place, newTab_ takes the result of Open: if that is false, the next folder tries the
  // current tab again.
  void OpenFolder(const std::filesystem::path& item) {
    const std::shared_ptr<OrvelFolder> folder = OrvelFolderMng::NewOrvelFolderForMainView(item);
    if (newTab_)
      viewer_->OpenTab(folder);
    else
      newTab_ = viewer_->Open(folder);  // after the first folder shown in place, new tabs
  }

  ViewerPtr viewer_;
  // Starts as the caller's wish, is settled with Alt and the setting in Run, and turns true once
  // the current tab has been used.
  bool newTab_;
  // The folder shown when the command began, kept for the whole run because opening a folder in
  // place replaces the viewer's own.
  std::shared_ptr<OrvelFolder> start_;
};

}  // namespace

void ViewerOFI_Open(const ViewerPtr& viewer, bool newTab) {
  if (!viewer)
    return;
  // Declared outside the try, so items already recorded are still told when a later one throws. A
  // throw inside the loop also skips the hand-over of the files collected so far.
  OpenFailures failures;
  try {
    SelectionOpener(viewer, newTab).Run(failures);
  } catch (const std::exception& e) {
    ErrMng::LogError(kSender, QStringLiteral("Open: ") + ErrMng::ExceptionText(e));
    failures.Add(TaskOutcome::Failed(std::current_exception()));
  }
  failures.Tell();
}

void ViewerOFI_Info_Open() { FileInfoService::Get()->FInfoViewer_SetVisible(true); }

void ViewerOFI_Info_Close() { FileInfoService::Get()->FInfoViewer_SetVisible(false); }

void ViewerOFI_Info_Toggle() {
  const std::shared_ptr<FileInfoService> info = FileInfoService::Get();
  // The window's visibility is the only state toggled. It is read again below for the check mark,
  // so the mark follows what the window did and not what was asked of it.
  info->FInfoViewer_SetVisible(!info->FInfoViewer_GetVisible());
  if (QAction* item = MenuModel::Shared().Item(QStringLiteral("FileInfo"))) {
    // A QAction shows a check mark only while it is checkable, so this comes before setChecked.
    item->setCheckable(true);
    item->setChecked(info->FInfoViewer_GetVisible());
  }
}

void ViewerOFI_SetLabel(const ViewerPtr& viewer, int64_t label) {
  if (!viewer)
    return;
  const std::shared_ptr<OFList> selection = viewer->Selection();
  if (selection->Count() == 0)
    return;
  // The items by the volume that holds them (none: a disk that answers), each volume's labelled
  // where waiting on it holds the window up no longer; an item its volume has not answered for
  // yet is labelled too.
  const VolumeFacts::MountTable table;
  // The empty path is the key for disks that answer. Two files there and one on a slow volume make
  // two groups, and so two writes, each with its own redraw and alert.
  std::map<std::filesystem::path, std::vector<std::filesystem::path>> byVolume;
  for (int64_t i = 0; i < selection->Count(); ++i) {
    const std::shared_ptr<OrvelFile> entry = selection->GetFileAtIndex(i);
    if (!entry || FileFacts::IsMissing(entry->FolderItem()))
      continue;
    byVolume[table.SlowVolumeOf(entry->FolderItem())].push_back(entry->FolderItem());
  }
  // A pending write must not keep a closed viewer alive, so the completion holds it weakly and
  // locks it only to redraw.
  const std::weak_ptr<ViewerInterface> weak = viewer;
  for (const auto& [volume, items] : byVolume) {
    // Captures the items and the label by value, since the write may run after this function has
    // returned and byVolume is gone.
    const auto write = [items, label] {
      std::vector<TaskOutcome> failures;
      for (const std::filesystem::path& item : items) {
        // A label lives beside the contents: the file keeps its date, so its preview and cached
        // thumbnail stay valid and a date sort keeps its place.
        if (const int err = BasicFileInfo::FInfo_SetFileLabel(item, label); err != 0)
          failures.push_back(TaskOutcome::SystemError(err, TextFileIO::PathText(item)));
        // Comes after the label is written, so a window that reacts to the new folder date finds
        // the label already set.
        if (item.has_parent_path())
          TouchNow(item.parent_path());
      }
      return failures;
    };
    // A group is created only by adding an item to it, so front() always exists. Failures are told
    // even when the viewer has gone by then.
    VolumeWrite::Run<std::vector<TaskOutcome>>(MC::Label(), items.front(), write,
                                               [weak](const std::vector<TaskOutcome>& failures) {
                                                 if (const ViewerPtr shown = weak.lock())
                                                   shown->Redraw(true);
                                                 JobFailures::Tell(MC::Label(), failures);
                                               });
  }
}

bool ViewerOFI_DelFromPickup(const ViewerPtr& viewer) {
  if (!viewer)
    return false;
  // The cast gives null for every folder that is not a pickup, which is how the command tells that
  // it does not apply.
  const auto pickup = std::dynamic_pointer_cast<OrvelPickUpFolder>(viewer->Folder());
  if (!pickup)
    return false;
  pickup->RemoveSelectionFromPickup();
  return true;
}

void ViewerOFI_SetViewerAsDefault(const ViewerPtr& viewer) {
  if (!viewer)
    return;
  const std::shared_ptr<OrvelFolder> folder = viewer->Folder();
  if (!folder->Exists())
    return;
  const QString question = MC::FillMsg(MC::Msg_ViewerOFI_SetDefault_q(), folder->DisplayName());
  if (ModMessage::Msg_ShowMessage(question, QString(), MC::OK(), MC::Cancel(), 1))
    FolderViewerMng::ViewerMng_SetDefaultViewerStates(viewer);
}

void ViewerOFI_SlideShow(const ViewerPtr& viewer) {
  if (!viewer)
    return;
  const std::shared_ptr<OrvelFolder> folder = viewer->Folder();
  if (folder->Exists())
    SlideshowService::Get()->OpenSlideshow(folder);
  else
    ErrMng::LogError(kSender, QStringLiteral("スライドショーを開始できませんでした。対象フォルダが不明です"));
}

std::filesystem::path ViewerOFI_GoFolder(const ViewerPtr& viewer) {
  if (!viewer)
    return {};
  // An empty path is also the answer for a null viewer, so callers need just one test for "nowhere
  // to go".
  return SearchService::Get()->OpenSelector(viewer->ViewerWindow(), viewer->Folder()->FolderItem());
}

void ViewerOFI_AddtoFavorite(const ViewerPtr& viewer) {
  if (!viewer)
    return;
  const std::shared_ptr<OFList> selection = viewer->Selection();
  if (selection->Count() == 0)
    return;
  const std::shared_ptr<OrvelPickUpFolder> favorites = SpFolders::Favorite();
  if (!favorites)
    return;
  favorites->MoveFInto(selection->GetFileList().GetFiles());
}

void ViewerOFI_OpenRenamer(const ViewerPtr& viewer) {
  if (!viewer)
    return;
  try {
    const std::vector<std::filesystem::path> items = viewer->Selection()->GetFileList().GetFiles();
    // One item whose folder is refused stops the whole batch before the renamer opens. An empty
    // list passes straight through and opens it with no items.
    for (const std::filesystem::path& item : items)
      if (FileAction::RefusedInTrash(MC::Act_RenameFiles(), item.parent_path()))
        return;
    RenamerService::Get()->OpenRenamer(items);
  } catch (const std::exception& e) {
    ErrMng::Error(QStringLiteral("ViewerOFI_OpenRenamer: ") + ErrMng::ExceptionText(e));
  }
}

void ViewerOFI_QuickLook(const ViewerPtr& viewer) {
  // Comes before the null check, so the panel can be closed when no viewer is left.
  if (FileInfoService::Get()->QuickLook_IsShown()) {
    FileInfoService::Get()->QuickLook_Hide();
    return;
  }
  if (!viewer)
    return;
  const std::shared_ptr<OFList> selection = viewer->Selection();
  if (selection->Count() == 0)
    return;
  const std::shared_ptr<OrvelFile> first = selection->GetFileAtIndex(0);
  // A null entry and an entry without a path both end as an empty path, so the one test below
  // covers them.
  const std::filesystem::path item = first ? first->FolderItem() : std::filesystem::path();
  if (item.empty())
    return;
  FileInfoService::Get()->QuickLook_Show(item);
}

bool ViewerOFI_SetViewType(const ViewerPtr& viewer, const QString& type) {
  if (!viewer)
    return false;
  const std::shared_ptr<ViewerStatus> status = viewer->Status()->GetStatus();
  if (!status)
    return false;
  const bool single = type.compare(QLatin1String("single"), Qt::CaseInsensitive) == 0;
  // Asking for the view already shown changes nothing, neither selection nor index, and the false
  // tells the caller that no redraw is needed.
  if (single == status->SingleView)
    return false;
  const std::shared_ptr<OrvelFolder> folder = viewer->Status()->GetFolder();
  if (!single) {
    // Carries the picture being viewed back to the grid: FirstIndex 4 selects item 5, as SetSelect
    // counts from 1.
    folder->SetSelect(status->FirstIndex + 1, true);
    status->SingleView = false;
    return true;
  }
  status->SingleView = true;
  // The opposite direction: the focused item decides where the single view starts, so focus 5
  // gives FirstIndex 4, and the same number is then selected.
  const int64_t focused = folder->GetFocusedNum();
  status->FirstIndex = focused - 1;
  folder->SetSelect(focused, true);
  return true;
}

}  // namespace ViewerOptionalFuncsInterface
