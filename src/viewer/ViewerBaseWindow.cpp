/*
 * Ties a browser window's Qt events to its viewer. Init binds the two; from then on state changes
 * go through the subclass's hook to the updater, while resizes and moves are written into the
 * viewer's status. A resize redraws at once and again, in full, when the timer sees a pause.
 * closeEvent ends the binding, so code that can run before Init or after the close has to allow
 * for a null vif_ and updater_.
 */
#include "viewer/ViewerBaseWindow.h"

#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerContentsUpdater.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerOptionalFuncsInterface.h"
#include "viewer/ViewerWindowStatus.h"

#include "core/ErrMng.h"
#include "core/Exceptions.h"
#include "core/LogMng.h"

#include <QCloseEvent>

namespace {

// Counted from the last resize event: with events at 0, 100 and 250 ms, the full redraw comes at
// about 450 ms.
constexpr int kResizeSettleMs = 200;

}  // namespace

ViewerBaseWindow::ViewerBaseWindow(QWidget* parent) : QMainWindow(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  resizeEnd_.setSingleShot(true);
  resizeEnd_.setInterval(kResizeSettleMs);
  connect(&resizeEnd_, &QTimer::timeout, this, [this] {
    if (!vif_)
      return;
    RecordFrame();
    vif_->Redraw(true);
  });
  AddMenuHandlers();
}

ViewerBaseWindow::~ViewerBaseWindow() {
  LogMng::AddToLog(QStringLiteral("ViewerBaseWindow"), QStringLiteral("Closed"));
}

// The hook runs last so that a subclass already finds VIF() and Updater() set in it.
void ViewerBaseWindow::Init(const std::shared_ptr<ViewerInterface>& vif) {
  vif_ = vif;
  updater_ = std::make_unique<ViewerContentsUpdater>(vif);
  updater_->ShouldSkipNonImg = FolderViewerMng::ShouldSkipViewNonImgThumb;
  Event_ViewerOpen(vif);
}

// The hook comes before show(), so the window first appears already brought up to date. If the
// hook throws a std::exception, the window is not shown and the updater is not restarted by this
// call.
void ViewerBaseWindow::ViewerStatusChanged(const std::shared_ptr<ViewerWindowStatus>& status) {
  try {
    Event_ViewerStatusChanged(status);
    if (!isVisible())
      show();
    if (updater_)
      updater_->Restart();
  } catch (const std::exception& e) {
    ErrMng::LogError(QStringLiteral("ViewerBaseWindow"),
                     QStringLiteral("Err ViewerStatusChanged : ") + Exceptions::Message(e));
  }
}

void ViewerBaseWindow::ViewerRedrawRequired(const std::shared_ptr<ViewerWindowStatus>& status) {
  Event_ViewerRedrawReqired(status);
}

void ViewerBaseWindow::PanelRequest_Open() { ViewerOptionalFuncsInterface::ViewerOFI_Open(vif_, false); }

void ViewerBaseWindow::PanelRequest_Trash() { ViewerOptionalFuncsInterface::ViewerOFI_TrashAll(vif_); }

void ViewerBaseWindow::PanelRequest_Rename(const std::shared_ptr<OrvelFile>& item) {
  ViewerOptionalFuncsInterface::ViewerOFI_EditName(vif_, item, QString());
}

void ViewerBaseWindow::PanelRequest_QuickLook() { ViewerOptionalFuncsInterface::ViewerOFI_QuickLook(vif_); }

void ViewerBaseWindow::PanelRequest_ShowGrid() {
  if (!vif_)
    return;
  ViewerOptionalFuncsInterface::ViewerOFI_SetViewType(vif_, QString());
  vif_->Redraw();
}

void ViewerBaseWindow::PanelRequest_NewPicture(const QImage& picture) {
  ViewerOptionalFuncsInterface::ViewerOFI_CreateImgFile(vif_, picture);
}

// Null also when the viewer has no window, so callers must check the result.
PanelRequestsIF* PanelRequestsOf(const std::shared_ptr<ViewerInterface>& viewer) {
  return viewer ? viewer->ViewerWindow() : nullptr;
}

// Only sets a flag: the reload waits for the updater's next pass, and nothing is remembered
// without an updater.
void ViewerBaseWindow::ForeceUpdateContents() {
  if (updater_)
    updater_->ForceUpdateNext = true;
}

bool ViewerBaseWindow::IsSettled() const { return !resizeEnd_.isActive() && (!updater_ || updater_->IsQuiet()); }

// Needs a bound viewer; the callers check vif_ first. A window at (100, 50) sized 800 x 600 with a
// central widget of 800 x 578 records 800, 578, 100 and 50: the position stays the window's own.
void ViewerBaseWindow::RecordFrame() {
  const std::shared_ptr<ViewerWindowStatus> status = vif_->Status();
  const QRect frame = geometry();
  // The content is what lies below the menu bar: the central widget when the window has one.
  const QSize content = centralWidget() ? centralWidget()->size() : frame.size();
  status->ContainerWidth = content.width();
  status->ContainerHeight = content.height();
  status->ContainerLeft = frame.x();
  status->ContainerTop = frame.y();
}

void ViewerBaseWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The size given before the window is shown (and Qt's pending resize on showing) is the
  // window placing itself, not the user resizing it.
  if (!vif_ || !isVisible())
    return;
  RecordFrame();
  vif_->Redraw(false);
  // Starting a running timer begins its interval anew, which holds the full redraw back while
  // resize events keep coming.
  resizeEnd_.start();
}

void ViewerBaseWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (vif_ && isVisible())
    RecordFrame();
}

void ViewerBaseWindow::closeEvent(QCloseEvent* event) {
  // Covers a close event that arrives again, for instance through the viewer's Close below, and a
  // window that was never bound: there is nothing to undo.
  if (closed_ || !vif_) {
    closed_ = true;
    event->accept();
    return;
  }
  // Marked first: the viewer's Close, entered from here, must see a close under way.
  closed_ = true;
  event->accept();
  // Keeps a pending full redraw from firing at a viewer that is closing.
  resizeEnd_.stop();
  // A window the viewer has already replaced leaves the viewer open.
  if (vif_->ViewerWindow() == this)
    vif_->Close();
  // The updater was made from the viewer, so it goes while this window still holds that viewer.
  updater_.reset();
  vif_.reset();
}
