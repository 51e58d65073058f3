#include "core/FadingWindow.h"

#include "core/Clock.h"
#include "core/ErrMng.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>

namespace {
constexpr int64_t kFadeMicros = 1'000'000;
constexpr int kStepMs = 30;
}  // namespace

FadingWindow::FadingWindow(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), fadeTimer_(new QTimer(this)) {
  fadeTimer_->setInterval(kStepMs);
  connect(fadeTimer_, &QTimer::timeout, this, [this] { ErrMng::Guarded([this] { FadeStep(); }); });
}

FadingWindow::~FadingWindow() = default;

void FadingWindow::Show() {
  if (isShown_) {
    show();
    raise();
    return;
  }
  isShown_ = true;
  setWindowOpacity(0.0);
  show();
  StartFade(0.0, 1.0, false);
}

void FadingWindow::Hide() {
  isShown_ = false;
  fadeTimer_->stop();
  hide();
}

void FadingWindow::closeEvent(QCloseEvent* event) {
  if (CancelClose()) {
    event->ignore();
    return;
  }
  // While the application goes down, windows close at once.
  if (isShown_ && !QCoreApplication::closingDown()) {
    isShown_ = false;
    StartFade(1.0, 0.0, true);
    event->ignore();
    return;
  }
  fadeTimer_->stop();
  isClosed_ = true;
  event->accept();
  OnClose();
}

void FadingWindow::StartFade(double from, double to, bool closeAtEnd) {
  fadeFrom_ = from;
  fadeTo_ = to;
  closeAtEnd_ = closeAtEnd;
  fadeStartMicros_ = Clock::Microseconds();
  fadeFinishMicros_ = fadeStartMicros_ + kFadeMicros;
  fadeTimer_->start();
  FadeStep();  // the start opacity applies at once
}

void FadingWindow::FadeStep() {
  const int64_t now = Clock::Microseconds();
  if (now >= fadeFinishMicros_) {
    fadeTimer_->stop();
    setWindowOpacity(fadeTo_);
    if (closeAtEnd_) close();
    return;
  }
  const double p = double(now - fadeStartMicros_) / double(fadeFinishMicros_ - fadeStartMicros_);
  setWindowOpacity(fadeFrom_ * (1.0 - p) + fadeTo_ * p);
}
