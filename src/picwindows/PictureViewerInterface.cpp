#include "picwindows/PictureViewerInterface.h"

#include "picwindows/PictureViewerFileWatch.h"
#include "picwindows/PictureViewerMng.h"
#include "picwindows/PictureWindowStatus.h"
#include "picwindows/WinPictureViewer.h"

#include "core/Clock.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/MainThread.h"
#include "core/Numbers.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "tasks/TaskMng.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/ItemStatusStack.h"
#include "viewer/WindowFrame.h"
#include "widgets/WindowOrder.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace {

bool OffMainThread() { return QThread::currentThread() != QCoreApplication::instance()->thread(); }

// A redraw slower than this goes to the error log.
constexpr int64_t kSlowRedrawMicroseconds = 100000;

}  // namespace

std::shared_ptr<PictureViewerInterface> PictureViewerInterface::Create(const std::shared_ptr<OrvelFile>& file) {
  std::shared_ptr<PictureViewerInterface> viewer(new PictureViewerInterface());
  LogMng::AddToLog(QStringLiteral("PictureViewer_Interface"), QStringLiteral("Open:Viewer初期化開始"));
  viewer->_Status = std::make_shared<PictureWindowStatus>();
  viewer->MakeWindow();
  PictureViewerMng::RegistViewer(viewer);
  LogMng::AddToLog(QStringLiteral("PictureViewer_Interface"), QStringLiteral("Open:Viewer初期化完了"));
  if (file)
    viewer->Open(file);
  return viewer;
}

PictureViewerInterface::~PictureViewerInterface() {
  LogMng::AddToLog(QStringLiteral("PVIF"), QStringLiteral("VIF Closed"));
}

void PictureViewerInterface::MakeWindow(bool fullScreen) {
  View = new WinPictureViewer();
  View->Init(shared_from_this(), fullScreen);
}

bool PictureViewerInterface::Open(const std::shared_ptr<OrvelFile>& file) {
  const std::shared_ptr<PictureViewerStatus> entry = _Status->GetStatus();
  if (!entry)
    throw NilObjectException(QStringLiteral("Open without a tab entry"));
  entry->File = file;
  Redraw();
  return true;
}

bool PictureViewerInterface::OpenTab(std::shared_ptr<OrvelFile> file) {
  _Status->StatusTable()->InsertNewStack(true, -1);
  if (!file)
    file = OrvelFolderMng::NewOrvelFolderForMainView(FolderViewerMng::ViewerMng_HomeFolder());
  const std::shared_ptr<PictureViewerStatus> entry = _Status->GetStatus();
  entry->File = file;
  entry->ImgSize = 0;
  Redraw();
  return true;
}

bool PictureViewerInterface::CloseTab(int64_t i) {
  const std::shared_ptr<ItemStatusTable> table = _Status->StatusTable();
  if (i >= table->StackCount())
    return false;
  if (i < 0)
    i = table->CrIndex();
  if (const std::shared_ptr<ItemStatusStack> stack = table->GetAt(i))
    return CloseStack(stack);
  if (View && View->ViewerCancelCloseTab(nullptr))
    return false;
  return CloseStackAt(i);
}

bool PictureViewerInterface::CloseStack(const std::shared_ptr<ItemStatusStack>& stack) {
  // The register and the window may hold the last other references, and the question may wait
  // for a save.
  const std::shared_ptr<PictureViewerInterface> self = shared_from_this();
  if (View && View->ViewerCancelCloseTab(stack))
    return false;
  // Tabs may have come or gone while a save was waited for: the tab asked about is the one that
  // closes, and one gone meanwhile is closed.
  const std::vector<std::shared_ptr<ItemStatusStack>> stacks = _Status->StatusTable()->GetStackArr();
  const auto found = std::find(stacks.begin(), stacks.end(), stack);
  return found == stacks.end() || CloseStackAt(found - stacks.begin());
}

bool PictureViewerInterface::CloseStackAt(int64_t i) {
  const std::shared_ptr<ItemStatusTable> table = _Status->StatusTable();
  if (table->StackCount() > 1) {
    table->RemoveStack(i);
    Redraw(true);
  } else {
    Close(false);
  }
  return true;
}

bool PictureViewerInterface::Close(bool confirm) {
  // The register's entry and the window may hold the last other references.
  const std::shared_ptr<PictureViewerInterface> self = shared_from_this();
  if (confirm && _Status->StatusTable()->StackCount() > 0 && View) {
    if (View->ViewerCancelCloseAllTabs())
      return false;
    // Each tab from the last, by itself: a save asked for is waited for, while tabs may come
    // (asked then too) or go. The last tab closes the viewer.
    while (View) {
      const std::vector<std::shared_ptr<ItemStatusStack>> stacks = _Status->StatusTable()->GetStackArr();
      if (stacks.empty())
        return Close(false);
      for (auto stack = stacks.rbegin(); stack != stacks.rend() && View; ++stack)
        if (!CloseStack(*stack))
          return false;
    }
    return true;
  }
  PictureViewerMng::UnRegistViewer(self);
  if (View) {
    if (Background) {
      Background->CancelAllTask();
      Background.reset();
    }
    // Let go first: the window's own close check then closes without calling back.
    QPointer<PictureViewerBaseWindow> window = View;
    View = nullptr;
    if (!window->IsClosed())
      window->close();
  }
  _Status->ClearTable();
  // The files of its tabs are no longer watched.
  PictureViewerFileWatch::Watch();
  return true;
}

bool PictureViewerInterface::IsClosed() { return !View || View->IsClosed(); }

bool PictureViewerInterface::Show() {
  if (View)
    View->show();
  return false;
}

std::shared_ptr<OrvelFile> PictureViewerInterface::File() { return _Status->GetFile(); }

std::vector<std::shared_ptr<OrvelFile>> PictureViewerInterface::Files() {
  std::vector<std::shared_ptr<OrvelFile>> files;
  try {
    const std::shared_ptr<ItemStatusTable> table = _Status->StatusTable();
    for (int64_t i = 0; i < table->StackCount(); ++i) {
      const auto entry = std::dynamic_pointer_cast<PictureViewerStatus>(table->GetAt(i)->CrStatus());
      if (!entry)
        throw TypeMismatchException(QStringLiteral("a tab entry of another class"));
      if (entry->File)
        files.push_back(entry->File);
    }
  } catch (const std::exception&) {
    // The files gathered before the failure are the answer.
  }
  return files;
}

std::shared_ptr<Dictionary> PictureViewerInterface::GetArchiveViewer(bool withTable) {
  return _Status->ArchiveAsDict(withTable);
}

bool PictureViewerInterface::SetArchiveViewer(const std::shared_ptr<Dictionary>& archive) {
  _Status->InitWithArchiveDict(archive);
  if (!View || View->IsClosed())
    return false;
  Redraw();
  return true;
}

void PictureViewerInterface::Redraw(bool redrawRequired) {
  try {
    if (OffMainThread()) {
      ErrMng::LogError(QStringLiteral("ViewerInterface"),
                       QStringLiteral("バックグラウンドタスクから再描画が要求されました。メインスレッドに処理を依頼します"));
      // A viewer closed before the hand-over runs is not redrawn.
      MainThread::Post([viewer = weak_from_this(), redrawRequired] {
        ErrMng::Guarded([&] {
          if (const std::shared_ptr<PictureViewerInterface> self = viewer.lock()) self->Redraw(redrawRequired);
        });
      });
      return;
    }
    const int64_t t0 = Clock::Microseconds();
    // Every tab's file is watched, not only the one on show: each follows its file.
    PictureViewerFileWatch::Watch();
    if (View && !View->IsClosed()) {
      View->ViewerStatusChanged(_Status);
      if (redrawRequired) {
        RunFullRedraw(IsRedrawNow, [this] { View->ViewerRedrawRequired(_Status); });
      }
    }
    const int64_t elapsed = Clock::Microseconds() - t0;
    const QString message =
        QStringLiteral("Redraw:") + Numbers::Format(elapsed / 1000.0, QStringLiteral("####.0#")) + QStringLiteral("ms");
    if (elapsed > kSlowRedrawMicroseconds)
      ErrMng::LogError(QStringLiteral("PVI"), message);
    else
      LogMng::AddToLog(QStringLiteral("PVI"), message);
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("ViewerInterface"), QStringLiteral("再描画に失敗しました: ") + ErrMng::ExceptionText(e));
  }
}

void PictureViewerInterface::Reflesh() {
  if (!View || View->IsClosed())
    return;
  QPointer<PictureViewerBaseWindow> old = View;
  const QWidget* const oldKey = old.data();
  // The state keeps the place and size the window has out of full screen (RecordFrame): the
  // new window opens there and is made full screen again.
  const bool fullScreen = old->isFullScreen();
  old->hide();
  // Cleared first, so that the old window's close check leaves this viewer open.
  View = nullptr;
  old->close();
  MakeWindow(fullScreen);
  WindowOrder::KeptOrder::StandsIn(View.data(), oldKey);
  Redraw(true);
}
