#include "picwindows/PictureViewerMng.h"

#include "picwindows/PictureViewerBaseWindow.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureViewerPictureEditor.h"
#include "picwindows/PictureViewerSettings.h"
#include "picwindows/PictureViewerStatus.h"
#include "picwindows/PictureWindowStatus.h"
#include "picwindows/TOpenPictureInDefaultViewer.h"
#include "viewer/ViewerServices.h"

#include "core/ErrMng.h"
#include "core/FileNameText.h"
#include "core/LogMng.h"
#include "core/MainThread.h"
#include "core/TextFileIO.h"
#include "files/FList.h"
#include "files/OrvelFile.h"
#include "messages/MC.h"
#include "osbridge/OSLib.h"
#include "osbridge/VolumeFacts.h"
#include "tasks/TLoadPicture.h"
#include "tasks/Task.h"
#include "tasks/TaskMng.h"
#include "viewer/ItemStatusStack.h"
#include "viewer/ItemStatusTable.h"
#include "viewer/OrvelImgSaveMng.h"
#include "viewer/OrvelViewersMng.h"
#include "viewer/ViewerOptionalFuncsInterface.h"
#include "widgets/WindowOrder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <utility>
#include <exception>
#include <mutex>
#include <vector>

namespace PictureViewerMng {

namespace {

std::recursive_mutex& ViewerListLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Guarded by ViewerListLock.
std::vector<std::shared_ptr<PictureViewerInterface>>& ViewerList() {
  static std::vector<std::shared_ptr<PictureViewerInterface>> list;
  return list;
}

std::atomic<int64_t> lockCount{0};

// Holds the register's lock for one scope, on every path.
class ListLock {
 public:
  ListLock() { Signal(); }
  ~ListLock() { Release(); }
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;
};

}  // namespace

void Signal() {
  if (!ViewerListLock().try_lock()) {
    LogMng::AddToLog(QStringLiteral("PictureViewerMng"), QStringLiteral("Wait for lock"));
    ViewerListLock().lock();
    LogMng::AddToLog(QStringLiteral("PictureViewerMng"), QStringLiteral("get lock"));
  }
  ++lockCount;
}

void Release() {
  --lockCount;
  ViewerListLock().unlock();
}

void RegistViewer(const std::shared_ptr<PictureViewerInterface>& viewer) {
  if (!viewer)
    return;
  ListLock hold;
  auto& list = ViewerList();
  if (std::find(list.begin(), list.end(), viewer) == list.end())
    list.push_back(viewer);
}

void UnRegistViewer(const std::shared_ptr<PictureViewerInterface>& viewer) {
  if (!viewer)
    return;
  // The last reference may go with the entry: it is dropped after the lock is given back.
  std::shared_ptr<PictureViewerInterface> removed;
  {
    ListLock hold;
    auto& list = ViewerList();
    const auto at = std::find(list.begin(), list.end(), viewer);
    if (at != list.end()) {
      removed = std::move(*at);
      list.erase(at);
    }
  }
}

int64_t CountViewer() {
  ListLock hold;
  return static_cast<int64_t>(ViewerList().size());
}

std::shared_ptr<PictureViewerInterface> GetViewerAtIndex(int64_t index) {
  ListLock hold;
  const auto& list = ViewerList();
  if (index < 0 || index >= static_cast<int64_t>(list.size()))
    return nullptr;
  return list[static_cast<size_t>(index)];
}

std::shared_ptr<PictureViewerInterface> GetViewerFromStatus(
    const std::shared_ptr<PictureViewerStatus>& status) {
  if (!status)
    return nullptr;
  try {
    ListLock hold;
    std::shared_ptr<PictureViewerInterface> found;
    for (const auto& viewer : ViewerList()) {
      const std::shared_ptr<PictureWindowStatus> state = viewer ? viewer->Status() : nullptr;
      const std::shared_ptr<ItemStatusTable> table = state ? state->StatusTable() : nullptr;
      if (!table)
        continue;
      for (const auto& stack : table->GetStackArr())
        if (stack && stack->CrStatus() == status)
          found = viewer;
    }
    return found;
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("PictureViewerMng"), QStringLiteral("Fail to get viewer for Status=") +
                                                             status->GetDisplayName() + QStringLiteral(": ") +
                                                             ErrMng::ExceptionText(e));
    return nullptr;
  }
}

bool CloseAllViewers(bool confirm) {
  // From the last: a viewer that closes unregisters itself, which keeps the lower indexes valid.
  for (int64_t i = CountViewer() - 1; i >= 0; --i) {
    const std::shared_ptr<PictureViewerInterface> viewer = GetViewerAtIndex(i);
    if (viewer && !viewer->Close(confirm))
      return false;
  }
  return true;
}

QImage OpenPicture(const std::filesystem::path& item, QString* damage, PictureForm* form) {
  try {
    QImage picture = PictureViewerSettings::ShouldUseDefaultOpenAsPicture ? OSLib::OpenAsPictureByFramework(item, damage)
                                                                         : OSLib::OpenAsPictureWithAlpha(item, damage);
    if (form && !picture.isNull())
      *form = PictureForm::OfUpright(item);
    return picture;
  } catch (const std::exception& e) {
    // An outside file that cannot be had (no memory for it) gives the tab no picture.
    ErrMng::LogError(QStringLiteral("PictureViewerMng"), e);
    return {};
  }
}

Decoding DecodeLater(std::function<QImage()> decode, std::function<void()> landed) {
  const std::shared_ptr<TLoadPicture> task = MakeTask<TLoadPicture>(std::move(decode));
  const std::weak_ptr<TLoadPicture> weak = task;
  // A decode stopped because nobody needs it has nothing to land: its null picture is no
  // failure of the file's.
  if (landed)
    task->SetOnFinish([stopped = task->StopFlag(), landed = std::move(landed)] {
      if (!stopped->load())
        landed();
    });
  Loader()->AddTask(task);
  return {task->Picture(), [weak] {
            if (const std::shared_ptr<TLoadPicture> held = weak.lock())
              held->ReqCancel();
          }};
}

Decoding OpenPictureLater(const std::filesystem::path& item, std::function<void()> landed,
                          std::shared_ptr<QString> damage, std::shared_ptr<PictureForm> form) {
  return DecodeLater([item, damage, form] { return OpenPicture(item, damage.get(), form.get()); }, std::move(landed));
}

std::shared_ptr<TaskMng> Loader() {
  // Made once, thread-safely, on first use; lives for the run.
  static const std::shared_ptr<TaskMng> loader = std::make_shared<TaskMng>(1, 5);
  return loader;
}

std::shared_ptr<TaskMng> Background() {
  // Made once, thread-safely, on first use; lives for the run.
  static const std::shared_ptr<TaskMng> background = [] {
    auto mng = std::make_shared<TaskMng>(1, 5);
    mng->ShouldShowTaskViewer = true;
    return mng;
  }();
  return background;
}

void PostTask(const std::shared_ptr<Task>& task) { Background()->AddTask(task); }


// ---- Where pictures open, finding viewers, saving ----

namespace {

// The tab of viewer whose current entry satisfies match; -1 for none.
template <class Match>
int64_t TabWhere(PictureViewerInterface& viewer, Match match) {
  const std::shared_ptr<ItemStatusTable> table = viewer.Status()->StatusTable();
  for (int64_t i = 0; i < table->StackCount(); ++i) {
    const std::shared_ptr<ItemStatusStack> stack = table->GetAt(i);
    if (stack && match(std::dynamic_pointer_cast<PictureViewerStatus>(stack->CrStatus())))
      return i;
  }
  return -1;
}

}  // namespace

std::shared_ptr<PictureViewerInterface> GetViewerFromFile(const std::filesystem::path& item) {
  if (item.empty())
    return nullptr;
  QString shown;
  try {
    ListLock hold;
    // Display only: the path as a shell would take it.
    shown = ViewerOptionalFuncsInterface::ShellPath(item);
    std::shared_ptr<PictureViewerInterface> found;
    for (const auto& viewer : ViewerList()) {
      if (!viewer)
        continue;
      for (const std::shared_ptr<OrvelFile>& file : viewer->Files())
        if (file->Exists() && file->Equals(item))
          found = viewer;
    }
    return found;
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("PictureViewerMng"),
                     QStringLiteral("Fail to get viewer for file=") + shown + QStringLiteral(": ") + ErrMng::ExceptionText(e));
    return nullptr;
  }
}

std::shared_ptr<PictureViewerInterface> GetViewerFromWindow(const QWidget* window) {
  if (!window)
    return nullptr;
  try {
    ListLock hold;
    std::shared_ptr<PictureViewerInterface> found;
    for (const auto& viewer : ViewerList())
      if (viewer && viewer->ViewerWindow() == window)
        found = viewer;
    return found;
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("PictureViewerMng"), QStringLiteral("Fail to get viewer for window=") +
                                                             window->windowTitle() + QStringLiteral(": ") +
                                                             ErrMng::ExceptionText(e));
    return nullptr;
  }
}

std::shared_ptr<PictureViewerInterface> GetFrontViewer() {
  for (QWidget* window : WindowOrder::FrontToBack())
    if (std::shared_ptr<PictureViewerInterface> viewer = GetViewerFromWindow(window))
      return viewer;
  return nullptr;
}

namespace {

// Tells that item's picture does not decode, in the decoder's words.
void TellUnreadable(const std::filesystem::path& item) {
  OrvelViewersMng::TellCannotOpen(TaskOutcome::Failed(OSLib::WhyNotOpened(item), TextFileIO::PathText(item)));
}

// A new viewer for file. A picture decoded at once is decoded before the window is made: a
// window made for a picture that does not decode would close again at once and, as the last
// viewer window, end the program before the user was told. Null then, told.
std::shared_ptr<PictureViewerInterface> CreateViewer(const std::shared_ptr<OrvelFile>& file) {
  const std::filesystem::path item = file->FolderItem();
  if (PictureViewerStatus::IsDecodedOnWorker(item))
    return PictureViewerInterface::Create(file);
  QString damage;
  // The form goes with the picture: it counts the turns that a square picture's size cannot tell.
  PictureForm form;
  QImage picture = OpenPicture(item, &damage, &form);
  if (picture.isNull()) {
    TellUnreadable(item);
    return nullptr;
  }
  const std::shared_ptr<PictureViewerInterface> made = PictureViewerInterface::Create(nullptr);
  const std::shared_ptr<PictureViewerStatus> entry = made->Status()->GetStatus();
  entry->File = file;
  entry->SetImg(std::move(picture), std::move(damage), std::move(form));
  made->Open(file);
  return made;
}

}  // namespace

bool CloseUnreadable(const std::shared_ptr<PictureViewerStatus>& entry, const std::function<void()>& beforeClose) {
  if (!entry || !entry->File)
    return false;
  const std::shared_ptr<EditablePicture> img = entry->GetImg();
  if (img->IsPictureComing())
    return false;
  if (!img->Picture(false).isNull()) {
    // Shown with what the file has: the tab stays, and the user knows why part of it is plain.
    if (const QString damage = std::exchange(entry->DamageToTell, {}); !damage.isEmpty()) {
      const std::shared_ptr<PictureViewerInterface> viewer = GetViewerFromStatus(entry);
      OrvelViewersMng::TellShownInPart(TaskOutcome::Failed(MC::FillMsg(MC::Msg_Picture_Damaged(), damage),
                                                           TextFileIO::PathText(entry->File->FolderItem())),
                                       viewer ? viewer->ViewerWindow() : nullptr);
    }
    return false;
  }
  // Told before the tab closes: a picture decoded on the worker has its window made already,
  // and that window closing as the last one would end the program before the user read why.
  TellUnreadable(entry->File->FolderItem());
  if (beforeClose)
    beforeClose();
  CloseTabOf(entry);
  return true;
}

namespace {

// A picture asked for on a volume that had not answered whether it opens: it opens (or is told)
// once the volume answers, and is told if no answer comes in time.
void OpenWhenAnswered(const std::shared_ptr<OrvelFile>& file) {
  const std::filesystem::path item = file->FolderItem();
  VolumeFacts::WhenAnswered(
      "open picture:" + item.native(), [item] { return OSLib::OpensAsPicture(item).has_value(); },
      [file] { Open(file); }, [item] { OrvelViewersMng::TellCannotOpen(item); });
}

}  // namespace

std::shared_ptr<PictureViewerInterface> Open(const std::shared_ptr<OrvelFile>& file) {
  try {
    ListLock hold;
    if (!file)
      throw NilObjectException(QStringLiteral("Open without a file"));
    if (std::shared_ptr<PictureViewerInterface> shown = GetViewerFromFile(file->FolderItem())) {
      const int64_t tab = TabWhere(*shown, [&file](const std::shared_ptr<PictureViewerStatus>& entry) {
        return entry && entry->File && entry->File->Equals(*file);
      });
      if (tab >= 0) {
        shown->Status()->StatusTable()->ChangeStack(tab);
        shown->Redraw();
        WindowOrder::ShowInFront(shown->ViewerWindow());
      }
      return shown;
    }
    // An empty tab would say nothing: the user is told instead. A file on a volume that has not
    // answered yet opens when it answers.
    const std::optional<bool> opens = OSLib::OpensAsPicture(file->FolderItem());
    if (!opens) {
      OpenWhenAnswered(file);
      return nullptr;
    }
    if (!*opens) {
      OrvelViewersMng::TellCannotOpen(file->FolderItem());
      return nullptr;
    }
    if (PictureViewerSettings::ShouldUseTab) {
      const std::shared_ptr<PictureViewerInterface> front = GetFrontViewer();
      if (front && front->Status()->StatusTable()->StackCount() < PictureViewerSettings::MaxTabCountPerWindow) {
        front->OpenTab(file);
        if (CloseUnreadable(front->Status()->GetStatus()))
          return nullptr;
        // The viewer may stand behind the window the picture was opened from: a tab added out of
        // sight would look as if nothing happened. Brought forward now, so that the viewer of a
        // later picture of the same list comes above it.
        WindowOrder::ShowInFront(front->ViewerWindow());
        return front;
      }
    }
    const std::shared_ptr<PictureViewerInterface> made = CreateViewer(file);
    return made && !CloseUnreadable(made->Status()->GetStatus()) ? made : nullptr;
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("PictureViewerMng"), QStringLiteral("Fail to open a viewer: ") + ErrMng::ExceptionText(e));
    return nullptr;
  }
}

void OpenBackground(const FList& files) {
  MakeTask<TOpenPictureInDefaultViewer>(files)->Run(Variant());
  ErrMng::LogError(QStringLiteral("PictureViewerMng.OpenBackground"),
                   QStringLiteral("このメソッドはサポートされません。代わりにメインスレッドで実行します。"));
}

bool CloseTabOf(const std::shared_ptr<PictureViewerStatus>& status) {
  const std::shared_ptr<PictureViewerInterface> viewer = GetViewerFromStatus(status);
  if (!viewer)
    return false;
  const int64_t tab =
      TabWhere(*viewer, [&status](const std::shared_ptr<PictureViewerStatus>& shown) { return shown == status; });
  return tab >= 0 && viewer->CloseTab(tab);
}

namespace {

using SaveKind = PictureViewerPictureEditor::SaveKind;

bool HasFile(const std::shared_ptr<PictureViewerStatus>& status, bool fileMustExist) {
  return status && status->File && (!fileMustExist || status->File->Exists());
}

// A save asked for while an edit of the tab holds the picture is kept for when it lands.
bool WaitsForEdit(const std::shared_ptr<PictureViewerStatus>& status, SaveKind kind) {
  // A picture never made has no edit.
  return HasFile(status, kind == SaveKind::AsNew) && status->Img && status->GetEditor()->SaveAfterEdit(kind);
}

// The picture a save would write: null without a file or picture, or while an edit holds it.
std::shared_ptr<EditablePicture> SavablePicture(const std::shared_ptr<PictureViewerStatus>& status,
                                                bool fileMustExist) {
  if (!HasFile(status, fileMustExist))
    return nullptr;
  const std::shared_ptr<EditablePicture> img = status->GetImg();
  if (!img || img->IsLocked() || img->Picture(false).isNull())
    return nullptr;
  return img;
}

// A write that failed because the disk (or the user's quota) had no room left.
bool LacksRoom(const TaskOutcome& outcome) {
  return outcome.IsFailed() &&
         (outcome.reason == TextFileIO::ErrnoText(ENOSPC) || outcome.reason == TextFileIO::ErrnoText(EDQUOT));
}

// Save As of the tab's picture, the dialog starting in folder.
bool SaveAs(const std::shared_ptr<PictureViewerStatus>& status, const std::filesystem::path& folder);

}  // namespace

bool SavePicture(const std::shared_ptr<PictureViewerStatus>& status, bool saveAsOnFailure, ImgFileSaver::Timing timing) {
  if (WaitsForEdit(status, SaveKind::InPlace))
    return true;
  const std::shared_ptr<EditablePicture> img = SavablePicture(status, false);
  if (!img)
    return false;
  const bool saved = !img->SaveToFile(status->File->FolderItem(), timing).empty();
  // A save the user declined (fewer bits) or a quit cut short is not a failure to offer another
  // place for.
  if (saved || !saveAsOnFailure || (img->Saver && img->Saver->EndedByUser()))
    return saved;
  // A disk that took no more would refuse the copy beside the file too.
  const bool noRoom = img->Saver && img->Saver->SaveTask && LacksRoom(img->Saver->SaveTask->Outcome());
  return SaveAs(status, noRoom ? OrvelImgSaveMng::WritableFolder() : status->File->FolderItem().parent_path());
}

bool SavePictureAs(const std::shared_ptr<PictureViewerStatus>& status) {
  return status && status->File ? SaveAs(status, status->File->FolderItem().parent_path()) : false;
}

namespace {

bool SaveAs(const std::shared_ptr<PictureViewerStatus>& status, const std::filesystem::path& folder) {
  if (WaitsForEdit(status, SaveKind::AsNew))
    return true;
  const std::shared_ptr<EditablePicture> img = SavablePicture(status, true);
  if (!img)
    return false;
  const std::filesystem::path item = status->File->FolderItem();
  // The state written: once the file has landed it is the state saved.
  const std::weak_ptr<CPicture> written = img->StateOnShow();
  std::optional<PictureForm> form;
  const std::filesystem::path saved = PictureOutputService::Get()->SavePictureAs(
      img->Picture(false), folder, FileNameText::Text(item.filename().native()), item, img->ShownInPart, &form,
      img->FormOnShow());
  if (saved.empty())
    return false;
  status->File = MakeFile<OrvelFile>(saved);
  // The new file holds the whole picture as shown: a save over it loses nothing.
  img->ShownInPart.clear();
  // A save over it keeps, and compares with, the form it was written in (read at that save when
  // the write did not tell it).
  img->Form = std::move(form);
  img->Saved(written);
  // The tab and the title show the new file.
  if (const std::shared_ptr<PictureViewerInterface> viewer = GetViewerFromStatus(status))
    viewer->Redraw();
  return true;
}

}  // namespace

bool ActivateViewerForStatus(const std::shared_ptr<PictureViewerStatus>& status) {
  if (!status)
    return false;
  try {
    const std::shared_ptr<PictureViewerInterface> viewer = GetViewerFromStatus(status);
    if (!viewer)
      throw NilObjectException(QStringLiteral("no viewer holds the tab"));
    const int64_t tab =
        TabWhere(*viewer, [&status](const std::shared_ptr<PictureViewerStatus>& entry) { return entry == status; });
    if (tab >= 0)
      viewer->Status()->StatusTable()->ChangeStack(tab);
    WindowOrder::ShowInFront(viewer->ViewerWindow());
    viewer->Redraw();
    return tab >= 0;
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("PVM"), QStringLiteral("fail for ActivateViewerForStatus: st=") + status->GetDisplayName() +
                                                QStringLiteral(": ") + ErrMng::ExceptionText(e));
    return false;
  }
}

namespace {

// Each registered viewer with the entries of its tabs, the history of each tab (all) or its
// current entry only.
void ForEachEntry(bool all, const std::function<void(const std::shared_ptr<PictureViewerInterface>&,
                                                      const std::shared_ptr<PictureViewerStatus>&)>& visit) {
  ListLock hold;
  const std::vector<std::shared_ptr<PictureViewerInterface>> viewers = ViewerList();
  for (const auto& viewer : viewers) {
    if (!viewer) continue;
    for (const auto& stack : viewer->Status()->StatusTable()->GetStackArr()) {
      const std::vector<std::shared_ptr<ItemStatus>> entries =
          all ? stack->GetStatusArr() : std::vector<std::shared_ptr<ItemStatus>>{stack->CrStatus()};
      for (const auto& status : entries)
        if (const auto entry = std::dynamic_pointer_cast<PictureViewerStatus>(status); entry && entry->File)
          visit(viewer, entry);
    }
  }
}

void RedrawEach(const std::vector<std::shared_ptr<PictureViewerInterface>>& viewers) {
  for (const auto& viewer : viewers)
    if (viewer && !viewer->IsClosed()) viewer->Redraw(true);
}

void AddOnce(std::vector<std::shared_ptr<PictureViewerInterface>>& viewers,
             const std::shared_ptr<PictureViewerInterface>& viewer) {
  if (std::find(viewers.begin(), viewers.end(), viewer) == viewers.end()) viewers.push_back(viewer);
}

}  // namespace

void FollowFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (from.empty() || to.empty() || from == to) return;
  std::vector<std::shared_ptr<PictureViewerInterface>> shown;
  ForEachEntry(true, [&](const auto& viewer, const auto& entry) {
    if (entry->File->StoredTarget() != from) return;
    entry->File = MakeFile<OrvelFile>(to);
    if (entry->Img) entry->Img->SourceMoved(to);
    AddOnce(shown, viewer);
  });
  RedrawEach(shown);
}

void RedrawViewersShowing(const std::filesystem::path& item) {
  std::vector<std::shared_ptr<PictureViewerInterface>> shown;
  ForEachEntry(false, [&](const auto& viewer, const auto& entry) {
    if (entry->File->StoredTarget() == item) AddOnce(shown, viewer);
  });
  RedrawEach(shown);
}

std::vector<std::filesystem::path> ShownFiles() {
  std::vector<std::filesystem::path> files;
  ForEachEntry(false, [&](const auto&, const auto& entry) {
    std::filesystem::path item = entry->File->StoredTarget();
    if (!item.empty() && std::find(files.begin(), files.end(), item) == files.end()) files.push_back(std::move(item));
  });
  return files;
}

void RefreshAllPictureViewer() {
  LogMng::AddToLog(QStringLiteral("PictureViewersMng"), QStringLiteral("全ての一覧ビューアを強制的に再描画します"));
  ListLock hold;
  // A window's close may reach the register: go through a copy.
  const std::vector<std::shared_ptr<PictureViewerInterface>> viewers = ViewerList();
  for (const auto& viewer : viewers)
    if (viewer)
      viewer->Reflesh();
}

}  // namespace PictureViewerMng
