/*
 * Lets a mouse press drag one button to a new place through two tweens. The content's event filter
 * hands the press to Event_MouseDown, which makes the container if there is none, fetches the
 * button's tweens, gives them their end points and settings and starts the container. The handler
 * reads the menu and the slider by name at each press, so a changed setting counts from the next
 * press on.
 */
#include "sandbox/WinDebugSandBox_Tween.h"

#include "core/ErrMng.h"
#include "widgets/MivoTweenContainer.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QSlider>

namespace {

constexpr int kTweenPeriodMs = 50;

}  // namespace

WinDebugSandBox_Tween::TweenButton::TweenButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent) {
  // Dressed as the frame dresses its bevel buttons.
  setFlat(true);
  setFocusPolicy(Qt::NoFocus);
  setAutoDefault(false);
}

WinDebugSandBox_Tween::WinDebugSandBox_Tween() : SandboxWindow({QStringLiteral("Tween"), QSize(636, 360)}) {
  // Button1 must be a tween target, so the window makes it itself, first in creation order.
  button1_ = new TweenButton(QStringLiteral("click in window"), Content());
  PlaceControl(button1_, {SandboxControlKind::BevelButton, "Button1", QRect(238, 189, 160, 22)});
  AddControls({
      {SandboxControlKind::Label, "StaticText1", QRect(13, 14, 100, 20), QStringLiteral("イージング：")},
      {SandboxControlKind::PopupMenu, "PMEase", QRect(83, 14, 170, 20), QString()},
      {SandboxControlKind::Label, "StaticText2", QRect(277, 16, 100, 20), QStringLiteral("継続時間：")},
      {SandboxControlKind::Slider, "SlDuration", QRect(347, 18, 170, 16), QString()},
  });
  auto* ease = Control<QComboBox>("PMEase");
  ease->addItems({QStringLiteral("なし"), QStringLiteral("イーズイン"), QStringLiteral("イーズアウト")});
  ease->setCurrentIndex(0);
  auto* duration = Control<QSlider>("SlDuration");
  duration->setRange(20, 3000);
  duration->setValue(1000);
  duration->setSingleStep(1);
  duration->setPageStep(20);
  // A press on the background is delivered to the content widget, not to the window, so the filter
  // has to sit there.
  Content()->installEventFilter(this);
}

WinDebugSandBox_Tween::~WinDebugSandBox_Tween() = default;

bool WinDebugSandBox_Tween::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Content() && event->type() == QEvent::MouseButtonPress) {
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    ErrMng::Guarded([&] { Event_MouseDown(at.x(), at.y()); });
  }
  return SandboxWindow::eventFilter(watched, event);
}

void WinDebugSandBox_Tween::Event_MouseDown(int x, int y) {
  if (!twC_) twC_ = std::make_unique<MivoTweenContainer>(kTweenPeriodMs);
  const TweenTargetRef target(static_cast<QObject*>(button1_));
  const std::shared_ptr<MivoTween> left = twC_->TweenFor(target, QStringLiteral("Left"));
  const std::shared_ptr<MivoTween> top = twC_->TweenFor(target, QStringLiteral("Top"));
  // Half the button's size is taken off because Left and Top place its corner: with the 160 x 22
  // button, a press at (300, 200) gives Left 220 and Top 189.
  left->StartTween(x - button1_->width() * 0.5);
  top->StartTween(y - button1_->height() * 0.5);
  const double duration = Control<QSlider>("SlDuration")->value();
  // The menu row is used as the tween type as it is, so the order of the items added in the
  // constructor must match the numbering of TweenType.
  const int64_t easing = Control<QComboBox>("PMEase")->currentIndex();
  for (const std::shared_ptr<MivoTween>& tween : {left, top}) {
    tween->DurationMiliSec = duration;
    tween->TweenType = easing;
  }
  twC_->Start(kTweenPeriodMs);
}
