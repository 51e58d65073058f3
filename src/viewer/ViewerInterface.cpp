/*
 * Carries out the commands of one viewer by changing the tabs and history entries held in _Status,
 * then passing that state to the window through Redraw. The current entry is asked for again in
 * each command, so selection, scrolling and redraws follow whichever tab is current. Create sets
 * up the state and the window in turn, because the window needs a viewer that a shared pointer
 * already owns. Without an open window the state still changes and Redraw returns early. Calls to
 * redraw from a worker are queued to the main thread and start over there.
 */
#include "viewer/ViewerInterface.h"

#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerServices.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"
#include "viewer/WindowFrame.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/InputState.h"
#include "core/LogMng.h"
#include "core/MainThread.h"
#include "core/Math.h"
#include "files/OFList.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "tasks/TaskMng.h"
#include "widgets/WindowOrder.h"

#include <QCoreApplication>
#include <QThread>

#include <cmath>

namespace {

bool OnWorkerThread() { return QThread::currentThread() != QCoreApplication::instance()->thread(); }

// Runs fn on the viewer from the main thread's event loop; not once the viewer has gone.
template <class Fn>
void PostToMainThread(std::weak_ptr<ViewerInterface> viewer, Fn fn) {
  // The weak pointer is locked when the queued call runs, not when it is posted, so a waiting
  // redraw does not keep a viewer alive. Once locked, self holds the viewer until fn returns.
  MainThread::Post([viewer = std::move(viewer), fn = std::move(fn)] {
    ErrMng::Guarded([&] {
      if (const std::shared_ptr<ViewerInterface> self = viewer.lock()) fn(*self);
    });
  });
}

}  // namespace

std::shared_ptr<ViewerInterface> ViewerInterface::Create() {
  // The shared pointer must own the viewer before MakeWindow runs, since that calls
  // shared_from_this. The private constructor rules out std::make_shared here.
  std::shared_ptr<ViewerInterface> viewer(new ViewerInterface());
  LogMng::AddToLog(QStringLiteral("Viewer_Interface"), QStringLiteral("Open:Viewer初期化開始"));
  // Set before the window gets hold of the viewer: Folder, Selection and the others use _Status
  // without a null check.
  viewer->_Status = std::make_shared<ViewerWindowStatus>();
  viewer->MakeWindow();
  FolderViewerMng::ViewerMng_ViewerRegisterSelf(viewer);
  LogMng::AddToLog(QStringLiteral("Viewer_Interface"), QStringLiteral("Open:Viewer初期化完了"));
  return viewer;
}

ViewerInterface::~ViewerInterface() { LogMng::AddToLog(QStringLiteral("VIF"), QStringLiteral("VIF Closed")); }

void ViewerInterface::MakeWindow() {
  View = FolderWindowsService::Get()->NewViewerWindow();
  View->Init(shared_from_this());
}

bool ViewerInterface::Open(const std::shared_ptr<OrvelFolder>& folder) {
  if (!folder)
    throw NilObjectException(QStringLiteral("Open without folder"));
  const bool option = InputState::Current()->KeyboardModifiers().testFlag(Qt::AltModifier);
  // The two flags are compared, so Alt reverses the setting: setting on without Alt, or off with
  // Alt, asks for a new viewer. If the current folder does not exist, this viewer is used whatever
  // the flags say.
  if (option != FolderViewerMng::ViewerMng_ShouldOpenInNewWindow && Folder()->Exists()) {
    FolderViewerMng::OpenNewFolderViewer(folder->FolderItem());
    return false;
  }
  const std::shared_ptr<ItemStatusStack> stack = _Status->StatusTable()->CrStack();
  // Read before NewStatus, which changes what GetStatus returns; the entry to fill in is therefore
  // fetched again afterwards.
  const std::shared_ptr<OrvelFolder> previous = _Status->GetStatus()->Folder;
  // An entry that never showed a folder, or whose folder has gone, leaves no trace.
  if (previous && previous->Exists())
    stack->NewStatus();
  const std::shared_ptr<ViewerStatus> entry = _Status->GetStatus();
  entry->Folder = folder;
  entry->Icon = ViewerStatus::MakeTabIcon(*folder);
  Redraw();
  // Released only after Redraw has handed the window the new entry, so the window is not left
  // showing a folder whose pictures are gone.
  if (previous) {
    previous->ReleaseImg();
    previous->ReleasePreview();
  }
  return true;
}

bool ViewerInterface::OpenTab(std::shared_ptr<OrvelFolder> folder) {
  _Status->StatusTable()->InsertNewStack(true, -1);
  if (!folder)
    folder = OrvelFolderMng::NewOrvelFolderForMainView(FolderViewerMng::ViewerMng_HomeFolder());
  // Fetched after the insertion, so this is the new tab's entry and the former tab keeps its
  // folder.
  const std::shared_ptr<ViewerStatus> entry = _Status->GetStatus();
  entry->Folder = folder;
  entry->Icon = ViewerStatus::MakeTabIcon(*folder);
  Redraw();
  return true;
}

bool ViewerInterface::CloseTab(int64_t position) {
  const std::shared_ptr<ItemStatusTable> table = _Status->StatusTable();
  // The last tab stays, even when asked for by a negative position. With 3 tabs, position 3 is
  // refused and -1 goes on to mean the current one.
  if (table->StackCount() <= 1 || position >= table->StackCount())
    return false;
  if (position < 0)
    position = table->CrIndex();
  table->RemoveStack(position);
  Redraw(true);
  return true;
}

bool ViewerInterface::Close() {
  // The window's close handling may drop the last other reference while this runs.
  const std::shared_ptr<ViewerInterface> self = shared_from_this();
  if (View) {
    // Leaving the manager and stopping the tasks come before the window closes. If closing enters
    // Close again, background_ is already empty and the tasks are not cancelled twice.
    FolderViewerMng::ViewerMng_UnRegisterViewerSelf(self);
    if (background_) {
      background_->CancelAllTask();
      background_.reset();
    }
    if (!View->IsClosed())
      View->close();
    View = nullptr;
  }
  _Status->ClearTable();
  return true;
}

// View is a QPointer and turns null by itself when the window is deleted, so both a deleted and a
// merely closed window count.
bool ViewerInterface::IsClosed() { return !View || View->IsClosed(); }

bool ViewerInterface::Show() {
  if (View)
    View->show();
  return false;
}

std::shared_ptr<OrvelFolder> ViewerInterface::Folder() { return _Status->GetFolder(); }

std::shared_ptr<OFList> ViewerInterface::Selection() { return _Status->GetFolder()->Selection(); }

bool ViewerInterface::Update() { return _Status->GetFolder()->Update(); }

bool ViewerInterface::SelectAtNum(int64_t n, bool extend, bool focus) {
  // Without extend, an unselected item replaces the selection, while an item already selected
  // leaves it untouched and gives false. With extend the item is toggled. A position without an
  // item clears the selection unless extend is set, and true is then returned even if nothing was
  // selected.
  const std::shared_ptr<OrvelFolder> folder = _Status->GetFolder();
  const std::shared_ptr<OrvelFile> item = folder->GetContentsAtNum(n);
  const bool wasSelected = item && item->IsSelected();
  bool changed = false;
  if (!extend && !wasSelected) {
    folder->SelectNone();
    changed = true;
  }
  if (item) {
    if (!wasSelected) {
      folder->SetSelect(n, true);
      changed = true;
      if (focus)
        FocusAtNum(n);
    } else if (extend) {
      folder->SetSelect(n, false);
      changed = true;
    }
  }
  return changed;
}

bool ViewerInterface::FocusAtNum(int64_t n) {
  // Only FirstIndex of the current entry is changed; the window is not told here, so the new
  // position shows after a later redraw.
  const std::shared_ptr<OrvelFolder> folder = _Status->GetFolder();
  const std::shared_ptr<MivoRange> range = GetRange();
  const Coordinates::sSize grid = GetViewCount();
  const std::shared_ptr<ViewerStatus> entry = _Status->GetStatus();
  const int64_t last = folder->Count() - 1;
  // Without columns there are no rows to scroll to: the first item is shown.
  auto rowStart = [&](int64_t rowOffset) -> int64_t {
    if (grid.w <= 0)
      return 0;
    // Positions start at 1 and rows at 0. With 4 columns, item 12 gives ceil(3) - 1 = row 2 and
    // item 13 gives ceil(3.25) - 1 = row 3.
    const auto row = static_cast<int64_t>(std::ceil(static_cast<double>(n) / static_cast<double>(grid.w))) - 1;
    return Math::Between((row - rowOffset) * grid.w, 0, last);
  };
  if (n < range->StartPos) {
    entry->FirstIndex = rowStart(0);
    return true;
  }
  if (n > range->EndPos) {
    // Puts the item's row at the bottom of the window. With 4 columns and 3 rows, item 21 is in
    // row 5, so the first index becomes (5 - 2) * 4 = 12.
    entry->FirstIndex = rowStart(grid.h - 1);
    return true;
  }
  return false;
}

std::shared_ptr<MivoRange> ViewerInterface::GetRange() {
  return std::make_shared<MivoRange>(View ? View->RequestViewRange() : Coordinates::sRange{0, 0});
}

Coordinates::sSize ViewerInterface::GetViewCount() { return View ? View->RequestViewCount() : Coordinates::sSize{0, 0}; }

void ViewerInterface::Redraw(bool entire) {
  if (OnWorkerThread()) {
    ErrMng::LogError(QStringLiteral("ViewerInterface"),
                     QStringLiteral("バックグラウンドタスクから再描画が要求されました。メインスレッドに処理を依頼します"));
    PostToMainThread(weak_from_this(), [entire](ViewerInterface& viewer) { viewer.Redraw(entire); });
    return;
  }
  try {
    if (!View || View->IsClosed())
      return;
    // The window learns the current state first, so that the full redraw below works on the new
    // tab or folder.
    View->ViewerStatusChanged(_Status);
    if (!entire)
      return;
    RunFullRedraw(IsRedrawNow, [this] { View->ViewerRedrawRequired(_Status); });
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("ViewerInterface"), QStringLiteral("再描画に失敗しました: ") + ErrMng::ExceptionText(e));
  }
}

void ViewerInterface::RequestFileViewRedraw(const std::shared_ptr<OrvelFile>& file) {
  if (OnWorkerThread()) {
    PostToMainThread(weak_from_this(), [file](ViewerInterface& viewer) { viewer.RequestFileViewRedraw(file); });
    return;
  }
  if (!View || View->IsClosed() || !file)
    return;
  // Looked up on the main thread at the time of painting: the tab or folder may have changed since
  // a worker asked, and an item no longer found there is dropped.
  const int64_t n = Folder()->GetItemNum(file);
  if (n < 1)
    return;
  LogMng::AddToLog(QStringLiteral("VIF"), QStringLiteral("ReqRedraw: ") + QString::number(n));
  View->RequestFileViewRedraw(n);
}

bool ViewerInterface::History_Back() {
  _Status->StatusTable()->CrStack()->Back();
  Redraw(true);
  return false;
}

bool ViewerInterface::History_Prev() {
  _Status->StatusTable()->CrStack()->Prev();
  Redraw(true);
  return false;
}

void ViewerInterface::History_Enable(bool& back, bool& forward) {
  const std::shared_ptr<ItemStatusStack> stack = _Status->StatusTable()->CrStack();
  back = stack->IsEnableBack();
  // Prev is the step towards newer entries, so it is the one that answers for forward.
  forward = stack->IsEnablePrev();
}

std::shared_ptr<Dictionary> ViewerInterface::GetArchiveViewer(bool withTabs) { return _Status->ArchiveAsDict(withTabs); }

bool ViewerInterface::SetArchiveViewer(const std::shared_ptr<Dictionary>& archive) {
  _Status->InitWithArchiveDict(archive);
  const std::shared_ptr<ViewerStatus> entry = _Status->GetStatus();
  // Done before the window is checked, so the restored state has a current folder even when false
  // is returned.
  if (entry && !entry->Folder)
    entry->Folder = OrvelFolderMng::NewOrvelFolderForMainView(FolderViewerMng::ViewerMng_HomeFolder());
  if (!View || View->IsClosed())
    return false;
  Redraw();
  return true;
}

int64_t ViewerInterface::PostTask(std::shared_ptr<Task> task) {
  if (!background_)
    background_ = std::make_shared<TaskMng>(1, 5);
  background_->AddTask(std::move(task));
  return 0;
}

void ViewerInterface::Reflesh() {
  if (!View || View->IsClosed())
    return;
  // Keeps the viewer alive while the old window's close handling gives up its reference.
  const std::shared_ptr<ViewerInterface> self = shared_from_this();
  ViewerBaseWindow* old = View.data();
  old->hide();
  // Cleared first, so that the old window's close handling leaves this viewer open.
  View = nullptr;
  old->close();
  // The state holds the window's own area and size (RecordFrame): the new window opens there.
  MakeWindow();
  WindowOrder::KeptOrder::StandsIn(View.data(), old);
  // A full redraw, since the new window has not yet drawn any contents.
  Redraw(true);
}
