#include "core/FadingWindow.h"

#include "core/RbExWinMng.h"
#include "core/WindowTransparentAnimater.h"

#include <QCloseEvent>
#include <QEventLoop>

FadingWindow::FadingWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

FadingWindow::~FadingWindow() {
  if (modalLoop_) modalLoop_->quit();
  // A fade of this window ends with it.
  if (auto animator = RbExWinMng::AnimatorFor(this)) animator->Close();
}

void FadingWindow::EnterShown() {
  if (phase_ == Phase::Unopened || phase_ == Phase::Opening)
    phase_ = Phase::Opening;
  else
    phase_ = Phase::Shown;
}

void FadingWindow::Show() {
  if (IsShown()) {
    show();
    raise();
    return;
  }
  EnterShown();
  RbExWinMng::AppearWindow(this);  // comes back here for the plain show
}

void FadingWindow::Hide() {
  if (IsShown()) phase_ = Phase::Hidden;
  hide();
}

void FadingWindow::ShowModal() { RunModal(Qt::ApplicationModal); }

void FadingWindow::ShowModalWinIn(QWidget* parent) {
  if (parent && parentWidget() != parent->window()) setParent(parent->window(), windowFlags() | Qt::Window);
  RunModal(parent ? Qt::WindowModal : Qt::ApplicationModal);
}

void FadingWindow::RunModal(Qt::WindowModality modality) {
  EnterShown();
  setWindowModality(modality);
  show();
  if (!isVisible() || modalLoop_) return;
  QEventLoop loop;
  modalLoop_ = &loop;
  QPointer<FadingWindow> self = this;
  loop.exec(QEventLoop::DialogExec);
  if (self) {
    modalLoop_ = nullptr;
    setWindowModality(Qt::NonModal);
  }
}

void FadingWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A plain show() of a new window fades it in as Show does; Show and the modal shows got here
  // through their own show() and only bring it forward.
  if (phase_ == Phase::Unopened) {
    Show();
  } else if (phase_ == Phase::Opening) {
    raise();
  }
  if (phase_ != Phase::Opening) return;
  phase_ = Phase::Shown;
  OnOpen();
}

void FadingWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (modalLoop_) modalLoop_->quit();
}

void FadingWindow::closeEvent(QCloseEvent* event) {
  // The close that ends a fade-out comes after its animator has gone.
  const bool fadeEnded = phase_ == Phase::FadingOut && !RbExWinMng::AnimatorFor(this);
  if (CancelClose()) {
    if (fadeEnded) {
      // Refused only after the fade: bring the window back rather than leave it invisible.
      phase_ = Phase::Shown;
      RbExWinMng::SetWindowAlpha(this, 1.0f);
    }
    event->ignore();
    return;
  }
  if (IsShown() && !RbExWinMng::IsAppQuitting()) {
    phase_ = Phase::FadingOut;
    RbExWinMng::DisappearWindow(this);
    event->ignore();
    return;
  }
  if (auto animator = RbExWinMng::AnimatorFor(this)) animator->Close();
  phase_ = Phase::Closed;
  event->accept();
  OnClose();
}
