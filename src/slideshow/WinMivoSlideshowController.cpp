/*
 * Runs the floating button bar of a slideshow, which slides up when the pointer moves and down
 * again once it has rested. A timer polls the pointer; CheckVisibility turns what it finds into
 * AppearWindow or DisppearWindow, both move the bar through the single tween of SlideTo, and
 * SlideEnded takes it off the screen after a slide out. Buttons and keys go to the slideshow in
 * SlideshowController, and StatusChanged brings the show's state back to the buttons. Init must
 * bind the slideshow first: until then, and after closing, the buttons do nothing.
 */
#include "slideshow/WinMivoSlideshowController.h"

#include "core/Clock.h"
#include "core/InputState.h"
#include "core/MivoCallback.h"
#include "core/ScreenInfo.h"
#include "messages/MC.h"
#include "slideshow/MivoSlideView.h"
#include "slideshow/MivoSlideshow.h"
#include "slideshow/MivoSlideshowSettings.h"
#include "slideshow/WinMivoSlideShow.h"
#include "widgets/AppResources.h"
#include "widgets/DragableCanvas.h"
#include "widgets/MivoTweenContainer.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <cmath>

namespace {

constexpr int kSlideMs = 500;
// In microseconds, to compare with Clock::Microseconds: three seconds of rest.
constexpr int64_t kStillMicros = 3 * 1000 * 1000;

// The whole screen, or an empty rectangle when there is no primary screen.
QRect PrimaryGeometry() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect();
}

QRect PrimaryAvailable() { return ScreenInfo::Current()->PrimaryAvailable(); }

// A bar 500 wide on a screen 1920 wide starts (1920 - 500) / 2 = 710 from the screen's left edge.
int CentredX(const QRect& screen, QSize bar) {
  return screen.left() + static_cast<int>(std::trunc((screen.width() - bar.width()) * 0.5));
}

}  // namespace

// The window deletes itself once closed, so a plain pointer to it must not be used after that.
WinMivoSlideshowController::WinMivoSlideshowController()
    : FadingWindow(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(MC::SlideShow());
  resize(500, 64);
  setMinimumSize(64, 64);
  setMaximumSize(32000, 32000);

  CBack_ = new DragableCanvas(this);
  CBack_->setGeometry(0, 0, 500, 64);
  CBack_->ShouldMoveWindow = true;
  CBack_->MouseDown = [](int64_t, int64_t) { return true; };

  BGoPrev_ = MakeButton(QRect(18, 17, 25, 25), false);
  BGoPrev_->setIcon(QIcon(QPixmap::fromImage(AppResources::PicButtonBack())));
  // The buttons made with true keep their pressed state, which their handlers get as the new
  // value; the others are plain pushes.
  BStop_ = MakeButton(QRect(55, 17, 25, 25), true);
  BStop_->setText(QString(QChar(0x25A0)));
  BGoNext_ = MakeButton(QRect(90, 18, 25, 25), false);
  BGoNext_->setIcon(QIcon(QPixmap::fromImage(AppResources::PicButtonPrev())));
  BPickup_ = MakeButton(QRect(136, 18, 100, 25), true);
  BPickup_->setText(MC::Pickup());
  BDelete_ = MakeButton(QRect(242, 18, 100, 25), true);
  BDelete_->setText(MC::Delete());
  BClose_ = MakeButton(QRect(374, 17, 100, 25), false);
  BClose_->setText(MC::Quit());

  // clicked, not toggled: StatusChanged's own setChecked must reach no handler.
  connect(BGoPrev_, &QToolButton::clicked, this, [this] { BGoPrev_Action(); });
  connect(BGoNext_, &QToolButton::clicked, this, [this] { BGoNext_Action(); });
  connect(BStop_, &QToolButton::clicked, this, [this](bool pressed) { BStop_Action(pressed); });
  connect(BPickup_, &QToolButton::clicked, this, [this](bool pressed) { BPickup_Action(pressed); });
  connect(BDelete_, &QToolButton::clicked, this, [this](bool pressed) { BDelete_Action(pressed); });
  connect(BClose_, &QToolButton::clicked, this, [this] { BClose_Action(); });

  // Polled, because mouse events reach this window only while the pointer is over it, and the bar
  // must also answer to movement elsewhere.
  TimerVisibleChecker_ = new QTimer(this);
  TimerVisibleChecker_->setInterval(250);
  connect(TimerVisibleChecker_, &QTimer::timeout, this, [this] { CheckVisibility(); });
  TimerVisibleChecker_->start();
}

WinMivoSlideshowController::~WinMivoSlideshowController() = default;

// Without focus of their own the buttons leave the keys to the window, whose keyPressEvent passes
// them to the show.
QToolButton* WinMivoSlideshowController::MakeButton(const QRect& frame, bool toggle) {
  auto* button = new QToolButton(this);
  button->setGeometry(frame);
  button->setCheckable(toggle);
  button->setFocusPolicy(Qt::NoFocus);
  button->setAutoRaise(false);
  return button;
}

// Lets the tween of SlideTo reach the window's "Top" by name.
const NumericPropertyHost::PropertyTable& WinMivoSlideshowController::NumericProperties() const {
  return WindowGeometryProperties();
}

void WinMivoSlideshowController::Init(const std::shared_ptr<MivoSlideshow>& slideshow) {
  SlideshowController = slideshow;
  // A tool window of the show window stays above it, also when that one is full screen, and
  // not above other programs.
  if (WinMivoSlideShow* view = slideshow ? slideshow->View() : nullptr) {
    // windowHandle() is null until the native window exists; winId() creates it, for both windows,
    // before they are linked.
    winId();
    view->winId();
    if (QWindow* handle = windowHandle()) handle->setTransientParent(view->windowHandle());
  }
  const QPoint hidden = PosOnInvisible();
  move(hidden.x(), hidden.y());
  // The rest is counted from now. The value is in microseconds, whatever the name says.
  MousePosStopMS = static_cast<double>(Clock::Microseconds());
}

// On a 1920 by 1080 screen with 1040 available, a bar of 500 by 64 goes to (710, 976). The lower
// edge is top plus height, since QRect::bottom() would be one pixel less.
QPoint WinMivoSlideshowController::PosOnVsible(const QRect& screen, const QRect& available, QSize bar) {
  return QPoint(CentredX(screen, bar), available.top() + available.height() - bar.height());
}

// 20 pixels below the lower edge of the whole screen: y is 1100 on a screen 1080 high.
QPoint WinMivoSlideshowController::PosOnInvisible(const QRect& screen, QSize bar) {
  return QPoint(CentredX(screen, bar), screen.top() + screen.height() + 20);
}

// Empty means that the bar goes by the primary screen: there is no show window, it is hidden, or
// it is full screen.
QRect WinMivoSlideshowController::ShowWindowArea() const {
  const WinMivoSlideShow* view = SlideshowController ? SlideshowController->View() : nullptr;
  if (!view || !view->isVisible() || view->isFullScreen()) return {};
  return view->geometry();
}

QPoint WinMivoSlideshowController::PosOnVsible() const {
  const QRect window = ShowWindowArea();
  // The show window stands in for both screen and available area, which puts the bar along its
  // lower edge.
  if (!window.isEmpty()) return PosOnVsible(window, window, size());
  return PosOnVsible(PrimaryGeometry(), PrimaryAvailable(), size());
}

QPoint WinMivoSlideshowController::PosOnInvisible() const {
  const QPoint below = PosOnInvisible(PrimaryGeometry(), size());
  const QRect window = ShowWindowArea();
  // Only x follows the show window. The height stays below the primary screen, so that the bar
  // comes from under the screen and not from the middle of it.
  return window.isEmpty() ? below : QPoint(CentredX(window, size()), below.y());
}

const CallbackTarget::MethodTable& WinMivoSlideshowController::CallbackMethods() const {
  static const MethodTable table = {
      {QStringLiteral("SlideEnded"), 0,
       [](CallbackTarget& t, const VariantArray&) -> Variant {
         CallbackTarget::Self<WinMivoSlideshowController>(t).SlideEnded();
         return {};
       }},
  };
  return table;
}

void WinMivoSlideshowController::Show() {
  // While the bar is away the wish is only noted; AppearWindow does the showing.
  ShowRequested_ = true;
  if (IsAppeared_) {
    FadingWindow::Show();
    return;
  }
  // Hidden means not on the screen at all: parked below it, a window manager would keep an edge
  // of the bar in sight. Parked under the show window now that its place is known.
  if (!isVisible()) move(PosOnInvisible());
}

// Made at the first slide and kept, so that later slides find the same tween in it.
MivoTweenContainer* WinMivoSlideshowController::TwCont() {
  if (!TC) {
    TC = std::make_unique<MivoTweenContainer>(20);
    TC->DefaultTweenType = MivoTween::EaseOut;
  }
  return TC.get();
}

void WinMivoSlideshowController::AppearWindow() {
  // CheckVisibility calls this on each tick that finds the pointer moved; without the guard each
  // call would restart the slide.
  if (IsAppeared_) return;
  IsAppeared_ = true;
  // Shown from where it is parked, once the slideshow has shown its windows; the show window may
  // have moved since the bar was parked.
  if (!isVisible()) move(PosOnInvisible());
  if (ShowRequested_) FadingWindow::Show();
  // The slide moves the top only.
  move(PosOnVsible().x(), geometry().top());
  SlideTo(PosOnVsible().y(), MivoTween::EaseOut);
}

// IsAppeared_ turns false while the bar is still sliding. Movement in that time can therefore call
// it back through AppearWindow, and SlideEnded then finds the flag true and leaves the bar on the
// screen.
void WinMivoSlideshowController::DisppearWindow() {
  if (!IsAppeared_) return;
  SlideTo(PosOnInvisible().y(), MivoTween::EaseIn);
  IsAppeared_ = false;
}

void WinMivoSlideshowController::SlideTo(int top, int64_t curve) {
  // The one tween of "Top", restarted from where the bar is: a slide turns the other one back.
  const std::shared_ptr<MivoTween> tween = TwCont()->TweenFor(TweenTargetRef(this), QStringLiteral("Top"));
  // Set for each slide, as the shared tween would otherwise keep the curve of the slide before.
  tween->TweenType = curve;
  tween->OnEnd = MivoCallback::Create(CallbackTargetRef(this), QStringLiteral("SlideEnded"));
  // Called back at 1040 on the way from 976 to 1100, the bar goes from 1040 to 976, without a
  // jump, and again takes the full half second.
  tween->StartTween(geometry().top(), top, kSlideMs);
  TwCont()->Start(50);
}

void WinMivoSlideshowController::SlideEnded() {
  // The end of a slide in does nothing; out, the bar leaves the screen (its phase stays shown).
  if (!IsAppeared_) QWidget::hide();
}

void WinMivoSlideshowController::CheckVisibility() {
  const QRect bar = geometry();
  const QPoint pointer = InputState::Current()->PointerPos();
  const Coordinates::sRect area{bar.left(), bar.top(), bar.width(), bar.height()};
  // Over the bar nothing is updated, so it stays however long the pointer rests there. Once the
  // pointer has left, it is compared with its last place outside the bar.
  if (Coordinates::IsIn(area, pointer.x(), pointer.y())) return;
  const Coordinates::sPoint now{pointer.x(), pointer.y()};
  const double clock = static_cast<double>(Clock::Microseconds());
  // Positions are whole pixels, so a distance of 1 is the smallest movement there is. After a last
  // movement at 10 s, a tick at 12.75 s does nothing and one at 13 s sends the bar away; the ticks
  // after that end at the guard of DisppearWindow.
  if (Coordinates::Distance(MousePos, now) >= 1) {
    MousePosStopMS = clock;
    AppearWindow();
  } else if (clock - MousePosStopMS >= kStillMicros) {
    DisppearWindow();
  }
  MousePos = now;
}

void WinMivoSlideshowController::StatusChanged() {
  // Unbound while the buttons are set, so that no handler can change a mark or a setting.
  const std::shared_ptr<MivoSlideshow> show = std::move(SlideshowController);
  SlideshowController = nullptr;
  // Binds the slideshow again on every way out, the early return included. It refers to show,
  // which is declared before it and so outlives it.
  struct Restore {
    std::shared_ptr<MivoSlideshow>& slot;
    const std::shared_ptr<MivoSlideshow>& show;
    ~Restore() { slot = show; }
  } restore{SlideshowController, show};
  if (!show) return;
  BGoPrev_->setEnabled(show->HasPrev());
  BGoNext_->setEnabled(show->HasNext());
  const std::shared_ptr<MivoSlideshowSettings>& settings = show->Settings();
  // Pressed means stopped, the reverse of IsAutoPlay, as in BStop_Action.
  BStop_->setChecked(!settings->IsAutoPlay);
  // The same argument as in BPickup_Action and BDelete_Action, so the buttons show the marks they
  // write.
  if (const std::shared_ptr<MivoSlideshowItemStatus> status = settings->ItemStatus(nullptr)) {
    BPickup_->setChecked(status->IsPickedup);
    BDelete_->setChecked(status->IsDeleted);
    BPickup_->setEnabled(true);
    BDelete_->setEnabled(true);
  } else {
    // No status, so nothing to mark: the two buttons are switched off and keep their last pressed
    // look.
    BPickup_->setEnabled(false);
    BDelete_->setEnabled(false);
  }
  for (QToolButton* button : {BGoPrev_, BGoNext_, BStop_, BPickup_, BDelete_}) button->update();
}

// Like the other handlers, this holds a reference of its own, so the show lives to the end of the
// call even if the member is cleared meanwhile.
void WinMivoSlideshowController::BGoPrev_Action() {
  if (const std::shared_ptr<MivoSlideshow> show = SlideshowController) show->GoPrev();
}

void WinMivoSlideshowController::BGoNext_Action() {
  if (const std::shared_ptr<MivoSlideshow> show = SlideshowController) show->GoNext();
}

// A tick of the show window's timer that is already on its way reads IsAutoPlay again, so after a
// stop it moves nothing.
void WinMivoSlideshowController::BStop_Action(bool pressed) {
  if (const std::shared_ptr<MivoSlideshow> show = SlideshowController) show->Settings()->IsAutoPlay = !pressed;
}

void WinMivoSlideshowController::BPickup_Action(bool pressed) {
  const std::shared_ptr<MivoSlideshow> show = SlideshowController;
  if (!show) return;
  if (const std::shared_ptr<MivoSlideshowItemStatus> status = show->Settings()->ItemStatus(nullptr))
    status->IsPickedup = pressed;
}

// Only sets the mark; no file is touched here.
void WinMivoSlideshowController::BDelete_Action(bool pressed) {
  const std::shared_ptr<MivoSlideshow> show = SlideshowController;
  if (!show) return;
  if (const std::shared_ptr<MivoSlideshowItemStatus> status = show->Settings()->ItemStatus(nullptr))
    status->IsDeleted = pressed;
}

// Asks the slideshow to end, not just this bar to close.
void WinMivoSlideshowController::BClose_Action() {
  if (const std::shared_ptr<MivoSlideshow> show = SlideshowController) show->Close();
}

bool WinMivoSlideshowController::KeyDown(const QString& key) {
  const std::shared_ptr<MivoSlideshow> show = SlideshowController;
  return show && show->KeyDown(key);
}

// Keys take the same way as in the show window, so they work alike whichever of the two has the
// focus. A key the show does not take goes on to the base class.
void WinMivoSlideshowController::keyPressEvent(QKeyEvent* event) {
  const QString key = MivoSlideView::KeyOf(*event);
  if (!key.isEmpty() && KeyDown(key)) {
    event->accept();
    return;
  }
  FadingWindow::keyPressEvent(event);
}

void WinMivoSlideshowController::changeEvent(QEvent* event) {
  FadingWindow::changeEvent(event);
  // Deactivated (the show window took the focus): come forward again, while the show runs.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow() && SlideshowController && IsShown()) Show();
}

void WinMivoSlideshowController::Close() {
  // Cleared before hiding: losing activation runs changeEvent, which would bring the bar forward
  // again while a slideshow is bound. With ShowRequested_ false, a late tick cannot show it
  // either.
  SlideshowController = nullptr;
  ShowRequested_ = false;
  // Gone at once, without the fade: the show window's fade-out is the show's ending.
  Hide();
  close();
}

// Also covers a close that did not come through Close(). With the timer stopped, no tick moves the
// window between its closing and its deletion.
void WinMivoSlideshowController::OnClose() {
  SlideshowController = nullptr;
  TimerVisibleChecker_->stop();
}
