#include "core/WindowTransparentAnimater.h"

#include "core/Clock.h"
#include "core/ErrMng.h"
#include "core/RbExWinMng.h"

#include <QTimer>

namespace {
constexpr int kStepMs = 30;
const QString kSender = QStringLiteral("WindowTransparentAnimater");
}  // namespace

void WindowTransparentAnimater::TimerDeleter::operator()(QTimer* timer) const {
  // The animator may go away inside its own timer's signal: the timer goes later.
  timer->stop();
  timer->disconnect();
  timer->deleteLater();
}

WindowTransparentAnimater::WindowTransparentAnimater() : timer_(new QTimer) {}

WindowTransparentAnimater::~WindowTransparentAnimater() = default;

std::shared_ptr<WindowTransparentAnimater> WindowTransparentAnimater::Start(QWidget* window, float start,
                                                                            float finish, float durationSeconds,
                                                                            bool closeAtEnd) {
  std::shared_ptr<WindowTransparentAnimater> self(new WindowTransparentAnimater);
  if (!window) return self;  // idle: the timer never starts
  try {
    self->targetWindow_ = window;
    self->windowKey_ = window;
    self->startAlpher_ = start;
    self->finishAlpher_ = finish;
    self->startMS_ = double(Clock::Microseconds());
    self->finishMS_ = self->startMS_ + double(durationSeconds) * 100 * 10000;
    self->shouldCloseWindow_ = closeAtEnd;
    self->timer_->setInterval(kStepMs);
    std::weak_ptr<WindowTransparentAnimater> weak = self;
    QObject::connect(self->timer_.get(), &QTimer::timeout, [weak] {
      ErrMng::Guarded([&weak] {
        if (auto animator = weak.lock()) animator->OnAction();
      });
    });
    self->timer_->start();
    RbExWinMng::On_WindowTransparentAnimator_Open(self, window);
    self->OnAction();
  } catch (...) {
    ErrMng::LogError(kSender, QStringLiteral("Start: ") + ErrMng::ExceptionText(std::current_exception()));
    self->Close();
  }
  return self;
}

bool WindowTransparentAnimater::IsRunning() const { return timer_->isActive(); }

void WindowTransparentAnimater::SetAlpher(QWidget* window, float alpha) { RbExWinMng::SetWindowAlpha(window, alpha); }

void WindowTransparentAnimater::OnAction() {
  try {
    const double now = double(Clock::Microseconds());
    if (now > finishMS_ || finishMS_ == startMS_) {
      Finish();
      return;
    }
    if (!targetWindow_) {
      // The window went away before the end: nothing is left to touch.
      if (windowKey_) Close();
      return;
    }
    const double p = (std::min(now, finishMS_) - startMS_) / (finishMS_ - startMS_);
    SetAlpher(targetWindow_, float(startAlpher_ * (1 - p) + finishAlpher_ * p));
  } catch (...) {
    // Once: the cancelled fade runs no further step.
    ErrMng::LogError(kSender, QStringLiteral("OnAction: ") + ErrMng::ExceptionText(std::current_exception()));
    Cancel();
  }
}

void WindowTransparentAnimater::Finish() {
  const auto keep = shared_from_this();  // Close may drop the registry's reference
  QPointer<QWidget> window = targetWindow_;
  try {
    SetAlpher(window, finishAlpher_);
    timer_->stop();
  } catch (...) {
    ErrMng::LogError(kSender, QStringLiteral("Finish: ") + ErrMng::ExceptionText(std::current_exception()));
  }
  const bool closeWindow = shouldCloseWindow_ && window;
  // Unregister first, so that whatever the window starts while it closes (another fade when a
  // close is refused) is not undone by this animator's end.
  Close();
  if (closeWindow && window) window->close();
}

void WindowTransparentAnimater::Cancel() {
  const auto keep = shared_from_this();
  try {
    SetAlpher(targetWindow_, startAlpher_);
  } catch (...) {
    ErrMng::LogError(kSender, QStringLiteral("Cancel: ") + ErrMng::ExceptionText(std::current_exception()));
  }
  Close();
}

void WindowTransparentAnimater::Close() {
  timer_->stop();
  const auto keep = shared_from_this();
  QWidget* window = targetWindow_;
  const QWidget* key = windowKey_;
  targetWindow_ = nullptr;
  windowKey_ = nullptr;
  if (window) {
    RbExWinMng::On_WindowTransparentAnimator_Close(this, window);
  } else if (key && RbExWinMng::AnimatorFor(key).get() == this) {
    // The window has gone: drop its entry without asking anything of it.
    RbExWinMng::On_WindowTransparentAnimator_Close(this, const_cast<QWidget*>(key));
  }
}
