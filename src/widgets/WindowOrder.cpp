#include "widgets/WindowOrder.h"

#include "core/DialogService.h"
#include "core/ErrMng.h"
#include "core/ScreenInfo.h"

#include <QApplication>
#include <QEvent>
#include <QMargins>
#include <QMessageBox>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// Frontmost first. Windows that were deleted leave null slots, dropped at the next change.
std::vector<QPointer<QWidget>>& Order() {
  static std::vector<QPointer<QWidget>> order;
  return order;
}

// KeepOnScreen, for a window the window system has just placed (placedBySystem) or not.
void Fit(QWidget* window, bool placedBySystem);
// Gives an ownerless alert or question the window it is about (the front window, unless its
// request named one) as its owner, and centres it on it where the program did not place it.
// Called as it is shown, before the window system maps it.
void GiveOwner(QWidget* dialog);
// Keeps a question the watcher centred (on its owner or on the screen) centred as the program
// sizes or moves it (the message box takes its size as it is shown, widens to its texts once
// framed, and keeps itself on the screen).
void KeepCentred(QWidget* dialog);
// Centres again the questions the watcher centred on owner, which has moved or changed its size
// (a window just made, as the window system places it).
void CentreAgainOn(const QWidget* owner);

// Set on a window that was put on top only to come above the floating windows.
constexpr char kLiftedProperty[] = "orvelLiftedAboveFloating";
// Set on a window that the floating windows float over (SetFloatedOver).
constexpr char kFloatedOverProperty[] = "orvelFloatedOver";
// Set on a window whose place the program changed before it was on the screen, until checked.
constexpr char kCheckDueProperty[] = "orvelPlaceCheckDue";
// The size the program last gave a shown window, and whether the window manager has placed it
// since it was shown.
constexpr char kAskedSizeProperty[] = "orvelAskedSize";
constexpr char kPlacedBySystemProperty[] = "orvelPlacedBySystem";
// Set on a question the watcher centred on its owner or on the screen, while it shows.
constexpr char kCentredProperty[] = "orvelCentred";

// An always-on-top window that is no modal window itself (the information window, a progress
// window), nor one put on top only to come above those.
bool FloatsOnTop(const QWidget* widget) {
  const Qt::WindowType type = widget->windowType();
  return widget->isWindow() && widget->isVisible() && !widget->isModal() && !widget->property(kLiftedProperty).toBool() &&
         (widget->windowFlags() & Qt::WindowStaysOnTopHint) && type != Qt::Popup && type != Qt::ToolTip &&
         type != Qt::SplashScreen;
}

// Changes the always-on-top hint of a window without re-creating it (QWidget::setWindowFlags
// would hide a shown window and make it anew).
void SetOnTop(QWidget* window, bool onTop) {
  Qt::WindowFlags flags = window->windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
  if (flags == window->windowFlags()) return;
  window->overrideWindowFlags(flags);
  if (QWindow* handle = window->windowHandle()) handle->setFlags(flags);
}

// A floating tool window with a title bar (a quick preview): a window the user works with, though
// it takes no part in the front-to-back order; frameless ones (a slideshow's bar, a dragged tab)
// are helpers that place and order themselves.
bool FloatingToolWindow(const QWidget* widget) {
  return widget->isWindow() && widget->windowType() == Qt::Tool && !(widget->windowFlags() & Qt::FramelessWindowHint);
}

// A window the user opens comes above the program's always-on-top windows, which would otherwise
// cover it and its buttons: while one of them shows, every shown window the user opened is on top
// too, but for the windows they float over.
bool LiftedAboveFloating(const QWidget* window) {
  return window->isVisible() && (WindowOrder::TakesPart(window) || FloatingToolWindow(window)) &&
         !(window->windowFlags() & Qt::WindowStaysOnTopHint) &&
         (window->isModal() || !window->property(kFloatedOverProperty).toBool());
}

// Set while the watcher raises a window to lift it: a raise of its own says nothing about which
// window the user works in, so it moves nothing in the front-to-back order.
bool gLifting = false;

void Lift(QWidget* window) {
  SetOnTop(window, true);
  window->setProperty(kLiftedProperty, true);
  const QScopedValueRollback lifting(gLifting, true);
  window->raise();
}

bool AnyFloatsOnTop() {
  const QWidgetList windows = QApplication::topLevelWidgets();
  return std::any_of(windows.begin(), windows.end(), FloatsOnTop);
}

// A window coming up lifts itself only, if it may be lifted while a floating window shows. An
// always-on-top window coming up lifts the windows that must stay within reach above it: the modal
// ones and the one the user works in. Any other window keeps its place: a menu, a tooltip or an
// alert lifts no window the user has left for another (the preferences over the folder window
// in use).
void LiftShown(QWidget* shown) {
  if (!AnyFloatsOnTop()) return;
  if (!FloatsOnTop(shown)) {
    if (LiftedAboveFloating(shown)) Lift(shown);
    return;
  }
  QWidget* active = QApplication::activeWindow();
  for (QWidget* window : QApplication::topLevelWidgets())
    if (LiftedAboveFloating(window) && (window->isModal() || window == active)) Lift(window);
}

// A lifted window gives the hint back once hidden (shown again it is lifted again if need be),
// and once no always-on-top window shows any more.
void LowerWindow(QWidget* window) {
  if (!window->property(kLiftedProperty).toBool()) return;
  window->setProperty(kLiftedProperty, QVariant());
  SetOnTop(window, false);
}

// The window the user activates comes above the others in their usual order, which a window put
// on top would not let it: every other window lifted only to come above the floating windows
// (modal ones aside) gives its hint back, and the activated one is lifted, if it may be, while
// a floating window shows.
void OnlyActiveLifted(QWidget* active) {
  if (!active->isWindow() || !(WindowOrder::TakesPart(active) || FloatingToolWindow(active)) ||
      ((active->windowFlags() & Qt::WindowStaysOnTopHint) && !active->property(kLiftedProperty).toBool()))
    return;
  const QWidgetList windows = QApplication::topLevelWidgets();
  bool lowered = false;
  for (QWidget* window : windows) {
    if (window == active || window->isModal() || !window->property(kLiftedProperty).toBool()) continue;
    LowerWindow(window);
    lowered = true;
  }
  if (LiftedAboveFloating(active) && AnyFloatsOnTop()) {
    Lift(active);
  } else if (lowered) {
    // The window manager may put a window that left the top layer above the others of its new
    // layer: the activated one stays the highest.
    active->raise();
  }
}

void LowerWindowsWhenNoneFloats(const QWidget* hidden) {
  const QWidgetList windows = QApplication::topLevelWidgets();
  if (std::any_of(windows.begin(), windows.end(), [hidden](const QWidget* w) { return w != hidden && FloatsOnTop(w); }))
    return;
  for (QWidget* window : windows) LowerWindow(window);
}

class Watcher : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::Show:
        // Sent before the window is mapped: the place set here is the one it opens at.
        GiveOwner(widget);
        WindowOrder::KeepOnScreen(widget);
        if (widget->isWindow()) {
          widget->setProperty(kAskedSizeProperty, widget->size());
          LiftShown(widget);
        }
        WindowOrder::BringToFront(widget);
        break;
      case QEvent::Hide:
        if (widget->isWindow()) {
          widget->setProperty(kPlacedBySystemProperty, QVariant());
          widget->setProperty(kCentredProperty, QVariant());
          // Its own hint, not one given to come above the others: a floating window going away.
          const bool floated = (widget->windowFlags() & Qt::WindowStaysOnTopHint) && !widget->property(kLiftedProperty).toBool();
          LowerWindow(widget);
          if (floated) LowerWindowsWhenNoneFloats(widget);
        }
        break;
      case QEvent::Move:
      case QEvent::Resize:
        if (widget->isWindow() && widget->isVisible()) {
          if (!event->spontaneous()) KeepCentred(widget);
          CentreAgainOn(widget);
          Placed(widget, event->spontaneous());
        }
        break;
      case QEvent::WindowActivate:
        if (widget->isWindow()) OnlyActiveLifted(widget);
        WindowOrder::BringToFront(widget);
        break;
      case QEvent::ZOrderChange:
        if (!gLifting) WindowOrder::BringToFront(widget);
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // A shown window's place: every move and size of the program's (before it is on the screen and
  // after: a window the program grows near the screen's edge must not grow past it), and the
  // first place the window manager gives it at the size the program asked for (one reported with
  // an earlier size is stale: the newer size is still on its way). The window manager's later
  // reports are the user's moves and sizes.
  void Placed(QWidget* window, bool bySystem) {
    if (bySystem) {
      if (window->property(kPlacedBySystemProperty).toBool()) return;
      if (ScreenInfo::FrameMargins(*window).isNull() || window->size() != window->property(kAskedSizeProperty).toSize())
        return;
      window->setProperty(kPlacedBySystemProperty, true);
      Fit(window, true);
      return;
    }
    window->setProperty(kAskedSizeProperty, window->size());
    // The program's steps are checked once they are all done: a move made for the size that
    // follows it is no reason to push the window aside.
    if (window->property(kCheckDueProperty).toBool()) return;
    window->setProperty(kCheckDueProperty, true);
    QMetaObject::invokeMethod(
        this,
        [window = QPointer<QWidget>(window)] {
          ErrMng::Guarded([&window] {
            if (!window) return;
            window->setProperty(kCheckDueProperty, QVariant());
            if (window->isVisible()) Fit(window, window->property(kPlacedBySystemProperty).toBool());
          });
        },
        Qt::QueuedConnection);
  }
};

}  // namespace

namespace WindowOrder {

void Install() {
  static QPointer<Watcher> watcher;
  if (watcher || !qApp) return;
  watcher = new Watcher(qApp);  // owned by the application
  qApp->installEventFilter(watcher);
}

bool TakesPart(const QWidget* widget) {
  if (!widget || !widget->isWindow()) return false;
  const Qt::WindowType type = widget->windowType();
  return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

void SetFloatedOver(QWidget* window) {
  if (window) window->setProperty(kFloatedOverProperty, true);
}

void BringToFront(QWidget* window) {
  if (!TakesPart(window)) return;
  std::vector<QPointer<QWidget>>& order = Order();
  std::erase_if(order, [window](const QPointer<QWidget>& slot) { return slot.isNull() || slot.data() == window; });
  order.insert(order.begin(), window);
}

void ShowInFront(QWidget* window) {
  if (!window) return;
  window->show();
  window->raise();
  window->activateWindow();
  BringToFront(window);
}

namespace {

std::vector<QWidget*> Ordered(bool withHidden) {
  std::vector<QWidget*> windows;
  for (const QPointer<QWidget>& slot : Order())
    if (slot && (withHidden || slot->isVisible()) && TakesPart(slot)) windows.push_back(slot.data());
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->isVisible() || !TakesPart(widget)) continue;
    if (std::find(windows.begin(), windows.end(), widget) == windows.end()) windows.push_back(widget);
  }
  return windows;
}

// The frame the window manager last gave a window of the run that takes part.
QMargins& LastFrameSeen() {
  static QMargins frame;
  return frame;
}

// The frame around a window's geometry: its own once it was shown with one, else that of another
// shown window with a title bar (the window manager frames them alike), else the one it last gave
// a window of the run (a window made again after the one it replaces was hidden, as every window
// is after a theme change, while the other new ones are not framed yet), else none.
QMargins FrameMargins(const QWidget* window) {
  if (window->windowFlags() & Qt::FramelessWindowHint) return {};
  const QMargins own = ScreenInfo::FrameMargins(*window);
  if (!own.isNull()) {
    // A maximised window's frame may lack the borders.
    if (TakesPart(window) && !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) LastFrameSeen() = own;
    return own;
  }
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other == window || !other->isVisible() || !TakesPart(other) || (other->windowFlags() & Qt::FramelessWindowHint))
      continue;
    const QMargins margins = ScreenInfo::FrameMargins(*other);
    if (!margins.isNull()) return LastFrameSeen() = margins;
  }
  return LastFrameSeen();
}

}  // namespace

void KeepOnScreen(QWidget* window) { Fit(window, false); }

void SetPlace(QWidget* window, const QRect& geometry) {
  if (window) window->setGeometry(geometry);
}

std::vector<QWidget*> FrontToBack() { return Ordered(false); }

std::vector<QWidget*> FrontToBackAll() { return Ordered(true); }

namespace {

KeptOrder*& CurrentKeptOrder() {
  static KeptOrder* current = nullptr;
  return current;
}

// Stacks windows in an order once they are all on the screen: a window is raised or activated
// only once the window system has mapped it, since mapping a new window puts it on top and may
// give it the focus. Each window is activated and raised in turn, from the back to the front and
// the one to be active last, the next only once the one before has the focus: a window manager
// stacks a full-screen window anew as it loses the focus (openbox puts it right under the window
// that takes the focus), which then is the window that is to stand right in front of it.
// Owned by the application; deletes itself once done.
class Restacker : public QObject {
 public:
  // windows frontmost first, at least one; active the one to activate (null: the front one).
  Restacker(const std::vector<QWidget*>& windows, QWidget* active) : QObject(qApp) {
    QWidget* last = active ? active : windows.front();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
      if (*it != last) chain_.push_back(*it);
    chain_.push_back(last);
  }

  void StartOrRun() {
    if (AllShown()) {
      Next();
      return;
    }
    for (const QPointer<QWidget>& window : chain_)
      if (window && window->windowHandle()) window->windowHandle()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && !shown_ && AllShown()) {
      shown_ = true;
      // After the expose is handled: the window is the window system's by then.
      QMetaObject::invokeMethod(this, [this] { ErrMng::Guarded([this] { Next(); }); }, Qt::QueuedConnection);
    } else if (event->type() == QEvent::WindowActivate && waiting_ && watched == waiting_.data()) {
      waiting_ = nullptr;
      QMetaObject::invokeMethod(this, [this] { ErrMng::Guarded([this] { Next(); }); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  // How long a window manager that does not give a window the focus is waited for.
  static constexpr int kActivationWaitMs = 1000;

  bool AllShown() const {
    for (const QPointer<QWidget>& window : chain_)
      if (window && window->isVisible() && (!window->windowHandle() || !window->windowHandle()->isExposed())) return false;
    return true;
  }

  // Brings the next window of the chain to the front with the focus; the one after it follows once
  // this one has the focus (or the window manager did not give it in time).
  void Next() {
    waiting_ = nullptr;
    ++step_;
    while (next_ < chain_.size()) {
      QWidget* window = chain_[next_++];
      if (!window || !window->isVisible()) continue;
      window->raise();
      BringToFront(window);
      if (QApplication::activeWindow() == window) continue;
      waiting_ = window;
      window->installEventFilter(this);
      window->activateWindow();
      QTimer::singleShot(kActivationWaitMs, this, [this, step = step_] {
        if (step == step_) ErrMng::Guarded([this] { Next(); });
      });
      return;
    }
    deleteLater();
  }

  std::vector<QPointer<QWidget>> chain_;  // back to front, the one to be active last
  size_t next_ = 0;
  int step_ = 0;
  QPointer<QWidget> waiting_;  // the window whose focus is awaited
  bool shown_ = false;
};

}  // namespace

KeptOrder::KeptOrder() : active_(QApplication::activeWindow()), outer_(CurrentKeptOrder()) {
  for (QWidget* window : FrontToBack()) slots_.push_back({window, window, nullptr});
  CurrentKeptOrder() = this;
}

KeptOrder::~KeptOrder() {
  CurrentKeptOrder() = outer_;
  std::vector<QWidget*> windows;
  QWidget* active = nullptr;
  for (const Slot& slot : slots_) {
    QWidget* window = slot.replacement ? slot.replacement.data() : slot.window.data();
    if (!window || !window->isVisible()) continue;
    windows.push_back(window);
    if (slot.key == active_) active = window;
  }
  if (windows.empty()) return;
  (new Restacker(windows, active))->StartOrRun();
}

void KeptOrder::StandsIn(QWidget* replacement, const QWidget* old) {
  KeptOrder* kept = CurrentKeptOrder();
  if (!kept || !replacement || !old) return;
  for (Slot& slot : kept->slots_)
    if (slot.key == old) slot.replacement = replacement;
}

}  // namespace WindowOrder

namespace {

// A window manager's frame where none is known yet (no window shown with one): a title bar and
// borders no thinner than those of the usual window managers, so that a frame reckoned with it
// lies wholly on the screen where the real one does.
constexpr QMargins kGuessedFrame(8, 24, 8, 8);

// The frame the window has or will have: the one known (FrameMargins), else for a window the
// window manager frames the guessed one. The first window of a run is placed before any frame is
// known, and the frame it then gets must not reach over the screen's edge.
QMargins ReckonedFrame(const QWidget* window) {
  const QMargins margins = WindowOrder::FrameMargins(window);
  if (margins.isNull() && !(window->windowFlags() & Qt::FramelessWindowHint)) return kGuessedFrame;
  return margins;
}

void Fit(QWidget* window, bool placedBySystem) {
  if (!window) return;
  if (!(WindowOrder::TakesPart(window) || FloatingToolWindow(window)) || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
    return;
  const QMargins margins = ReckonedFrame(window);
  const QRect frame = window->geometry().marginsAdded(margins);
  const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  const QRect anchor = parent && parent->isVisible() ? parent->frameGeometry() : frame;
  const QRect area = ScreenInfo::Current()->AvailableFor(anchor);
  // The whole frame, title bar included, is what must be seen.
  if (area.isEmpty() || area.contains(frame)) return;
  QRect fitted = ScreenInfo::FitInside(frame, area, window->minimumSize().grownBy(margins));
  // A window the program never placed has no place of its own until the window system gives it
  // one: till then it is only made small enough.
  if (!window->testAttribute(Qt::WA_Moved) && !placedBySystem) {
    if (fitted.size() != frame.size()) window->resize(fitted.marginsRemoved(margins).size());
    return;
  }
  WindowOrder::SetPlace(window, fitted.marginsRemoved(margins));
}

// An alert or a modal question shown without an owner: the window manager would put it over a
// hidden window of its own (Qt's group leader, at the screen's corner) rather than over the
// window it is about.
bool OwnerlessQuestion(const QWidget* widget) {
  if (!widget->isWindow() || widget->parentWidget() || !WindowOrder::TakesPart(widget) ||
      widget->windowType() == Qt::Window)
    return false;
  const QWindow* handle = widget->windowHandle();
  return handle && !handle->transientParent() && (widget->isModal() || qobject_cast<const QMessageBox*>(widget));
}

bool CanOwn(const QWidget* window) { return window->isVisible() && window->windowHandle() && !window->isMinimized(); }

// The window an alert is about, as its request named it while that window shows (a notice about
// a viewer just opened, which need not be in front yet), else the floating window the user works
// in (a rename in the information window: that window floats over the front window, and would
// cover an alert kept above the front window only), else the front window.
QWidget* OwnerFor(const QWidget* dialog) {
  if (const QWidget* about = QtDialogService::AlertAbout(dialog); about && CanOwn(about->window()))
    return about->window();
  if (QWidget* active = QApplication::activeWindow();
      active && active != dialog && FloatingToolWindow(active) && CanOwn(active))
    return active;
  for (QWidget* window : WindowOrder::FrontToBack())
    if (window != dialog && CanOwn(window)) return window;
  return nullptr;
}

// Where the window's frame is once the window system has done what it was asked: a window being
// made full screen or maximised keeps its earlier place until the window manager gives it the
// screen, some time after it was shown.
QRect SettledFrame(const QWidget* window) {
  const QRect frame = window->frameGeometry();
  if (window->windowState() & Qt::WindowFullScreen) return window->screen() ? window->screen()->geometry() : frame;
  if (window->windowState() & Qt::WindowMaximized) {
    const QRect area = ScreenInfo::Current()->AvailableFor(frame);
    if (!area.isEmpty()) return area;
  }
  return frame;
}

// What a centred question is centred on (kCentredProperty's values): its owner, or the screen
// where no window shows.
enum class CentredOn { Owner = 1, Screen = 2 };

// Moves the dialog's frame to the middle of target (a frame, or a screen's area), wholly on the
// screen.
void CentreOn(QWidget* dialog, const QRect& target) {
  const QMargins margins = ReckonedFrame(dialog);
  QRect frame(QPoint(), dialog->size().grownBy(margins));
  frame.moveCenter(target.center());
  // Over an owner near the screen's edge it stays wholly on the screen.
  const QRect area = ScreenInfo::Current()->AvailableFor(target);
  if (!area.isEmpty()) frame = ScreenInfo::FitInside(frame, area, dialog->minimumSize().grownBy(margins));
  // The window itself goes inside that frame. QWidget::move places the frame only where Qt knows
  // it already: before the window manager has framed the window it places the window itself, and
  // the frame then comes around it, over the screen's edge for an alert as wide as the screen.
  const QPoint inside = frame.topLeft() + QPoint(margins.left(), margins.top());
  dialog->move(inside - (dialog->geometry().topLeft() - dialog->pos()));
}

void CentreOn(QWidget* dialog, const QWidget* owner) { CentreOn(dialog, SettledFrame(owner)); }

// The available area of the screen the dialog is on.
QRect ScreenOf(const QWidget* dialog) { return ScreenInfo::Current()->AvailableFor(dialog->geometry()); }

void GiveOwner(QWidget* dialog) {
  if (!OwnerlessQuestion(dialog)) return;
  QWidget* owner = OwnerFor(dialog);
  if (owner) dialog->windowHandle()->setTransientParent(owner->windowHandle());
  if (dialog->testAttribute(Qt::WA_Moved)) return;
  // A place of the program's own, also with no frame known yet: a dialog would otherwise centre
  // itself on its owner where it is now, and the window manager on the owner as it knows it,
  // either of which may be where the owner was before it was made full screen. With no window to
  // be about it is centred on the screen Qt chose for it, its frame counted.
  if (owner) {
    CentreOn(dialog, owner);
    dialog->setProperty(kCentredProperty, int(CentredOn::Owner));
  } else {
    CentreOn(dialog, ScreenOf(dialog));
    dialog->setProperty(kCentredProperty, int(CentredOn::Screen));
  }
}

// The shown window whose window is the dialog's transient parent.
QWidget* OwnerOf(const QWidget* dialog) {
  const QWindow* parent = dialog->windowHandle() ? dialog->windowHandle()->transientParent() : nullptr;
  if (!parent) return nullptr;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->windowHandle() == parent && window->isVisible()) return window;
  return nullptr;
}

void KeepCentred(QWidget* dialog) {
  // Its own move, once centred, is no reason to centre it again.
  static bool centring = false;
  if (centring) return;
  const int on = dialog->property(kCentredProperty).toInt();
  if (on != int(CentredOn::Owner) && on != int(CentredOn::Screen)) return;
  const QScopedValueRollback busy(centring, true);
  if (on == int(CentredOn::Screen)) {
    CentreOn(dialog, ScreenOf(dialog));
  } else if (const QWidget* owner = OwnerOf(dialog)) {
    CentreOn(dialog, owner);
  }
}

void CentreAgainOn(const QWidget* owner) {
  for (QWidget* dialog : QApplication::topLevelWidgets())
    if (dialog != owner && dialog->isVisible() && dialog->property(kCentredProperty).toInt() == int(CentredOn::Owner) &&
        OwnerOf(dialog) == owner)
      CentreOn(dialog, owner);
}

}  // namespace
