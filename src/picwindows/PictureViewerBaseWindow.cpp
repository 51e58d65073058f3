#include "picwindows/PictureViewerBaseWindow.h"

#include "picwindows/PictureViewerInterface.h"
#include "picwindows/PictureWindowStatus.h"

#include "app/Menu.h"
#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"
#include "core/StringUtil.h"
#include "core/TextFileIO.h"
#include "files/OrvelFile.h"
#include "messages/MC.h"
#include "picview/MivoImgViewEdit.h"
#include "picview/WinSelectionSize.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/ItemStatusStack.h"
#include "widgets/EventProvideWindow.h"
#include "widgets/WindowOrder.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QUrl>

namespace {

constexpr int kPicResizeSettleMs = 200;

}  // namespace

PictureViewerBaseWindow::PictureViewerBaseWindow(QWidget* parent) : QMainWindow(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  content_ = new EventProvideWindow(this);
  setCentralWidget(content_);
  // The content's own resizes: its size is the frame's size in the state.
  content_->installEventFilter(this);
  Menu::InstallIn(this);
  // The information window describes this window and floats over it.
  WindowOrder::SetFloatedOver(this);
  resizeEnd_.setSingleShot(true);
  resizeEnd_.setInterval(kPicResizeSettleMs);
  connect(&resizeEnd_, &QTimer::timeout, this, [this] {
    if (RecordFrame())
      vif_->Redraw(true);
  });
}

PictureViewerBaseWindow::~PictureViewerBaseWindow() {
  LogMng::AddToLog(QStringLiteral("PictureViewerBaseWindow"), QStringLiteral("Closed"));
}

void PictureViewerBaseWindow::Init(const std::shared_ptr<PictureViewerInterface>& vif, bool fullScreen) {
  vif_ = vif;
  // Placing and showing the window is the state being applied, not the user resizing it.
  _IsUpdating = true;
  MUpdateWindow(vif ? vif->Status() : nullptr);
  // Full screen from the start: the window system maps it so, rather than a plain window first.
  if (fullScreen)
    showFullScreen();
  else
    show();
  _IsUpdating = false;
  if (events.ViewerOpen)
    events.ViewerOpen(vif);
}

void PictureViewerBaseWindow::ViewerStatusChanged(const std::shared_ptr<PictureWindowStatus>& st) {
  // The tab bar's handlers redraw from inside an update: the nested update must leave the flag
  // set for the rest of the outer one.
  const bool outer = _IsUpdating;
  _IsUpdating = true;
  try {
    const std::shared_ptr<ItemStatusTable> table = st ? st->StatusTable() : nullptr;
    const std::shared_ptr<ItemStatusStack> stack = table ? table->CrStack() : nullptr;
    const std::shared_ptr<PictureViewerStatus> entry =
        table ? std::dynamic_pointer_cast<PictureViewerStatus>(table->CrStatus()) : nullptr;
    if (LastStatus && entry != LastStatus && events.CurrentStatusSwitched)
      events.CurrentStatusSwitched(LastStatus);
    if (LastStack && stack != LastStack && events.CurrentStackSwitched)
      events.CurrentStackSwitched(LastStack);
    LastStatus = entry;
    LastStack = stack;
    MUpdateWindow(st);
    if (events.ViewerStatusChanged)
      events.ViewerStatusChanged(st);
    if (!isVisible())
      show();
  } catch (...) {
    _IsUpdating = outer;
    throw;
  }
  _IsUpdating = outer;
}

void PictureViewerBaseWindow::ViewerRedrawRequired(const std::shared_ptr<PictureWindowStatus>& st) {
  if (events.ViewerRedrawReqired)
    events.ViewerRedrawReqired(st);
}

void PictureViewerBaseWindow::MUpdateWindow(const std::shared_ptr<PictureWindowStatus>& st) {
  if (!st)
    return;
  try {
    // Full screen, the window keeps the screen; the stored place and size are those it comes
    // back to (RecordFrame keeps them).
    if (!isFullScreen()) {
      const Coordinates::sRect r = st->GetContainerRect();
      const QRect frame = geometry();
      QPoint place = frame.topLeft();
      if (r.x >= 1)
        place.setX(static_cast<int>(r.x));
      if (r.y >= 1)
        place.setY(static_cast<int>(r.y));
      // The stored place is the window's own area (RecordFrame).
      if (place != frame.topLeft())
        WindowOrder::SetPlace(this, QRect(place, frame.size()));
      // The stored size is the content's; the menu bar comes on top of it.
      const QSize wanted(static_cast<int>(r.w), static_cast<int>(r.h));
      if (content_->size() != wanted) {
        const auto* bar = qobject_cast<QMenuBar*>(menuWidget());
        const int menuHeight = bar && !bar->isNativeMenuBar() ? bar->sizeHint().height() : 0;
        resize(wanted.width(), wanted.height() + menuHeight);
      }
    }
    const std::shared_ptr<PictureViewerStatus> c = CurrentStatus();
    if (!c->File) {
      setWindowTitle(MC::Orvel());
      return;
    }
    // A file gone from its place is said to be so, as in its tab.
    const QString title = MC::Orvel() + QStringLiteral(" ") + StringUtil::OneLine(c->GetDisplayName());
    // Exact compare: on Linux "a.jpg" and "A.jpg" are two files.
    if (windowTitle() != title) {
      setWindowTitle(title);
      if (c->File->Exists())
        setWindowFilePath(TextFileIO::PathText(c->File->FolderItem()));
    }
    InfoTargetIF::Offer(this, c->File);
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("PictureViewerBaseWindow"),
                     QStringLiteral("Err MUpdateWindow : ") + Exceptions::Message(e));
  }
}

std::shared_ptr<PictureViewerStatus> PictureViewerBaseWindow::CurrentStatus() const {
  std::shared_ptr<PictureViewerStatus> entry = vif_ ? vif_->Status()->GetStatus() : nullptr;
  return entry ? entry : std::make_shared<PictureViewerStatus>();
}

std::shared_ptr<OrvelFile> PictureViewerBaseWindow::FileForInfo() { return CurrentStatus()->File; }

bool PictureViewerBaseWindow::ViewerCancelCloseTab(const std::shared_ptr<ItemStatusStack>& stack) {
  return events.ViewerCancelCloseTab ? events.ViewerCancelCloseTab(stack) : false;
}

bool PictureViewerBaseWindow::ViewerCancelCloseAllTabs() {
  return events.ViewerCancelCloseAllTabs ? events.ViewerCancelCloseAllTabs() : false;
}

MivoImgViewEdit* PictureViewerBaseWindow::RequestViewEditor() {
  return events.RequestViewEditor ? events.RequestViewEditor() : nullptr;
}

void PictureViewerBaseWindow::OpenSelectionInput(Coordinates::RectMember member) {
  MivoImgViewEdit* view = RequestViewEditor();
  // The dialog works in the picture's own pixels: a stand-in on show gives way to it first.
  if (view)
    view->TakePicture();
  if (!view || view->Image().isNull())
    return;
  WinSelectionSize dialog(this);
  dialog.ShowModalWithin(this, view, static_cast<int64_t>(member));
}

bool PictureViewerBaseWindow::RecordFrame() {
  if (_IsUpdating || !vif_ || !isVisible())
    return false;
  // Full screen is a state of the window, not a place: the place and size out of it are kept.
  if (isFullScreen())
    return true;
  const std::shared_ptr<PictureWindowStatus> status = vif_->Status();
  const QRect frame = geometry();
  status->ContainerLeft = frame.x();
  status->ContainerTop = frame.y();
  status->SetContainerWidth(content_->width());
  status->SetContainerHeight(content_->height());
  return true;
}

bool PictureViewerBaseWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_ && event->type() == QEvent::Resize && RecordFrame()) {
    vif_->Redraw(false);
    resizeEnd_.start();
  }
  return QMainWindow::eventFilter(watched, event);
}

void PictureViewerBaseWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  RecordFrame();
}

void PictureViewerBaseWindow::closeEvent(QCloseEvent* event) {
  // A window that its controller has let go or replaced closes without asking.
  const bool ask = !closed_ && vif_ && vif_->ViewerWindow() == this && !vif_->IsClosed();
  if (ask && !vif_->Close(true)) {
    event->ignore();
    return;
  }
  closed_ = true;
  event->accept();
  resizeEnd_.stop();
  vif_.reset();
  LastStatus.reset();
  LastStack.reset();
}
