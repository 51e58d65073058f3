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

void FadingWindow::Show() {
  if (isShown_) {
    show();
    raise();
    return;
  }
  isShown_ = true;
  fadingOut_ = false;
  RbExWinMng::AppearWindow(this);  // comes back here for the plain show
}

void FadingWindow::Hide() {
  isShown_ = false;
  hide();
}

void FadingWindow::ShowModal() { RunModal(Qt::ApplicationModal); }

void FadingWindow::ShowModalWinIn(QWidget* parent) {
  if (parent && parentWidget() != parent->window()) setParent(parent->window(), windowFlags() | Qt::Window);
  RunModal(parent ? Qt::WindowModal : Qt::ApplicationModal);
}

void FadingWindow::RunModal(Qt::WindowModality modality) {
  isShown_ = true;
  fadingOut_ = false;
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
  if (opened_) return;
  opened_ = true;
  Show();  // fades in unless it was shown through Show or a modal show already
  OnOpen();
}

void FadingWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (modalLoop_) modalLoop_->quit();
}

void FadingWindow::closeEvent(QCloseEvent* event) {
  // The close that ends a fade-out comes after its animator has gone.
  const bool fadeEnded = fadingOut_ && !RbExWinMng::AnimatorFor(this);
  if (CancelClose()) {
    if (fadeEnded) {
      // Refused only after the fade: bring the window back rather than leave it invisible.
      fadingOut_ = false;
      isShown_ = true;
      RbExWinMng::SetWindowAlpha(this, 1.0f);
    }
    event->ignore();
    return;
  }
  if (isShown_ && !RbExWinMng::IsAppQuitting()) {
    isShown_ = false;
    fadingOut_ = true;
    RbExWinMng::DisappearWindow(this);
    event->ignore();
    return;
  }
  fadingOut_ = false;
  if (auto animator = RbExWinMng::AnimatorFor(this)) animator->Close();
  isClosed_ = true;
  event->accept();
  OnClose();
}
